#pragma once
// ZNGribLogicEntity: the logic of one Grib (one of the sixteen Grib slots). Once per 20 ms tick
// it steps the Grib's physics state machine (walking, jumping, vaulting, flying, sliding,
// passive, overridden by a utility, dying, drowning), keeps the Grib's record ("Grib.Data%.2d")
// up to date, turns player input and computer-player commands into movement, and collects
// damage, poison and drowning. The Grib manager creates, spawns, activates and unspawns it and
// hands it the messages addressed to one Grib or to the active Grib.
//
// It has the Grib's presentation made (GribPresentation.h) when it spawns and posts the animation events of
// its physics to it (the last ones are also kept here, GetAnimEvents, for the tests and the
// replays). The graphic only reads the Grib's record. Every state change goes through
// ChangeState, which keeps the active-object registrations that hold a turn open while the
// Grib moves. Main thread only; logic random generator only.
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/grib/BallisticState.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <vector>

class ExplosionMessage;
class GribPresentation;

// The control keys, in the order of their bytes.
enum GribKey
{
    kGribKeyJump,
    kGribKeyOpenPanel,
    kGribKeyForward,
    kGribKeyBackward,
    kGribKeyLeft,
    kGribKeyRight,
    kGribKeyTurnLeft,
    kGribKeyTurnRight,
    kGribKeyCount
};
enum GribKeyBits : uint8_t
{
    kKeyPressed = 0x01,
    kKeyHeld = 0x02,
    kKeyReleased = 0x04,
};

// The damage kinds of the pending pools.
enum GribDamageKind
{
    kDamageFall = 1,
    kDamagePoison = 6,
    kDamageFire = 7,
    kDamageKindCount = 8
};

// Flags bits beyond the record's named ones.
constexpr uint32_t kGribControlled = 0x0001;
constexpr uint32_t kGribWaitingToDie = 0x0004;
constexpr uint32_t kGribSkipFallDamage = 0x0040;

struct GribAnimEvent
{
    int32_t Code;
    float Value;
};

class ZNGribLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(ZNGribLogicEntity, LogicEntity, "{40B3337F-42B3-4795-B006-490196D37E1C}")
public:
    ZNGribLogicEntity();
    ~ZNGribLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void Spawn(int32_t grib);
    void SetActive(bool active);
    bool CalculateGlobalControlInput(GribDataContainer* d);
    void StopGribCommand();
    static bool IsActiveGribAmbulatory();
    // The active Grib's entity, none between turns.
    static ZNGribLogicEntity* GetActiveEntity();

    int32_t GetGribIndex() const { return m_GribIndex; }
    // The stick of this tick (a computer player's command sets it too).
    float GetMoveX() const { return m_MoveX; }
    float GetMoveY() const { return m_MoveY; }
    bool IsSpawned() const { return m_bSpawned; }
    // Whether it holds the active, falling/sliding or dying registration (it still moves).
    bool IsBusy() const;
    const std::vector<GribAnimEvent>& GetAnimEvents() const { return m_AnimEvents; }
    void ClearAnimEvents() { m_AnimEvents.clear(); }
    // A named one-shot clip asked for by the rules or the weapons; the Grib's graphic plays it
    // when it next reads the request (the last request wins; stopping clears it).
    void RequestClip(const char* clip, bool play);
    const XString& GetRequestedClip() const { return m_RequestedClip; }
    // Its presentation; none before it spawns or when no presentation is installed.
    GribPresentation* GetGraphic() const { return m_Graphic; }
    // True while the Grib stands on a collision object rather than on land.
    bool HasSupportObject() const { return m_SupportObject != kNoCollisionObject; }
    // The network game's check of the Grib: its index, state, position bits and damage pools.
    uint32_t GetChecksum() const;

    // Physics.
    void ChangeState(GribDataContainer* d, ZNGribPhysicsStateEnum state);
    void EstablishPhysicsState(GribDataContainer* d);
    void Fall(GribDataContainer* d, const XVector3& velocity, const XVector3& aftertouch, bool controlled);
    void SetFallingAcceleration(GribDataContainer* d);
    static XVector3 GetWindVector();
    void ImpulseGrib(float magnitude, const XVector3& direction, bool trackCamera);

    // Damage.
    void TakeDamage(int32_t amount, int32_t kind);
    void ApplyDamage();
    void CheckDrowning(GribDataContainer* d);

    // The position moved out of the collision objects the Grib's sphere would overlap there (a
    // utility that flies the Grib asks it): the first object met, kNoCollisionObject when none.
    uint16_t PushOutOfObjects(const XVector3& pivot, XVector3* position, XVector3* normal)
    {
        return PushOut(pivot, position, normal);
    }

private:
    void Initialise();
    void Cleanup();
    void PostAnimEvent(int32_t code, float value);
    void CreateGraphic();
    bool HandleControlInput(TaskMessage* message, bool* consumed);
    void PressKey(int key);
    void ReleaseKey(int key);
    void StartCommand(TaskMessage* message);
    void CommandStep(GribDataContainer* d, uint32_t now);
    // One tick of a commanded jetpack flight: the stick it gives (thrust goes out as fire presses).
    XVector3 JetpackCommandStep(const GribDataContainer* d);
    void CompleteCommand(int32_t code);
    void AutoAim(int step);
    void OverridePhysics(GribDataContainer* d, int32_t value);
    void LandNewShape(GribDataContainer* d);

    // Physics steps.
    void UpdateWalking(GribDataContainer* d);
    void UpdateImmobile(GribDataContainer* d);
    void UpdateDetectJump(GribDataContainer* d);
    void UpdateVaulting(GribDataContainer* d);
    void UpdatePassive(GribDataContainer* d);
    void UpdateBurning(GribDataContainer* d);
    void CheckJumpStart(GribDataContainer* d);
    void TurnOnTheSpot();
    bool SupportObjectMoved() const;
    bool StandOnMovedSupport(GribDataContainer* d);
    void StartVault(GribDataContainer* d, const XVector3& target);
    bool DropHull(const XVector3& from, uint32_t steps, float* rise, XVector3* contact);
    bool LinksClearAt(GribDataContainer* d, const XVector3& at);
    uint16_t PushOut(const XVector3& pivot, XVector3* position, XVector3* normal);
    float TurnFactor() const;
    void SetHeading(GribDataContainer* d, float heading);

    // Flight.
    void IntegrateFlight(GribDataContainer* d);
    void UpdateAftertouch(GribDataContainer* d);
    void UpdateBallistic(GribDataContainer* d);
    // "/JUMP2": a jump press in the air after the Grib's own jump or step off an edge jumps again.
    void CheckAirJump(GribDataContainer* d);
    void UpdateSliding(GribDataContainer* d);
    void EndSlide(GribDataContainer* d);
    void Rebound(GribDataContainer* d, const XVector3& normal);
    void ApplyFallDamage(GribDataContainer* d, float speed);
    void LandWhereStuck(GribDataContainer* d, float verticalSpeed, uint16_t support);
    void PlayHitAnimation(const XVector3& source, bool nailed);

    // Damage and death.
    void ExplosionDamage(const ExplosionMessage* message);
    void ImpulseDamage(TaskMessage* message);
    void GiveLifeToActiveGrib(int32_t amount);
    void WaitToDie();
    void StartDying();
    void TimeToDie();
    void ApplyPoison();
    void Poison();
    void Antidote();
    void Vapourize();
    void UpdateDeathThroes(GribDataContainer* d);
    void UpdateDrownFloat(GribDataContainer* d);
    void DeathExplosion(GribDataContainer* d);
    void CreateGravestone(GribDataContainer* d);
    void UpdateAbductee(GribDataContainer* d);

    bool IsActiveGrib() const { return sActive == this; }
    GribDataContainer* Data() const;

    static ZNGribLogicEntity* sActive;

    CollisionPointSet m_Hull;
    CollisionObjectHandle m_Sphere;
    int32_t m_GribIndex = -1;
    bool m_bSpawned = false;
    bool m_bInitialised = false;
    bool m_bCleanedUp = false;
    uint8_t m_Keys[kGribKeyCount] = {};
    float m_MoveX = 0.0f, m_MoveY = 0.0f;
    uint8_t m_SurfaceKind = 0;
    uint16_t m_SupportObject = kNoCollisionObject;
    XVector3 m_SupportObjectPosition = {0, 0, 0};
    XVector3 m_VaultStart = {0, 0, 0}, m_VaultDirection = {0, 0, 0}, m_VaultTarget = {0, 0, 0};
    int32_t m_VaultTimer = 0;
    int32_t m_JumpTimer = 0;
    int32_t m_JumpPhase = 0;
    int32_t m_JumpCharge = 0;
    uint8_t m_JumpForward = 1;
    // "/JUMP2": the one jump in the air since the Grib left the ground is taken.
    bool m_AirJumped = false;
    int32_t m_SlideTimer = 0;
    float m_SlideSpin = 0.0f, m_SlideSpinTarget = 0.0f;
    float m_TurnRate = 0.0f;
    uint8_t m_AimMouseMoved = 0;
    int32_t m_StuckCounter = 0;
    bool m_bHadInput = false;
    XVector3 m_SpawnPosition = {0, 0, 0};

    ActiveObjectHandle m_ActiveRegistration;
    ActiveObjectHandle m_MovingRegistration;
    ActiveObjectHandle m_DyingRegistration;
    ActiveObjectHandle m_DamageRegistration;
    ActiveObjectHandle m_BurningRegistration;

    static constexpr int kInterestCount = 12;
    MessageInterestHolder m_Interests[kInterestCount];

    uint8_t m_DamagedThisTurn = 0;
    uint8_t m_AbductionDamage = 1;
    int32_t m_DeathTimer = 0;
    int32_t m_ZapTimer = -1;
    XVector3 m_ZapDestination = {0, 0, 0};
    uint8_t m_ZapPending = 0;

    uint8_t m_ComputerControlled = 0;
    uint8_t m_CommandActive = 0;
    int32_t m_CommandKind = 0;
    XVector3 m_CommandTarget = {0, 0, 0};
    int32_t m_CommandGrib = -1;
    float m_CommandFactor = 0.0f;
    uint32_t m_CommandStart = 0;
    XVector3 m_CommandStartPosition = {0, 0, 0};
    BallisticState m_CommandPlan;

    std::vector<GribAnimEvent> m_AnimEvents;
    XString m_RequestedClip;
    GribPresentation* m_Graphic = nullptr;
    ZefPtr<BaseTask> m_GraphicTask; // keeps m_Graphic alive while the logic may call it
};
