#pragma once
// BaseWeaponLogicEntity: the base of the weapons and utilities that act once per turn without a
// payload of their own (girder kit, flight drink, skip go, surrender, sentry gun, flood). It
// holds the fire cycle they share: a fire press is taken only when the Grib may fire, one item
// is taken from the inventory, the Grib is held still and the turn clock stops while the weapon
// acts, and when the action is over (after the post-launch delay) the shot closes
// (CompleteWeaponShot), which deletes the weapon.
//
// Fire state: 0 idle, 2 firing (BeginFireWeapon .. EndFireWeapon), 3 waiting for the
// post-launch delay, 4 done for good (a subclass whose effect outlives the shot). A weapon
// removed with a shot open closes it once from its clean-up (the flight drink excepted).
//
// BaseUtilityLogicEntity: a registered member of the family whose fire press only posts
// "Weapon.LaunchPayload" and records the shot.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class BaseWeaponLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(BaseWeaponLogicEntity, LogicEntity, "{7D3B2E61-0C4A-4F7E-9E1B-5A8C2D6F4B10}")
public:
    enum FireState : int32_t
    {
        kFireIdle = 0,
        kFireFiring = 2,
        kFireWaitingPostLaunch = 3,
        kFireDone = 4,
    };

    ZefResult HandleMessage(TaskMessage* message) override;

    // The operations after the task's own, in this order.
    virtual void Delete();
    virtual void Fire();
    virtual void FinishFiring();
    virtual void EndFireWeapon();
    virtual void BeginFireWeapon();
    virtual void RequestDelete();
    virtual bool CanFire();
    virtual void ReleaseResources();

    // Binds the entity to the property record of that name (before it is added as a task).
    void SetWeapon(const char* weaponName);

    int32_t GetFireState() const { return m_FireState; }
    bool HasFired() const { return m_bFired; }
    uint32_t GetPostLaunchDelay() const { return m_PostLaunchDelay; }
    const ZefPtr<XDataResource>& GetWeaponResource() const { return m_Weapon; }

protected:
    // Initialise steps after the base handler succeeded.
    virtual void Initialise();
    // Clean-up: closes an open shot once.
    virtual void CleanUp();
    void SetFireState(int32_t state) { m_FireState = state; }
    void SetFired(bool fired) { m_bFired = fired; }
    // A fire press that starts a shot says so, and only such a press counts in the shot statistics:
    // further presses during the shot change nothing.
    void NoteShotBegan() { m_bShotBegan = true; }

    MessageInterestHolder m_DeleteInterest;
    MessageInterestHolder m_FireInterest;
    MessageInterestHolder m_PostLaunchInterest;
    ZefPtr<XDataResource> m_Weapon;
    bool m_bFired = false;
    bool m_bShotBegan = false;
    int32_t m_RelayHandle = 0;
    uint32_t m_PostLaunchDelay = 0;
    int32_t m_FireState = kFireIdle;
};

class BaseUtilityLogicEntity : public Entity
{
    ZEF_DECLARE_CLASS(BaseUtilityLogicEntity, Entity, "{2B9F5C47-8E13-4D6A-B0F2-61C7A3E9D584}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    virtual void Delete();
    virtual void Fire();

private:
    MessageInterestHolder m_DeleteInterest;
    MessageInterestHolder m_FireInterest;
};
