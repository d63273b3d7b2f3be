#pragma once
// The front end's back office for the option and editor menus. Menu items never touch game state:
// their action strings post "ZNMsg.SetupData", "ZNMsg.ControllerSetup" or "ZNMsg.Request" with a
// verb and its argument, and this service carries them out on the data values: the sound options
// (volumes and mono or stereo, stored on entry and reverted on a cancelled leave), the enable
// flags of the customise menu, the award lists, leaving an editor menu (a confirmation pop-up when
// something changed), the landscape pop-up, unloading accessory sections, the credits loop and the
// slot-machine reels kept across a spin, and the accessory editor.
//
// Requests never fail towards the sender: an unknown verb does nothing, a missing value read as a
// test counts as 0 and a write to a missing value is lost (the bank lacks it). One instance while
// the program runs. Main thread only.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "code/brantle/flow/DisplayChoice.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <array>
#include <cstdint>
#include <string>

// The volumes and output mode the sound menu started from; one set for the whole program.
struct ZNFE_SoundSet
{
    float Sfx = 0.0f;
    float Music = 0.0f;
    float Ambient = 0.0f;
    float Speech = 0.0f;
    uint32_t Mode = 0; // 1 stereo, 0 mono
    bool operator==(const ZNFE_SoundSet&) const = default;
};

class ZNFE_DataSetupService : public Service, public ZNSingleInstance<ZNFE_DataSetupService>
{
    ZEF_DECLARE_CLASS(ZNFE_DataSetupService, Service, "{6D77A17D-82E7-4F52-B7E5-4C9E01F81EBC}")
public:
    using SoundSet = ZNFE_SoundSet;
    // A volume step of the "+" and "-" verbs.
    static constexpr float kVolumeStep = 0.1f;
    // The most user schemes, teams and weapons a create item stays enabled below.
    static constexpr uint32_t kSchemeRoom = 16;
    static constexpr uint32_t kTeamRoom = 20;
    static constexpr uint32_t kWeaponRoom = 20;

    ZNFE_DataSetupService();
    ~ZNFE_DataSetupService() override;
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; } // message driven only

    // "ZNMsg.SetupData": "CustomiseMenu", "SoundOptions" or "VideoOptions" with a verb, "ClearStats".
    void SetupData(const char* p1, const char* p2);
    // "ZNMsg.Request": "Menu", "RandomUint", "Leave", "Remove", "Credits", "Store", "Restore".
    void Request(const char* p1, const char* p2);
    // "ZNMsg.ControllerSetup": the controller pages edit the working mapping "Q.InputMapping"
    // ("Init", the page turns, capturing a binding, the option toggles, the defaults) and "Update"
    // accepts it as the live "InputMapping". A missing or broken mapping is logged and left as it
    // was, so accepting never replaces the live mapping with a damaged one.
    void ControllerSetup(const char* p1, const char* p2);
    // The accessory editor's verbs of "ZNMsg.Request" ("AttachList", "AttachSelected", "AttachOffset",
    // the nine adjust verbs, "AttachmentLoad", "AttachmentSave", "OffsetAdd", "OffsetDelete"); false
    // for any other verb.
    bool AccessoryRequest(const std::string& verb, const std::string& argument);

    void SoundOptions(const char* verb);
    // The video rows of the sound and video menu: "Store" keeps the display and the saved choice
    // as they are, "Display" writes the rows' texts, "Size" steps to the next window size,
    // "FullScreen" toggles full screen (each changes the display at once and writes the choice
    // into the save game's values; the menu's accept writes the save game), "Revert" puts back
    // what "Store" kept. A missing or unknown verb does nothing.
    void VideoOptions(const char* verb);
    void UpdateCustomiseFlags();
    void ClearAwardLists();
    void LeaveMenu(const std::string& menu);
    void LandscapePopUp();
    // The accessory kind's sections ("Hats" 166 to 245 and so on); false for an unknown kind.
    static bool AccessorySections(const std::string& kind, uint32_t* first, uint32_t* last);

    // The controller pages' change check: true when a binding of the working mapping differs
    // from the live one, and, unless forced, no control of the working mapping is unbound. Paints
    // the page strip's columns, marking the pages that hold an unbound control.
    bool CheckControls(bool force) const;
    // The leave confirmation's check: forced, so an unbound control does not hide a change.
    bool HaveControlsChanged() const { return CheckControls(true); }

    bool GetCreditsReturnToOptions() const { return m_CreditsToOptions; }
    static const SoundSet& GetStoredSound() { return s_StoredSound; }
    // Tests start from a known stored set.
    static void SetStoredSound(const SoundSet& set) { s_StoredSound = set; }

private:
    void Initialise();
    void CleanUp();
    void StoreReels();
    void RestoreReels();
    void ShowControlPage(uint32_t from, uint32_t to);
    void StartCapture(const std::string& request);
    void TakeCapturedBinding();
    void AcceptControls();
    void ToggleControlOption(const char* label);
    void StepSensitivity(const std::string& direction);
    void StartAccessoryEditor();
    void BuildAccessoryList();
    void BuildOffsetList();
    void SelectAccessory(const std::string& name);
    void SelectOffset(uint32_t n);
    void AdjustEditValue(uint32_t index, const std::string& code);
    void ApplyEditValues();
    void ChangeOffsets(bool add);

    MessageInterestHolder m_SetupData;
    MessageInterestHolder m_ControllerSetup;
    MessageInterestHolder m_Request;
    std::array<std::string, 3> m_ReelNames;
    std::array<uint32_t, 3> m_Reels{};
    bool m_CreditsToOptions = true;

    static inline SoundSet s_StoredSound;
    // What "VideoOptions" "Store" kept: the display, and the saved choice (none when not made).
    static inline ZNDisplayChoice s_StoredDisplay;
    static inline ZNDisplayChoice s_StoredChoice;
};
