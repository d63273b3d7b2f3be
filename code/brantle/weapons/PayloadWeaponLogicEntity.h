#pragma once
// PayloadWeaponLogicEntity: every weapon that fires payloads (bazooka, grenade, mines, animals,
// homing missiles, airstrikes). The weapon manager creates it for a property record of the payload
// class and names it by the weapon's inventory id. At set-up it publishes the aim limits, asks
// for its cursor and creates the components its record asks for (fuse, herd, power bar). A fire
// press runs the shot: the inventory is taken once per payload, the fire animation plays, after
// the launch delay each payload (or the bomber) is launched from the active Grib, and after the
// post-launch delay the shot closes, or the next payload of a herd follows.
//
// Fire stage: 0 ready, 1 choosing a target, 2 firing or powering up. A herd of 0 is taken as 1,
// so every shot ends. Driven by messages and relayed timers only; no update. Main thread only;
// one live payload weapon at a time (the power bar asks it whether a press is taken).
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class PayloadWeaponPropertiesContainer;

class PayloadWeaponLogicEntity : public LogicEntity, public WeaponNamedEntity
{
    ZEF_DECLARE_CLASS(PayloadWeaponLogicEntity, LogicEntity, ZN_CLASS_GUID_PAYLOAD_WEAPON)
public:
    enum FireStage : int32_t
    {
        kReady = 0,
        kChoosingTarget = 1,
        kFiring = 2,
    };

    PayloadWeaponLogicEntity();
    ~PayloadWeaponLogicEntity() override;

    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;

    // The weapon manager's naming: binds the property record of the inventory id.
    void SetWeaponName(const char* weaponName) override { AttachProperties(weaponName); }
    void AttachProperties(const char* weaponName);

    bool ClearToFire() const;
    bool ConfirmTarget();

    const std::string& GetWeaponName() const { return m_WeaponName; }
    int32_t GetFireStage() const { return m_FireStage; }
    uint32_t GetPayloadsRemaining() const { return m_PayloadsRemaining; }
    uint32_t GetShotsFired() const { return m_ShotsFired; }
    // The payload launched last (kNoTask before the first).
    TaskId GetLastPayload() const { return m_LastPayload; }

    // The payload class of an inventory id (the exact id text picks the special classes).
    static ZefGuid PayloadClassOf(const char* weaponName);
    // The launch direction for an aim pitch and a heading (radians).
    static XVector3 LaunchDirection(float pitch, float heading);
    // The live payload weapon, or null.
    static PayloadWeaponLogicEntity* GetLive();

private:
    const PayloadWeaponPropertiesContainer* Properties() const;
    void Initialize();
    void SetUpComponents();
    void OnFirePressed();
    void Fire();
    void Launch();
    void LaunchPayload();
    void LaunchBomber();
    void OnPostLaunchDelay();
    void Cleanup();
    void AddComponent(BaseTask* component);

    ZefPtr<XDataResource> m_Properties;
    std::string m_WeaponName;
    MessageInterestHolder m_LaunchInterest;
    MessageInterestHolder m_DeleteInterest;
    MessageInterestHolder m_FireInterest;
    MessageInterestHolder m_CallbackInterest;
    MessageInterestHolder m_PostLaunchInterest;
    int32_t m_FireStage = kReady;
    uint32_t m_PayloadsRemaining = 0;
    uint32_t m_ShotsFired = 0;
    int32_t m_RelayHandle = 0;
    TaskId m_LastPayload = kNoTask;
    bool m_bShotOpen = false;
};
