#pragma once
// LogicalWeaponManagerService: turns the inventory item chosen for the active Grib into a
// working weapon. On "Weapon.PreSelected" it removes the entities of the previous choice, creates
// the one logic entity of the new id ("WeaponIndex" of the active Grib) as its child task, binds
// it to the id's property record and posts "Weapon.ActivateAccessory" and "Weapon.Selected".
//
// While the Grib hangs on the ninja rope, flies the jetpack or floats on the parachute it may
// still drop dynamite, a landmine or a sheep: that payload weapon is the second weapon, and fire
// input goes to the control group "UtilityFire" instead of "Fire" (g_bUtilityFireActive
// mirrors that mode for the cameras). A drunk flight drink may live beside any choice.
//
// One per game, created with the per-game services. Main thread only.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

extern uint8_t g_bUtilityFireActive;

class LogicalWeaponManagerService : public Service
{
    ZEF_DECLARE_CLASS(LogicalWeaponManagerService, Service, "{4A6F1D83-92C5-4E0B-B7D1-3C8E5A2F9064}")
public:
    // The weapon entity kinds, one entity of each at most.
    enum EntityKind
    {
        kPayload,
        kGun,
        kMelee,
        kSkipGo,
        kFlood,
        kGirder,
        kChangeGrib,
        kSurrender,
        kFlightDrink,
        kWeaponFactory,
        kSentryGun,
        kBubbleTrouble,
        kAlienAbduction,
        kJetpack,
        kNinjaRope,
        kParachute,
        kEntityKindCount
    };

    LogicalWeaponManagerService();
    ~LogicalWeaponManagerService() override;

    // Never updated: everything happens on messages.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The service of the running game, or null.
    static LogicalWeaponManagerService* Get();

    // The current weapon id and, while a second weapon lives, its id (else kWeaponUndefined).
    void GetSelectedWeapons(int32_t* current, int32_t* second) const;
    // The jetpack, the ninja rope and the parachute call this when they end.
    void EndUtility();

    // For tests and the HUD: the live entity of a kind (null when none), and the modes.
    BaseTask* GetEntity(EntityKind kind) const;
    bool IsUtilityFireMode() const { return m_bUtilityFire; }
    bool HasSecondWeapon() const { return m_bSecondWeapon; }

private:
    void Initialise();
    void SetUtilityFireMode(bool on);
    void RemoveUtilities();
    bool KeepsPayloadWeapon() const;
    void DeleteWeapons(bool force);
    void WeaponSelected();
    void SelectAvailableWeapon();
    void RemoveEntity(EntityKind kind);
    // Creates the kind's entity by class GUID, binds it, and keeps it; false when it could not be
    // created or added.
    bool CreateEntity(EntityKind kind, int32_t id);
    void AddEntity(EntityKind kind, BaseTask* entity);
    void SelectOnly(int32_t id);
    void DropRule(int32_t id);
    void UtilityRule(EntityKind kind, int32_t id);
    void DefaultRule(int32_t id);
    bool NoParachuteDrops() const;
    void PostGroups(bool utilityFire);

    ZefPtr<BaseTask> m_Accessory;
    ZefPtr<BaseTask> m_Entities[kEntityKindCount];
    static constexpr int kInterestCount = 8;
    MessageInterestHolder m_Interests[kInterestCount];
    bool m_bSecondWeapon = false;
    bool m_bUtilityFire = false;
    ZefPtr<XDataResource> m_GribPot;
    int32_t m_CurrentId;
    int32_t m_SecondId;
};
