#pragma once
// NinjaRopeUtilityLogicEntity: the ninja rope utility. The player aims and presses the utility
// fire key: a hook flies out along the aim at one unit per millisecond; when it strikes land the
// Grib swings below it on a rope (NinjaRopeSwing) that bends round land and unbends, which the
// player lengthens, shortens and drives; the fire key lets go, and the Grib flies off with the
// swing's velocity. A hook that meets a payload lying still, a crate or an oil drum catches it
// instead, and the object swings on the rope round the Grib. Only
// "Ninja.NumShots" strikes count in one use (-1: any number); letting go of the last one ends the
// utility. While the Grib swings it is held in the overridden physics state and the rope writes
// its position, velocity and orientation every 20 ms tick.
//
// At most one rope lives at a time; caught objects and the rope camera reach it through Current().
// Main thread only; deterministic maths only.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/weapons/NinjaRopeSwing.h"
#include "code/brantle/weapons/RopeBodyConstraint.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

enum RopeState : int32_t
{
    kRopeEnded = 0,
    kRopeReady = 1,
    kRopeHookFlying = 2,
    kRopeSwinging = 3,
    kRopeHolding = 4,
};

// The shots-left text: the first "%d" of the pattern becomes the count; nothing else of the
// pattern is interpreted (a stray "%s" stays as it stands). Without a "%d" the text is the pattern.
std::string FormatRopeShotsText(const char* pattern, int32_t count);

// The pitch a hook fired from a moving body takes: from the horizontal speed against the facing
// direction (straight up, pi / 2, when the body does not move over the ground).
float RopeLaunchPitch(const XVector3& velocity, float heading);

class NinjaRopeUtilityLogicEntity : public LogicEntity, public RopeBodyConstraint
{
    ZEF_DECLARE_CLASS(NinjaRopeUtilityLogicEntity, LogicEntity, "{9D62A1F8-05BE-4C37-A9D4-E1F6B2C830A5}")
public:
    // The inventory id the rope charges, and its override bit of the Grib's physics.
    static constexpr int32_t kInventoryId = 35;
    static constexpr int32_t kOverrideOn = 8;
    static constexpr int32_t kOverrideOff = -9;
    // The collision sphere's query masks: at rest, for the hook in flight, while an object hangs.
    static constexpr uint32_t kMaskRest = 25;
    static constexpr uint32_t kMaskHook = 30;
    static constexpr uint32_t kMaskHolding = 63;
    static constexpr float kSphereRadius = 5.0f;

    ~NinjaRopeUtilityLogicEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The live rope, or null.
    static NinjaRopeUtilityLogicEntity* Current();

    // One tick of rope physics for a body on the rope (the swinging Grib or a caught object).
    void ConstrainBody(XVector3& position, XVector3& velocity, XVector3& orientation);
    // The same for a caught object, which keeps its orientation as three words (float bits).
    void ConstrainBody(XVector3* position, XVector3* velocity, uint32_t state[3]) override;
    // Where the rope ends: the caught object's position, else the first rope point.
    void GetRopeEndPosition(XVector3* position) const;

    RopeState GetState() const { return m_State; }
    int32_t GetShotsRemaining() const { return m_ShotsRemaining; }
    const NinjaRopeSwing& GetSwing() const { return m_Swing; }
    NinjaRopeSwing& EditSwing() { return m_Swing; }
    const XVector3& GetHookVelocity() const { return m_HookVelocity; }
    const XVector3& GetDetachVelocity() const { return m_DetachVelocity; }
    TaskId GetHeldObject() const { return m_HeldObject; }
    bool IsShotUsed() const { return m_bShotUsed; }
    // The tuning of this tick, from the data values.
    NinjaRopeTuning ReadTuning() const;

private:
    void Initialise();
    void CleanUp();
    void FireAction();
    void FireHook();
    void HookFlightStep();
    // True when the flight step must end (caught, or retracted).
    bool Catch();
    void StartSwing();
    float InitialSwingRate(const XVector3& velocity, float heading) const;
    void SwingGrib();
    void HeldObjectCheck();
    void LetGo();
    void Retract();
    void Kill();
    void EnterRoping();
    void LeaveRoping();
    void ClearInputs();
    float StickDirection(float heading) const;
    float TakeSwingInput();
    void ShowShotsText();
    XVector3 GribPosition() const;

    enum Interest
    {
        kOnFirePressed,
        kOnFireReleased,
        kOnNewShape,
        kOnKill,
        kOnTurnEnded,
        kOnEndTurn,
        kOnLengthenOn,
        kOnLengthenOff,
        kOnShortenOn,
        kOnShortenOff,
        kOnSwingForwardOn,
        kOnSwingBackwardOn,
        kOnSwingForwardOff,
        kOnSwingBackwardOff,
        kOnSwingX,
        kOnSwingY,
        kInterestCount
    };
    MessageInterestHolder m_Interests[kInterestCount];
    enum Tuning
    {
        kGravity,
        kLowGravity,
        kGravityMultiplier,
        kMaxLength,
        kMinLength,
        kMinBendDist,
        kRefinements,
        kRotationDamping,
        kLengthenShortenRate,
        kSwingAmount,
        kGribMass,
        kDetachMulti,
        kTuningCount
    };
    ZefPtr<XDataResource> m_Tuning[kTuningCount];

    NinjaRopeSwing m_Swing;
    uint32_t m_HeldFrame = 0;
    uint32_t m_HeldVoxel = 0;
    RopeState m_State = kRopeReady;
    int32_t m_ShotsRemaining = -1;
    XVector3 m_HookVelocity{0.0f, 0.0f, 0.0f};
    XVector3 m_DetachVelocity{0.0f, 0.0f, 0.0f};
    XVector3 m_LastBodyPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_BodyOrientation{0.0f, 0.0f, 0.0f};
    XVector3 m_StickInput{0.0f, 0.0f, 0.0f};
    float m_SwingInput = 0.0f;
    float m_SmoothedSwingInput = 0.0f;
    float m_ButtonSwingInput = 0.0f;
    bool m_bCameraTaken = false;
    bool m_bFireLatch = false;
    bool m_bShotUsed = false;
    bool m_bHull = false;
    CollisionPointSet m_Hull;
    CollisionObjectHandle m_Sphere;
    TaskId m_HeldObject = kNoTask;
    int32_t m_GribSlot = -1;
};
