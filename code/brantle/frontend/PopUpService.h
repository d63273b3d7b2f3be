#pragma once
// Opens named menus above the current menu as pop-ups (confirmations, messages, speech bubbles,
// the on-screen keyboard) and closes them again. Each pop-up has its own layer: opening one
// raises the front end's pop-up depth, so the items below become unselectable and the menus
// below deaf; closing it lowers the depth and shows the menu below again. The menus are told to
// hide, show and go by "ZNMsg.HideMenu", "ZNMsg.ShowMenu" and "ZNMsg.KillMenuNamed"; new pop-up
// menus are asked for with "FE.ChangeMenu". A backdrop colour fades in 20 ms steps behind the
// pop-ups; the graphical side draws it from GetBackdropColour while HasBackdrop.
//
// At most kMaxPopUps are open; one more is refused with a log line. Main thread only.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <array>
#include <cstdint>
#include <string>

class PopUpService : public Service, public ZNSingleInstance<PopUpService>
{
    ZEF_DECLARE_CLASS(PopUpService, Service, "{9192CEB8-3DC8-465C-A6AF-F3A8BB7E3CF8}")
public:
    static constexpr int32_t kMaxPopUps = 20;
    static constexpr uint32_t kFadeStepMs = 20;
    static constexpr uint32_t kLongestFrameMs = 100;
    static constexpr uint32_t kFadeSteps = 10;
    // Depth base of new root menus while pop-ups are open, raised by this for the first pop-up.
    static constexpr int32_t kPopUpDepthRaise = 10;

    PopUpService();
    ~PopUpService() override;
    // The service while it exists; null otherwise.
    static PopUpService* GetInstance();

    ZefResult HandleMessage(TaskMessage* message) override;
    // The fade, on the wall clock.
    int32_t Update(uint32_t timeMs) override;
    // The fade at that clock time: whole 20 ms steps run, the remainder is carried.
    void Advance(uint32_t nowMs);

    void CreatePopUp(const char* name);
    void KillPopUpNamed(const char* name);
    void KillTopPopUp();
    void KillAllPopUps();
    // Fades the backdrop towards the colour (red in the lowest byte, then green, blue, alpha).
    void StartFade(uint32_t colour);

    int32_t GetCount() const { return m_Count; }
    // The name of entry 1 (the oldest) to GetCount (the top).
    const std::string& GetName(int32_t entry) const;
    bool HasBackdrop() const { return m_Backdrop; }
    bool IsFadeDone() const { return m_FadeDone; }
    // Red, green, blue, alpha, each 0 to 255.
    const std::array<float, 4>& GetBackdropColour() const { return m_Current; }

    // The depth base of new root menus (FrontEndService's menus read it).
    static int32_t GetLayerDepthOffset() { return s_LayerDepthOffset; }
    static void SetLayerDepthOffset(int32_t offset) { s_LayerDepthOffset = offset; }

private:
    struct Entry
    {
        std::string Name;
        int32_t Layer = -1;
    };
    void FadeStep();
    void AfterLast();
    static bool IsInGame();
    static void SetInGameOverride(bool on);

    std::array<float, 4> m_Current{};
    std::array<float, 4> m_Target{};
    std::array<float, 4> m_Step{};
    bool m_FadeDone = true;
    bool m_Backdrop = false;
    uint32_t m_LastTick = 0;
    // Entries 1 to m_Count are used; entry 0 stays free.
    std::array<Entry, kMaxPopUps + 1> m_Entries;
    int32_t m_Count = 0;
    MessageInterestHolder m_Create;
    MessageInterestHolder m_KillAll;
    MessageInterestHolder m_KillNamed;
    MessageInterestHolder m_Kill;

    static inline int32_t s_LayerDepthOffset = 0;
};
