#pragma once
// The sentry gun: an automatic turret a Grib sets down in front of itself.
//
// NewSentrygunWeaponLogicEntity is the weapon: its fire press is taken only where the turret can
// stand (the machine placement test: dry, flat enough, even ground with room above it); it then
// plays the placing animation and, after the weapon's launch delay, creates the turret.
//
// NewSentryGunLogicEntity is the turret, run in 20 ms ticks: it falls onto the ground and stays
// for the rest of the match. At every turn start it scans; a Grib of another allied group that
// moved more than 5 units since it last looked, in range and in sight, is acquired for two
// seconds and then fired at, one tracer shot every 100 ms for "WeaponReloadTime" ms. Shots
// damage Gribs and objects and chip voxels out of the land. Explosions damage it and knock it
// into a fall; with its health gone it explodes five seconds later, and it explodes at once when
// it sinks under the water. A team has at most one turret (IsSentryPresent).
//
// The turret's picture is a graphic entity made by class GUID as its child task and driven
// through SentryGunPicture and its event queue (kinds below); without graphics it has none.
// Main thread only; deterministic maths and the logic random generator only.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

// The turret's picture class (graphics; registered by the graphics code under this GUID).
#define ZN_CLASS_GUID_SENTRY_GUN_GRAPHIC "{A6E2C419-7D5B-4F38-92C1-E4B07A3D58F6}"

class ExplosionMessage;
class SentryGunWeaponPropertiesContainer;

// What the turret tells its picture. Event kinds: 1 landed, 3 scanning, 4 hit (value: damage),
// 5 settle, 6 alerted, 7 health (value), 8 locked on, 9 firing, 10 firing over, 11 about to fire.
// The direction of one turret shot from the muzzle towards the aim point, scattered by two draws of
// the random generator given (the logic's for the shot, the graphics' for its tracer): an angle
// round the line, then a spread of up to 0.4. False, drawing nothing, when the aim point is the
// muzzle.
bool SentryShotDirection(const XVector3& muzzle, const XVector3& aimPoint, float (*draw)(), XVector3* direction);

class SentryGunPicture
{
public:
    enum Event : int32_t
    {
        kLanded = 1,
        kScanning = 3,
        kHit = 4,
        kSettle = 5,
        kAlerted = 6,
        kHealth = 7,
        kLockedOn = 8,
        kFiring = 9,
        kFiringOver = 10,
        kAboutToFire = 11,
    };
    virtual void Place(const XVector3& position, float yaw, const XVector3& up, const XVector3& launchPosition,
                       int32_t alliedGroup) = 0;
    virtual void SetPose(const XVector3& position, const XVector3& normal) = 0;
    virtual void QueueEvent(int32_t kind, float value) = 0;
    virtual void SetPlacedPosition(const XVector3& position) = 0;
    virtual void SetAimPoint(const XVector3& point) = 0;

protected:
    ~SentryGunPicture() = default;
};

class NewSentryGunLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(NewSentryGunLogicEntity, LogicEntity, "{D7B3A581-2E6C-4F90-8B14-6C9A0F3E72D5}")
public:
    enum State : int32_t
    {
        kNew = 0,
        kFalling = 1,
        kScanning = 2,
        kAcquiring = 3,
        kFiring = 4,
        kDying = 5,
        kIdle = 6,
    };
    static constexpr float kSphereRadius = 16.0f;
    static constexpr uint32_t kSphereCategory = 0x800;
    static constexpr uint32_t kSphereQueryMask = 0xC37;
    static constexpr uint32_t kShotObjectMask = 0x381B;
    static constexpr uint32_t kShotRange = 3000;
    static constexpr uint32_t kAcquireTime = 2000;
    static constexpr uint32_t kDyingTime = 5000;
    static constexpr uint32_t kLongestBurst = 60000;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // Called by the weapon right after the turret was added: where, on what ground, facing, whose.
    virtual void Place(const XVector3& position, const XVector3& normal, float yaw, int32_t alliedGroup,
                       int32_t teamIndex);

    // Whether the team (0-3) has a turret standing (the weapon panel offers no second one).
    static bool IsSentryPresent(int32_t team);
    // The position of the turret that is that task; false when the task is no turret.
    static bool FindTurretPosition(TaskId task, XVector3* position);

    int32_t GetState() const { return m_State; }
    int32_t GetNextState() const { return m_NextState; }
    int32_t GetHealth() const { return m_Health; }
    int32_t GetTarget() const { return m_Target; }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetNormal() const { return m_Normal; }
    const XVector3& GetAimPoint() const { return m_AimPoint; }
    uint32_t GetScanTimer() const { return m_ScanTimer; }
    uint32_t GetFireTimer() const { return m_FireTimer; }
    int32_t GetAlliedGroup() const { return m_AlliedGroup; }
    BaseTask* GetGraphic() const { return m_Graphic.Get(); }
    // The shots fired so far (every shot, whatever it hit).
    uint32_t GetShotCount() const { return m_ShotCount; }

private:
    void Initialise();
    void CleanUp();
    void SetState(int32_t state);
    void StartFalling();
    void Falling();
    void Scanning();
    void Acquiring();
    void Firing();
    void StopTracking();
    bool FindTarget();
    void TakeSnapshot();
    void RandomAim();
    void FireShot();
    void HitObject(const struct CollisionObject& object, const XVector3& direction);
    void TakeDamage(const ExplosionMessage& explosion);
    void OnLandChanged();
    void OnTurnStarted();
    void Explode();
    void SendOwnExplosion(ExplosionMessage* explosion);
    void Queue(int32_t kind, float value = 0.0f);
    void SetAim(const XVector3& point);
    XVector3 Acceleration() const;
    const SentryGunWeaponPropertiesContainer* Properties() const;
    float Water() const;

    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    XVector3 m_AimPoint{0.0f, 0.0f, 0.0f};
    CollisionPointSet m_PointSet;
    CollisionObjectHandle m_Sphere;
    int32_t m_SupportFrame = 0xFFFF;
    int32_t m_SupportVoxel = 0;
    XVector3 m_Normal{0.0f, 1.0f, 0.0f};
    bool m_bFirstLanding = true;
    int32_t m_AlliedGroup = 0;
    int32_t m_TeamIndex = -1;
    int32_t m_State = kNew;
    int32_t m_NextState = kIdle;
    uint32_t m_ScanTimer = 0;
    int32_t m_Health = 0;
    int32_t m_Target = -1;
    uint32_t m_FireTimer = 0;
    uint32_t m_DyingTimer = 0;
    const ExplosionMessage* m_OwnExplosion = nullptr;
    ZefPtr<BaseTask> m_Graphic;
    SentryGunPicture* m_Picture = nullptr;
    MessageInterestHolder m_LandInterest;
    MessageInterestHolder m_ExplosionInterest;
    MessageInterestHolder m_TurnInterest;
    ZefPtr<XDataResource> m_Weapon;
    ActiveObjectHandle m_Dying;
    ActiveObjectHandle m_Falling;
    ActiveObjectHandle m_Tracking;
    bool m_bTrackingRegistered = false;
    bool m_bExploded = false;
    uint32_t m_ShotCount = 0;
    XVector3 m_Snapshot[16] = {};
};

class NewSentrygunWeaponLogicEntity : public BaseWeaponLogicEntity
{
    ZEF_DECLARE_CLASS(NewSentrygunWeaponLogicEntity, BaseWeaponLogicEntity, ZN_CLASS_GUID_SENTRY_GUN)
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    void Fire() override;
    void FinishFiring() override;
    // The place test.
    bool CanFire() override;

    bool IsPlaceFound() const { return m_bPlaceFound; }
    const XVector3& GetGroundNormal() const { return m_GroundNormal; }

protected:
    void Initialise() override;
    void CleanUp() override;

private:
    void PlaceTurret();

    XVector3 m_GroundNormal{0.0f, 1.0f, 0.0f};
    MessageInterestHolder m_CallbackInterest;
    bool m_bPlaceFound = false;
};
