#pragma once
// PayloadLogicEntity: every launched projectile. It holds the weapon property record that drives
// it, arms and runs its fuse, flies in 20 ms steps (position, then velocity), tests the objects,
// the land and the water planes on each step, sinks, bounces, and ends in an explosion (Detonate)
// or a quiet removal (Expire). The classes that predict their path override the flight. Logic
// only: the logic random generator, the fixed tick; the graphic reads the public state by task id.
//
// Random draws at set-up, in this order: the terminal speed, the spin (orientation option 3
// only), the camera (only when the record names cameras); a detonation with a power-up draws
// once more. The order is part of the network-deterministic state.
//
// Detonate and Expire remove the payload's own task; both hold a reference to the payload for
// their whole run, so the removal never frees what their later steps read.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/weapons/PayloadExplosion.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class ExplosionMessage;
class PayloadWeaponPropertiesContainer;

// The collider flag of the land in impacts (objects carry their own category bits).
constexpr uint32_t kPayloadLandContact = 0x40000000u;

class PayloadLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(PayloadLogicEntity, LogicEntity, "{70802eb7-5f4b-4777-923e-05600a20822f}")
public:
    static constexpr uint32_t kStep = 20;

    // Making a payload forgets the computer player's release point.
    PayloadLogicEntity();

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The payload's own operations, in this order.
    virtual void SetDirection(const XVector3& direction);
    virtual XVector3 GetPosition(uint32_t time) const;
    virtual XVector3 GetVelocity(uint32_t time) const;
    virtual XVector3 GetDirection(uint32_t time) const;
    virtual void UpdateOrientation(uint32_t time);
    virtual XVector3 GetGraphicOffset(uint32_t time) const;
    virtual XVector3 GetCollisionOffset(uint32_t time) const;
    virtual void AttachToRope(TaskId rope, uint32_t value);
    virtual void UpdateOnRope(uint32_t time);
    virtual void DetachFromRope(const XVector3& velocity);
    virtual void ComputeAcceleration();
    virtual void HitWater(XVector3* position, XVector3* velocity);
    virtual void Detonate(const XVector3& position, const XVector3& velocity, const XVector3& normal);
    virtual void Expire();
    // Land contact within the next 20 ms.
    virtual bool SweepLand(const XVector3& position, const XVector3& velocity, XVector3* normal, XVector3* point);
    virtual void Start();
    virtual void OnFirePressed();
    virtual void StepPosition();
    virtual void StepVelocity();
    virtual void AfterStep(uint32_t time);
    virtual bool OnImpact(uint32_t colliderFlags, const XVector3& point, const XVector3& velocity,
                          const XVector3& normal);
    virtual void StartCamera();
    virtual bool CheckCollisions();

    // Creation, before the payload is added as a task. The record is the data value named by the
    // weapon's inventory id; false when there is none of the payload class.
    bool SetWeaponProperties(const char* weaponName);
    void SetPosition(const XVector3& position) { m_vInitialPosition = position; }
    void SetVelocity(const XVector3& velocity) { m_vInitialVelocity = velocity; }
    // The graphic starts this far from the logical path (the weapon's muzzle) and blends onto it.
    void SetInitialOffset(const XVector3& offset);
    // -2: the record's LifeTime at arming; -1: no fuse.
    void SetLifeTime(int32_t lifeTime) { m_tLifeTime = lifeTime; }
    void SetPlacedOnLand(bool placed) { m_bPlacedOnLand = placed; }
    void SetBounceMax(bool bounceMax) { m_bBounceMax = bounceMax; }

    void Arm(uint32_t time);
    void DisarmInPlace();
    // A named particle effect: attached to the payload, or once at its drawn position.
    void StartEffect(bool attached, const char* name, uint32_t emitterFlags);
    void DeleteAttachedEffect();
    // In place: the payload sinks (disarm depth, sinking speed) or bounces off the normal.
    void Sink(XVector3* position, XVector3* velocity);
    // The log's line for a shot that ends in the water: where, and whether out of the level.
    void ReportSunk(const XVector3& position) const;
    void Bounce(bool useMinimumSpeed, XVector3* position, XVector3* velocity, const XVector3& normal);
    void ComputeSpin(const XVector3& velocity);
    // The explosion at the position, broadcast as "Explosion".
    void BuildExplosion(const XVector3& position, const XVector3& direction);
    // The bomblets of a cluster record: a generator at the point of detonation.
    void StartClusterGenerator(const XVector3& position, const XVector3& velocity, const XVector3& normal);
    // The push an explosion gives a payload at the position.
    static XVector3 ExplosionImpulse(const ExplosionMessage& explosion, const XVector3& position);
    // The collision sphere swept along the velocity for 20 ms: a newly met object (not touched in
    // the previous sweep) with its contact normal, point, owner and collider flags.
    bool SweepObjects(const XVector3& position, const XVector3& velocity, XVector3* normal, XVector3* point,
                      TaskId* owner, uint32_t* colliderFlags);
    // True when a plane was crossed in the next 20 ms.
    bool CheckWaterPlanes();
    void UpdateCollisionPositions(const XVector3& position);
    void AddOffsetKey(uint32_t start, int32_t duration, const XVector3& target);
    // Arms the payload when its arming sphere meets a Grib after the courtesy time.
    bool CheckArmingProximity(uint32_t time);
    // The computer player's release point for the next payload (one for the whole process): the
    // first payload that moves away from it presses the fire key, as a player would.
    static void SetAiFirePoint(const XVector3& point);
    void CheckAiFirePoint(const XVector3& position, const XVector3& velocity);

    bool IsArmed() const { return m_bArmed; }
    bool IsSunk() const { return m_bSunk; }
    // Where the tracked event happens and the velocity there: the track camera's event point and vector.
    const XVector3& GetEventPosition() const { return m_vEventPosition; }
    const XVector3& GetEventVelocity() const { return m_vEventVelocity; }
    bool IsDud() const { return m_bDud; }
    void SetDud(bool dud) { m_bDud = dud; }
    bool IsDeleted() const { return m_bDeleted; }
    int32_t GetTimeOfExpiration() const { return m_tTimeOfExpiration; }
    int32_t GetLifeTime() const { return m_tLifeTime; }
    float GetSpinSpeed() const { return m_fSpinSpeed; }
    float GetTerminalVelocity() const { return m_fTerminalVelocity; }
    const XVector3& GetAcceleration() const { return m_vAcceleration; }
    const XVector3& GetStoredDirection() const { return m_vDirection; }
    const std::string& GetWeaponName() const { return m_WeaponName; }
    // The weapon that launched the payload (kNoTask for one that no weapon launched): its
    // cursor goes when the payload does, and no other weapon's.
    TaskId GetLauncher() const { return m_idLauncher; }
    void SetLauncher(TaskId weapon) { m_idLauncher = weapon; }
    bool IsBomberWeapon() const;
    bool HasActiveRegistration() const { return m_hActiveObject.Get() != nullptr; }
    const CollisionObjectHandle& GetCollisionSphere() const { return m_hCollisionSphere; }
    uint8_t GetActorSlot() const { return m_uActorSlot; }

protected:
    const PayloadWeaponPropertiesContainer* Properties() const;
    void Initialise();
    void OnDelete();
    void SendToChildren(MessageNameHandle& name);
    // The fly camera of the camera data named by m_sCameraName on this payload.
    void StartFlyCamera();
    // The model of the payload's graphic, asked through "Payload.GetMesh"; kNoTask without one.
    TaskId AskModel();
    // The flying payload that takes over on a fire press.
    void BecomeFlyingPayload();
    void SendIntToChildren(MessageNameHandle& name, int32_t value);
    // Removes the payload's own task; false when it had already gone.
    bool RemoveSelf();
    // A landmine's kind from "Mine.DetonationType"; true when the Gribpot lays a new mine after
    // this one (it is then never a dud).
    bool ChooseMineDetonation();

    uint32_t m_tLaunchTime = 0;
    int32_t m_tLifeTime = -2;
    XVector3 m_vInitialPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_vInitialVelocity{0.0f, 0.0f, 0.0f};
    XVector3 m_vAcceleration{0.0f, 0.0f, 0.0f};
    XVector3 m_vDirection{0.0f, 0.0f, 0.0f};
    int32_t m_tTimeOfExpiration = -1;
    bool m_bArmed = false;
    bool m_bDud = false;
    bool m_bBounceMax = false;
    ActiveObjectHandle m_hActiveObject;
    float m_fSpinSpeed = 0.0f;
    float m_fTerminalVelocity = 0.0f;
    bool m_bReactsToWater = true;
    bool m_bSunk = false;
    XVector3 m_vRight{1.0f, 0.0f, 0.0f};
    XVector3 m_vUp{0.0f, 1.0f, 0.0f};
    XVector3 m_vForward{0.0f, 0.0f, 1.0f};
    uint32_t m_aRopeState[3] = {0, 0, 0};
    bool m_bPlacedOnLand = false;
    ZefPtr<XDataResource> m_pProperties;
    MessageInterestHolder m_FirePressedInterest;
    MessageInterestHolder m_ForceExpiryInterest;
    MessageInterestHolder m_EndSwingInterest;
    uint32_t m_tOffsetKeyTime = 0;
    int32_t m_tOffsetDuration = 0;
    XVector3 m_vOffsetTarget{0.0f, 0.0f, 0.0f};
    XVector3 m_vGraphicOffsetFrom{0.0f, 0.0f, 0.0f};
    XVector3 m_vCollisionOffsetFrom{0.0f, 0.0f, 0.0f};
    bool m_bFirstOffsetKey = false;
    CollisionObjectHandle m_hCollisionSphere;
    CollisionObjectHandle m_hArmingSphere;
    std::vector<int32_t> m_aIgnoredObjects;
    int32_t m_idAttachedEffect = 0;
    XVector3 m_vEventPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_vEventVelocity{0.0f, 0.0f, 0.0f};
    bool m_bReportSunk = true;
    std::string m_sCameraName;
    int32_t m_eDetonationKind = kPayloadDetonateNormal;
    TaskId m_idRope = kNoTask;
    TaskId m_idLauncher = kNoTask;
    uint8_t m_uActorSlot = 127; // none

    bool m_bDeleted = false;
    std::string m_WeaponName;
};
