#pragma once
// DebugService: three aids for developers in a running game: coloured dots at world positions
// (up to 100,000, the oldest replaced first), a sound played by name at the world camera, and
// timed automatic screenshots. Code anywhere may post "Debug.DrawDot" (a vector message) or
// call AddDot on the single instance, which answers null while no service runs:
//
//   if (DebugService* debug = DebugService::GetInstance())
//       debug->AddDot(position, 3.0f, 3.0f);
//
// The dots live in sprite sets of the graphical resource "DEBUG.Dot", a thousand to a set, so
// that one draw carries a thousand dots; a set is made when the counter first reaches it. The
// service also holds the telnet console screen "Debug output" while it lives.
//
// The screenshot and the sound are the application's and the audio's: they install the hooks
// below when they start; without them the service takes no screenshot and plays nothing.
// Main thread only.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class XGraphicalInstanceCore;

class DebugService : public Service, public ZNSingleInstance<DebugService>
{
    ZEF_DECLARE_CLASS(DebugService, Service, "{927298F2-7BBE-4A30-8956-D066257090FE}")
public:
    static constexpr const char* kScreenName = "Debug output";
    static constexpr const char* kDotResource = "DEBUG.Dot";
    static constexpr int32_t kUpdateMs = 100;
    static constexpr uint32_t kDotsPerBlock = 1000;
    static constexpr uint32_t kBlockCount = 100;
    static constexpr uint32_t kMaxDots = kDotsPerBlock * kBlockCount;

    // Takes one screenshot when the application allows screenshots.
    using ScreenshotHook = void (*)();
    // Plays the named sound once at the world camera.
    using SoundHook = void (*)(const char* name);
    static void SetScreenshotHook(ScreenshotHook hook);
    static void SetSoundHook(SoundHook hook);

    DebugService();
    ~DebugService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // A dot at the position with the size (width, height), in the colour the data value
    // "Debug.DotColour" holds at this moment.
    void AddDot(const XVector3& position, float width, float height);
    // On: the next automatic screenshot is due one screenshot interval from now; off: none due.
    void SetAutoScreenshot(bool on);
    bool IsAutoScreenshotOn() const { return m_NextScreenshotTime != 0; }

    uint32_t GetNextDot() const { return m_NextDot; }
    uint32_t GetNextScreenshotTime() const { return m_NextScreenshotTime; }
    // The sprite set of a block of dots, null while it was not made.
    XGraphicalInstanceCore* GetBlock(uint32_t block) const;
    int GetScreenSlot() const { return m_ScreenSlot; }

private:
    void CreateBlock(uint32_t block);

    uint32_t m_NextDot = 0;
    ZefPtr<XGraphicalInstanceCore> m_DotBlocks[kBlockCount];
    bool m_BlockCreated[kBlockCount] = {};
    MessageInterestHolder m_DrawDot, m_PlaySfx, m_TurnStarted;
    uint32_t m_NextScreenshotTime = 0;
    int m_ScreenSlot = -1;
};
