#pragma once
// NetworkIndicatorEntity: an animated sign that the network is busy, with the seconds left before
// the connection is given up ("Net.Client.TimeToDie"), on screen while the network code reports
// that it is busy and the game is being played. It counts real time: it shows the machine's own
// waiting, not the match.
#include "code/brantle/hud/HudQuad.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"

class NetworkIndicatorEntity : public Entity
{
    ZEF_DECLARE_CLASS(NetworkIndicatorEntity, Entity, "{f27c9e40-6a85-4d13-b0e7-95c4a1d86f2b}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // One frame at the given wall-clock time.
    void Step(int64_t nowMs);
    void SetBusy(bool busy);
    // Reads "Net.Client.TimeToDie" again.
    void RefreshCountdown();

    bool IsBusy() const { return m_Busy; }
    bool IsOnScreen() const { return m_OnScreen; }
    int32_t GetFrame() const { return m_Frame; }
    int32_t GetShownValue() const { return m_Shown; }
    const Color4ub& GetCountdownColour() const { return m_Colour; }
    const HudTextLine& GetCountdownText() const { return m_Text; }

private:
    void Initialise();
    void Tick();
    void MoveOnScreen();
    void MoveOffScreen();
    void Place(const XVector3& at);
    static bool FlowInGame();
    static int32_t OnTimeToDie(XDataResource* resource, uintptr_t context);

    ZefPtr<DataUpdateHook> m_Hook;
    MessageInterestHolder m_BusyInterest;
    HudTextLine m_Text;
    HudQuad m_Sign;
    Color4ub m_Colour{255, 255, 255, 255};
    int64_t m_LastTick = 0;
    int32_t m_Shown = 99;
    bool m_OnScreen = false;
    int32_t m_FrameCountdown = 12;
    int32_t m_Frame = 0;
    bool m_Busy = false;
    bool m_TextMade = false;
};
