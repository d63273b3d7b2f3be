#pragma once
// MeleeWeaponLogicEntity: the close-combat weapons (baseball bat, prod, fire punch, tail nail).
// A blow is a small collision sphere swept a short way from the shooter's eye along the aim:
// every Grib's or object's sphere it meets is struck once, with damage and a push delivered as
// "Damage.Impulse" to the sphere's owner. The fire punch then carries the Grib upward, digging
// through the land (at most 64 voxels per step) and striking what it meets on the way; the tail
// nail drives a Grib standing on land into it with a dirt ball. A fire punch that falls without
// meeting land ends at the water level. Between shots the entity tells
// the HUD whether a target is in reach ("Weapon.Melee.TargetInRange").
//
// States: 0 ready (target test each tick), 2 waiting for the strike, 3 fire-punch take-off,
// 4 fire-punch flight, 5 strike done, 7 waiting 50 ms, 8 waiting for the post-launch delay.
// A strike snapshots the spheres it meets and ends the query before it delivers any blow.
// Main thread only; one melee weapon exists at a time (the update clock is shared).
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <vector>

class MeleeWeaponPropertiesContainer;

class MeleeWeaponLogicEntity : public LogicEntity, public WeaponNamedEntity
{
    ZEF_DECLARE_CLASS(MeleeWeaponLogicEntity, LogicEntity, "{A2D94F17-6B3C-4E58-8D71-0C5E9B3A6F28}")
public:
    enum State : int32_t
    {
        kReady = 0,
        kAccuracyBar = 1,
        kWaitStrike = 2,
        kFirePunchTakeOff = 3,
        kFirePunchFlight = 4,
        kStrikeDone = 5,
        kWait50 = 7,
        kWaitPostLaunch = 8,
    };
    // Voxels one fire-punch step may clear.
    static constexpr int kMostDigsPerStep = 64;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    void SetWeaponName(const char* weaponName) override;

    int32_t GetState() const { return m_State; }
    const std::vector<TaskId>& GetHitList() const { return m_HitList; }

    // The damage of a blow against a Grib with that much health left (before the accuracy).
    static int32_t GribDamage(int32_t health, float magnitude, bool instantKill, bool percentage);
    // One fire-punch step's digging: while the place is blocked, clear the voxel in the way. True
    // when the place came free; false when a voxel could not be cleared (indestructible land) or
    // kMostDigsPerStep clearings did not free it (land that never gives way ends the flight).
    template <class IsBlocked, class ClearBlocking> static bool DigThrough(IsBlocked isBlocked, ClearBlocking clear)
    {
        for (int digs = 0; isBlocked(); ++digs)
            if (digs >= kMostDigsPerStep || !clear())
                return false;
        return true;
    }

private:
    struct StrikeHit
    {
        TaskId Owner;
        CollisionObject Record;
        bool EndsInside;
    };

    const MeleeWeaponPropertiesContainer* Properties() const;
    void Initialise();
    void CleanUp();
    void FirePressed();
    void FireReleased();
    void StartSwing();
    void SwingAccuracyBar();
    // The strike position and aim direction (and, for a strike, the impulse direction).
    bool Geometry(bool forStrike, XVector3* s, XVector3* d, XVector3* i) const;
    void TargetTest();
    bool SweepFindsTarget(const XVector3& s, const XVector3& d, uint32_t timeLimit);
    void Strike();
    void StrikeOne(const StrikeHit& hit, const XVector3& s);
    void BeginFirePunch();
    void FirePunchStep();
    void EndFirePunch(float velocityY);
    void SendOverridePhysics(int32_t value);

    ZefPtr<XDataResource> m_Weapon;
    XString m_WeaponName;
    int32_t m_State = kReady;
    XVector3 m_Aim{0.0f, 0.0f, 1.0f};
    XVector3 m_Impulse{0.0f, 0.0f, 1.0f};
    uint32_t m_StrikeTime = 0;
    uint32_t m_WaitEnd = 0;
    uint32_t m_WaitTime = 0;
    float m_BarAmplitude = 1.5707964f;
    float m_BarDirection = 1.0f;
    float m_BarAngle = 0.0f;
    uint32_t m_BarSlowDownTime = 0;
    MessageInterestHolder m_DeleteInterest;
    MessageInterestHolder m_FireInterest;
    MessageInterestHolder m_FireReleasedInterest;
    CollisionObjectHandle m_StrikeSphere;
    std::vector<TaskId> m_HitList;
    TaskId m_Shooter = kNoTask;
    ActiveObjectHandle m_Activity;
    CollisionPointSet m_Hull;
    bool m_bQueryOpen = false;
};
