#pragma once
// The front end's mouse pointer: it follows the pointer messages, keeps the pointer inside the
// screen box (giving a corrected position back to the input system) and shows the four busy
// frames, one every 160 ms, while the application is busy. FrontEndService makes it on
// "FE.CreateMouse". Its timing runs in fixed 20 ms steps of the wall clock, at most five a frame.
// It draws the pointer "FE.Mouse", or "Land.Changing" while busy (none without a display). Main
// thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>

// The box the pointer stays in, shared with the rest of the program (the HUD may change it).
struct ZNFE_PointerBounds
{
    float Min[3] = {-320.0f, -240.0f, 0.0f};
    float Max[3] = {320.0f, 240.0f, 0.0f};
};
ZNFE_PointerBounds& ZNFE_GetPointerBounds();

class MouseEntity : public Entity
{
    ZEF_DECLARE_CLASS(MouseEntity, Entity, "{6C297217-1800-4E91-B1B8-CB0D9002AD31}")
public:
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kLongestFrameMs = 100;
    static constexpr int32_t kFrameCountdown = 7;
    // The pointer's tip sits on the position: the picture is drawn this far right and down.
    static constexpr float kTipOffset = 14.0f;
    // The pictures: the pointer, and the busy pointer's four frames, drawn over the menus.
    static constexpr const char* kPointerPicture = "FE.Mouse";
    static constexpr const char* kBusyPicture = "Land.Changing";
    static constexpr SceneBinIndex kBusySceneBin = 58;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;
    // The steps up to the clock time now.
    void Advance(uint32_t nowMs);
    // A pointer move; answers whether the position had to be clamped.
    bool MoveTo(float x, float y);
    // Puts the pointer's picture at the position.
    void Place();

    float GetX() const { return m_Position[0]; }
    float GetY() const { return m_Position[1]; }
    bool IsShowingBusy() const { return m_Busy != 0; }
    uint8_t GetBusyFrame() const { return m_BusyFrame; }
    float GetSize() const { return m_Size; }
    // How many times the look changed between the pointer and the busy frames.
    uint32_t GetRebuilds() const { return m_Rebuilds; }
    // The picture drawn (null without a display).
    XGraphicalInstanceCore* GetCursor() const { return m_Cursor.Get(); }

private:
    void Step();
    bool Clamp();
    // Makes the pointer's picture again: the busy frames or the ordinary pointer.
    void Rebuild(bool busy);

    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_Size = 0.0f;
    GraphicalInstanceHolder m_Cursor;
    MessageInterestHolder m_Moved;
    MessageInterestHolder m_MovedCaptured;
    uint32_t m_LastTick = 0;
    int32_t m_Countdown = kFrameCountdown;
    uint32_t m_Rebuilds = 0;
    uint8_t m_Busy = 0;
    uint8_t m_BusyFrame = 0;
};
