#pragma once
// The Gribpot: the slot machine of game modifiers. At a game's start the service resets the
// shared "GribPot" record (keeping four of its scales); when the level script asks
// ("Gribpot.SetupModes") it turns the three reels' modes into switches of that record and carries
// out the few modes that change more than a switch (tunables, flags of the Gribs, weapon
// records). Everything else reads the switches where it needs them.
//
// With "SecretSuperWeapons" each team draws one weapon its allied group holds; during that
// team's turns the weapon's record hits harder (damage and crater times SuperScale). The record
// is put back at every turn end, before it is scaled again, and when the service ends, so no
// turn or game that ends early leaves it scaled. One service per game; main thread only.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class GribPotContainer;

class GribpotService : public Service
{
    ZEF_DECLARE_CLASS(GribpotService, Service, "{6b0f3a0e-5d2c-4f57-9a1e-2c7d4e8b9f13}")
public:
    GribpotService();
    ~GribpotService() override;

    // Never updated.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The running game's service, or null.
    static GribpotService* Get();

    // The key name of a mode id ("SlippyMode"), null outside 1 to 37.
    static const char* GetModeName(uint32_t mode);
    // The display and help texts of an index 0 to 37: the data strings named by its template
    // filled with "GPotName" or "GPotHelp" (the missing-value text when there is none); an
    // empty text outside 0 to 37.
    static const char* GetModeDisplayName(uint32_t index);
    static const char* GetModeHelpText(uint32_t index);
    // False while "SecretSuperWeapons" is off (or there is no "GribPot"); otherwise the scale of
    // the secret super weapons and true.
    static bool GetSuperWeaponScale(float* scale);
    // Read by the computer players before they plan a targeted weapon; cleared by "DisableBlimp"
    // and set again when a game ends.
    static bool IsBlimpAvailable();

    // The mode a reel (0 to 2) stops on: the application data's, or the front end's value when
    // the application data's is 1.
    static uint32_t GetReel(int reel);

private:
    void StartUp();
    void ApplyReels();
    void ApplyMode(GribPotContainer* record, uint32_t mode);
    void BlendSlippy(float scale);
    void DrawSuperWeapons();
    void ScaleSuperWeapon();
    void RestoreSuperWeapon();
    void ApplyPermanentGravity();
    GribPotContainer* GetRecord() const;

    static constexpr int kInterestCount = 3;
    MessageInterestHolder m_Interests[kInterestCount];
    ZefPtr<XDataResource> m_GribPot;
    // The scaled record of the current super weapon and its values before scaling.
    ZefPtr<XDataResource> m_SuperWeapon;
    float m_SavedDamage = 0.0f;
    float m_SavedRadius = 0.0f;
};
