/*
 * Runs the ninja rope as a small state machine: ready, hook flying, swinging from land, holding an
 * object, ended. HandleMessage turns fire presses, swing and length inputs, land changes and turn
 * ends into state changes, while Update advances the state in steps of 20. A fire press launches
 * the hook, whose flight ends in a catch, a land hit, a retraction or the length limit. On land
 * the grib's position, velocity and orientation pass through ConstrainBody into m_Swing, which
 * does the pendulum maths and is also read when letting go. Letting go must come before Retract,
 * because Retract resets the state and clears the rope that the release velocity is worked out
 * from.
 */
#include "code/brantle/weapons/NinjaRopeUtilityLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "code/brantle/weapons/NinjaRopeLand.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/RopeCatchable.h"
#include "code/brantle/weapons/WeaponGeometry.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(NinjaRopeUtilityLogicEntity, LogicEntity)

namespace {

// The rope initialised last, as returned by Current. Initialise sets it; CleanUp and the
// destructor clear it only when it still points at themselves, so an old rope going away does not
// unregister a newer one.
NinjaRopeUtilityLogicEntity* gCurrentRope = nullptr;

MessageNameHandle gCreateNinjaCursor("Weapon.CreateNinjaCursor", MessageNameHandle::kStatic);
MessageNameHandle gAimedLogicStart("Weapon.AimedLogicStart", MessageNameHandle::kStatic);
MessageNameHandle gAimedLogicEnd("Weapon.AimedLogicEnd", MessageNameHandle::kStatic);
MessageNameHandle gRopeFired("NinjaRope.Fired", MessageNameHandle::kStatic);
MessageNameHandle gRopeRetracted("NinjaRope.Retracted", MessageNameHandle::kStatic);
MessageNameHandle gRopeFireSfx("NinjaRope.Fire.Sfx", MessageNameHandle::kStatic);
MessageNameHandle gRopeImpactSfx("NinjaRope.Impact.Sfx", MessageNameHandle::kStatic);
MessageNameHandle gRopeEndSwing("NinjaRope.EndSwing", MessageNameHandle::kStatic);
MessageNameHandle gRopeKill("NinjaRope.Kill", MessageNameHandle::kStatic);
MessageNameHandle gAimerHide("3dAimer.Hide", MessageNameHandle::kStatic);
MessageNameHandle gAimerDisplay("3dAimer.Display", MessageNameHandle::kStatic);
MessageNameHandle gCrateText("CommentaryPanel.CrateText", MessageNameHandle::kStatic);

// In the order of the Interest enumeration.
const char* const kInterestNames[] = {"Input.FireUtilPressed",
                                      "Input.FireUtilReleased",
                                      "Land.NewShape",
                                      "NinjaRope.Kill",
                                      "GameLogic.Turn.Ended",
                                      "GameLogic.EndTurn",
                                      "NinjaRope.Lengthen.On",
                                      "NinjaRope.Lengthen.Off",
                                      "NinjaRope.Shorten.On",
                                      "NinjaRope.Shorten.Off",
                                      "NinjaRope.SwingForward.On",
                                      "NinjaRope.SwingBackward.On",
                                      "NinjaRope.SwingForward.Off",
                                      "NinjaRope.SwingBackward.Off",
                                      "Rope.SwingX",
                                      "Rope.SwingY"};

// In the order of the Tuning enumeration.
const char* const kTuningNames[] = {"Gravity",
                                    "Low.Gravity.Multiplier",
                                    "Ninja.GravityMultiplier",
                                    "Ninja.MaxLength",
                                    "Ninja.MinLength",
                                    "Ninja.MinBendDistFromGrib",
                                    "Ninja.NumRaycastRefinements",
                                    "Ninja.RotationDamping",
                                    "Ninja.LengthenShortenRate",
                                    "Ninja.SwingAmount",
                                    "Ninja.GribMass",
                                    "Ninja.DetachVelocityMulti"};

// The camera kind that LeaveRoping treats as first person when it picks which input groups to give
// back.
constexpr int32_t kHeadCameraKind = 1;

// Rounding can take the dot product of two unit vectors slightly past 1, such as 1.0000001, where
// the arc cosine has no value. A NaN fails both comparisons and passes through unchanged.
float Clamp1(float value)
{
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

// The unit vector on the ground plane for a heading: 0 gives +z and a quarter turn gives +x.
XVector3 Facing(float heading)
{
    float s = 0.0f, c = 0.0f;
    ZefDetSinCos(heading, s, c);
    return XVector3{s, 0.0f, c};
}

void PostGroup(MessageNameHandle& name, const char* group)
{
    PostWeaponPointer(name, group);
}

void PostVector(MessageNameHandle& name, const XVector3& vector)
{
    ZNBroadcastMessage<VectorMessage>(name, vector);
}

// False as well when there is no task manager, so a held object counts as gone then.
bool TaskExists(TaskId id)
{
    const TaskManager* tasks = ZefGetTaskManager();
    return id != kNoTask && tasks != nullptr && tasks->GetTask(id) != nullptr;
}

} // namespace

// Replaces only the first "%d", so "%d left" with 3 becomes "3 left". The pattern comes from data,
// so it is edited as text and not used as a printf format; a null pattern gives an empty string
// and one without "%d" comes back as it is.
std::string FormatRopeShotsText(const char* pattern, int32_t count)
{
    std::string text = pattern != nullptr ? pattern : "";
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    return text;
}

// The launch pitch for a shot fired in mid-air, tilted from a quarter turn by up to an eighth of a
// turn according to the horizontal speed. Moving along the heading lowers it and moving against
// the heading raises it: speed 0.1 forwards gives 1.571 - 0.5 x 0.785 = 1.178, and the same speed
// backwards gives 1.963.
float RopeLaunchPitch(const XVector3& velocity, float heading)
{
    const XVector3 h{velocity.x, 0.0f, velocity.z};
    // With no horizontal movement there is no direction to normalise or compare with the heading,
    // so the pitch stays at the quarter turn.
    if (velocity.x * velocity.x + velocity.z * velocity.z == 0.0f)
        return kHalfPi;
    const float length = std::sqrt(h.LengthSquared());
    // Speeds above 0.2 count as 0.2, which keeps the result between 0.785 and 2.356.
    float s = length < 0.2f ? length : 0.2f;
    const float a = ZefDetAcos(Clamp1(XVector3::Dot(WeaponUnit(Facing(heading)), WeaponUnit(h))));
    if (a < kHalfPi)
        s = -s;
    return kHalfPi + (s / 0.2f) * 0.7853982f;
}

// Covers a rope destroyed without a clean-up message, so that Current does not return a dangling
// pointer.
NinjaRopeUtilityLogicEntity::~NinjaRopeUtilityLogicEntity()
{
    if (gCurrentRope == this)
        gCurrentRope = nullptr;
}

// Null before the first Initialise and after the current rope has been cleaned up.
NinjaRopeUtilityLogicEntity* NinjaRopeUtilityLogicEntity::Current()
{
    return gCurrentRope;
}

// Builds the tuning anew at each call, so a changed data value takes effect on the next tick. A
// value that is missing or not finite is replaced by its fallback, which keeps NaN out of the
// swing.
NinjaRopeTuning NinjaRopeUtilityLogicEntity::ReadTuning() const
{
    auto value = [this](Tuning which, float fallback) {
        const float v = m_Tuning[which] ? m_Tuning[which]->GetFloat() : fallback;
        return std::isfinite(v) ? v : fallback;
    };
    NinjaRopeTuning tuning;
    // The three factors multiply: -0.0005 with a low gravity multiplier of 0.5 and a ninja
    // multiplier of 1 gives -0.00025. A missing multiplier counts as 1.
    tuning.Gravity = value(kGravity, -0.0005f) * (value(kLowGravity, 1.0f) * value(kGravityMultiplier, 1.0f));
    tuning.MaxLength = value(kMaxLength, tuning.MaxLength);
    tuning.MinLength = value(kMinLength, tuning.MinLength);
    tuning.MinBendDistFromGrib = value(kMinBendDist, tuning.MinBendDistFromGrib);
    // An integer needs no finite test; NinjaRopeSwing::kMaxRefinements is the bound meant for an
    // oversized value.
    tuning.NumRaycastRefinements =
        m_Tuning[kRefinements] ? m_Tuning[kRefinements]->GetInt() : tuning.NumRaycastRefinements;
    tuning.RotationDamping = value(kRotationDamping, tuning.RotationDamping);
    tuning.LengthenShortenRate = value(kLengthenShortenRate, tuning.LengthenShortenRate);
    tuning.SwingAmount = value(kSwingAmount, tuning.SwingAmount);
    tuning.GribMass = value(kGribMass, tuning.GribMass);
    tuning.DetachVelocityMulti = value(kDetachMulti, tuning.DetachVelocityMulti);
    return tuning;
}

// The base class goes first on initialise, so nothing is set up when it fails, and last on
// clean-up, so the rope releases its own things while the entity is still whole.
ZefResult NinjaRopeUtilityLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return LogicEntity::HandleMessage(message);
    }
    // Finds the first interest that matches the message. When none does, which ends at
    // kInterestCount and the switch passes the message to the base class.
    int which = 0;
    while (which < kInterestCount && !ZNIsInterestMessage(message, m_Interests[which]))
        ++which;
    // Swing and length inputs count only while something hangs on the rope. In other states they
    // are still consumed, so a key pressed before the hook lands has no effect until it is pressed
    // again.
    const bool onRope = m_State == kRopeSwinging || m_State == kRopeHolding;
    switch (which) {
    case kOnFirePressed:
        FireAction();
        return S_OK;
    case kOnFireReleased:
        m_bFireLatch = false;
        return S_OK;
    case kOnNewShape:
        // The land has changed shape: ask whether the voxel the hook sits in is still there. This
        // matters only while swinging, since a held object does not hang on land.
        if (LandscapeLogicEntity* landscape = GetLandscape(); landscape != nullptr && m_State == kRopeSwinging) {
            LandCheckVoxelMessage check{VoxelId(m_HeldVoxel), LandFrameIndex(m_HeldFrame)};
            // The answer comes back through a shared block, so the result of an earlier question
            // has to be wiped first.
            GetLandCheckVoxelBlock().Result = 0;
            (void)ZefSendTaskMessage(&check, landscape->GetTaskId(), false); // no answer reads as gone
            // The anchor is gone, so the rope lets go by the same path as a fire press.
            if (GetLandCheckVoxelBlock().Result == 0) {
                FireAction();
                m_HeldFrame = 0;
                m_HeldVoxel = 0;
            }
        }
        return LogicEntity::HandleMessage(message);
    case kOnKill:
    case kOnTurnEnded:
    case kOnEndTurn:
        Kill();
        return S_OK;
    case kOnLengthenOn:
    case kOnLengthenOff:
        if (onRope)
            m_Swing.m_bLengthen = which == kOnLengthenOn;
        return S_OK;
    case kOnShortenOn:
    case kOnShortenOff:
        if (onRope)
            m_Swing.m_bShorten = which == kOnShortenOn;
        return S_OK;
    case kOnSwingForwardOn:
    case kOnSwingBackwardOn:
    case kOnSwingForwardOff:
    case kOnSwingBackwardOff:
        // Forward gives 1, backward -1, and the release of either button gives 0, even if the
        // other is still held down.
        if (onRope)
            m_ButtonSwingInput = which == kOnSwingForwardOn ? 1.0f : (which == kOnSwingBackwardOn ? -1.0f : 0.0f);
        return S_OK;
    case kOnSwingX:
    case kOnSwingY:
        if (const auto* value = ZefMessageAs<FloatMessage>(message); value != nullptr && onRope) {
            // A stick value that is not finite is taken as centred. SwingY goes into z, so that
            // the stick is a vector StickDirection can turn from camera space into the world.
            const float v = std::isfinite(value->GetValue()) ? value->GetValue() : 0.0f;
            (which == kOnSwingX ? m_StickInput.x : m_StickInput.z) = v;
        }
        return S_OK;
    default:
        return LogicEntity::HandleMessage(message);
    }
}

// Brings the entity to kRopeReady: registers the interests, binds the tuning values, reads the
// shot count and creates the hook's collision sphere. CleanUp undoes these.
void NinjaRopeUtilityLogicEntity::Initialise()
{
    // The name tables are indexed by the enumerations, so a new entry must be added to both; a
    // differing count stops the build here.
    static_assert(sizeof(kInterestNames) / sizeof(kInterestNames[0]) == kInterestCount);
    static_assert(sizeof(kTuningNames) / sizeof(kTuningNames[0]) == kTuningCount);
    gCurrentRope = this;
    m_Hull.InitGribHull();
    m_bHull = true;
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kInterestNames[i], &m_Interests[i]); // logged; that key then does nothing
    WriteAimLimits(-0.5235988f, kRightAngle);
    PostWeaponInt(gCreateNinjaCursor, int32_t(GetTaskId()));
    PostWeaponMessage(WeaponMsg::ResetAimingCursor);
    PostWeaponInt(WeaponMsg::LogicEntityCreated, int32_t(GetTaskId()));
    for (int i = 0; i < kTuningCount; ++i)
        if (ZefFailed(ZNGetDataResource(kTuningNames[i], &m_Tuning[i])))
            m_Tuning[i].Reset(); // the built-in value stands in
    // The slot is remembered, so the rope goes on moving the grib that was active at the start.
    m_GribSlot = GetActiveGribSlot();
    int32_t shots = -1;
    (void)ZNGetDataInt("Ninja.NumShots", &shots); // no value: unlimited
    // Every negative count becomes exactly -1, because the firing and counting code compares with
    // -1 for unlimited: -5 turns into -1, while 0 stays 0 and no shot can be fired.
    m_ShotsRemaining = shots < 0 ? -1 : shots;
    m_Sphere.CreateAt(XVector3{0.0f, 0.0f, 0.0f}, kSphereRadius, 0, kMaskRest);
    m_Sphere.SetOwner(GetTaskId());
    PostWeaponMessage(gAimedLogicStart);
    m_State = kRopeReady;
    m_HeldObject = kNoTask;
}

// Can run in any state, so each part is undone only if it was taken: the input groups when not
// ready, the camera when m_bCameraTaken is set, and the grib's animation and physics override when
// still swinging.
void NinjaRopeUtilityLogicEntity::CleanUp()
{
    ZN_NET_LOG("NinjaRopeUtilityLogicEntity::Cleanup");
    m_bHull = false;
    if (m_State != kRopeReady)
        LeaveRoping();
    if (m_bCameraTaken)
        GetWeaponWorld().SetCamera("Default");
    if (m_State == kRopeSwinging) {
        WeaponWorld& world = GetWeaponWorld();
        world.SetActiveGribAnimation("SwingNinjarope", 0.0f, 0.0f);
        world.SetActiveGribAnimation("LRNinjarope", 0.0f, 0.0f);
        world.SetActiveGribOrientationX(0.0f);
        SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideOff);
    }
    m_Sphere.SetCategory(0);
    m_Sphere.Release();
    PostWeaponMessage(gAimedLogicEnd);
    // The inventory pays once per use of the utility, however many times the hook caught, and
    // nothing if it never did. Clearing the flag keeps a second clean-up from charging again.
    if (m_bShotUsed)
        PostWeaponInt(WeaponMsg::DecrementInventoryId, kInventoryId);
    m_bShotUsed = false;
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
    for (ZefPtr<XDataResource>& value : m_Tuning)
        value.Reset();
    if (gCurrentRope == this)
        gCurrentRope = nullptr;
}

// Each path returns 20, the same step that the hook flight and the swing rate are worked out for.
// When the game is over nothing moves.
int32_t NinjaRopeUtilityLogicEntity::Update(uint32_t)
{
    if (IsWeaponGameOver())
        return 20;
    switch (m_State) {
    case kRopeReady:
        // After letting go the rope camera stays while the grib is flying, which lets another shot
        // be fired in mid-air. The default camera returns once the grib is no longer ballistic or
        // its record is missing.
        if (m_bCameraTaken) {
            const GribDataContainer* grib = ReadActiveGribRecord();
            if (grib == nullptr || grib->GetPhysicsState() != kGPS_Ballistic) {
                GetWeaponWorld().SetCamera("Default");
                m_bCameraTaken = false;
            }
        }
        break;
    case kRopeHookFlying:
        HookFlightStep();
        break;
    case kRopeSwinging:
        SwingGrib();
        break;
    case kRopeHolding:
        HeldObjectCheck();
        break;
    default:
        break;
    }
    return 20;
}

XVector3 NinjaRopeUtilityLogicEntity::GribPosition() const
{
    const GribDataContainer* grib = m_GribSlot >= 0 ? ZNGetGribData(m_GribSlot) : nullptr;
    return grib != nullptr ? grib->GetPosition() : XVector3{0.0f, 0.0f, 0.0f};
}

// What a fire press does depends on the state: launch, pull back a flying hook, or let go. The
// latch allows one action per press and is opened by the release message.
void NinjaRopeUtilityLogicEntity::FireAction()
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    // A refused press leaves the latch as it was, so it does not block the next one.
    if (m_bFireLatch || (grib != nullptr && (grib->GetPhysicsOverride() & 0x40u) != 0))
        return;
    m_bFireLatch = true;
    switch (m_State) {
    case kRopeReady:
        // At 0 shots the press does nothing but close the latch. The count goes down when the hook
        // hits land, not here, so a hook that misses costs no shot.
        if (m_ShotsRemaining > 0 || m_ShotsRemaining == -1) {
            PostWeaponMessage(WeaponMsg::Wield);
            m_State = kRopeHookFlying;
            FireHook();
            EnterRoping();
            PostVector(gRopeFireSfx, GribPosition());
            PostWeaponMessage(gRopeFired);
            PostWeaponMessage(gAimerHide);
            m_StickInput = XVector3{0.0f, 0.0f, 0.0f};
        }
        break;
    case kRopeHookFlying:
    case kRopeEnded:
        Retract();
        break;
    // LetGo needs the old state and the rope's points, and Retract wipes both, so the order is
    // fixed.
    case kRopeSwinging:
    case kRopeHolding:
        LetGo();
        PostGroup(WeaponMsg::DisableGroup, "Fire");
        PostGroup(WeaponMsg::EnableGroup, "UtilityFire");
        Retract();
        break;
    }
}

// Places the hook at the grib's eye level and sets its velocity from the aim. The rope starts with
// one point of length 0; the real length is set when the hook lands or catches.
void NinjaRopeUtilityLogicEntity::FireHook()
{
    const GribDataContainer* grib = m_GribSlot >= 0 ? ZNGetGribData(m_GribSlot) : nullptr;
    const XVector3 position = grib != nullptr ? grib->GetPosition() : XVector3{0.0f, 0.0f, 0.0f};
    const float heading = grib != nullptr ? grib->GetOrientation().y : 0.0f;
    float pitch = grib != nullptr ? grib->GetWeaponAngle() : 0.0f;
    // m_bCameraTaken in this state means the grib is still in the air from an earlier swing, so
    // the pitch follows its movement and not the weapon's angle.
    if (m_bCameraTaken && grib != nullptr)
        pitch = RopeLaunchPitch(grib->GetVelocity(), heading);
    m_BodyOrientation = XVector3{-pitch, heading, 0.0f};
    m_HookVelocity = WeaponAimDirection(-pitch, heading, 0.0f);
    m_LastBodyPosition = position;
    const XVector3 hook = position + XVector3{0.0f, WeaponDataFloat("Grib.EyeLevelOffset", 0.0f), 0.0f};
    m_Swing.Start(hook, 0.0f, 0.0f, 0.0f);
}

// One step of flight: first the test for an object at the hook's present position, then a sweep
// along the next 20 against land. A hit turns the hook into the rope's anchor; a miss moves it on.
void NinjaRopeUtilityLogicEntity::HookFlightStep()
{
    m_HeldObject = kNoTask;
    if (m_Swing.GetPoints().empty()) {
        Retract();
        return;
    }
    // When Catch returns true it has dealt with the hook and may have cleared the points, so
    // front() below must not be reached.
    if (Catch())
        return;

    const XVector3 hook = m_Swing.GetPoints().front().Position;
    // The sweep covers exactly the distance that the miss branch then moves the hook, so no
    // stretch of the path goes untested.
    TrajectorySweep(hook, m_HookVelocity, XVector3{0.0f, 0.0f, 0.0f}, 20, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(20)) {
        const XVector3 moved = hook + m_HookVelocity * 20.0f;
        m_Swing.EditPoints().front().Position = moved;
        const float maxLength = ReadTuning().MaxLength;
        // Compares squares to save a root: with a maximum of 400 the hook turns back beyond
        // 160000.
        if ((moved - GribPosition()).LengthSquared() > maxLength * maxLength) {
            // Opening the latch lets this act as a fire press while the button is still down; in
            // this state that retracts the hook. It is opened again afterwards so that the
            // player's next press is not swallowed.
            m_bFireLatch = false;
            FireAction();
            m_bFireLatch = false;
            LeaveRoping();
        }
        return;
    }
    const XVector3 hit = query.HitPoint;
    // Kept for the land change message, which asks whether this voxel still exists.
    m_HeldFrame = query.HitFrame;
    m_HeldVoxel = query.HitVoxel;
    RopePoint& first = m_Swing.EditPoints().front();
    first.Position = hit;
    first.Length = std::sqrt((hit - GribPosition()).LengthSquared());
    first.Side = XVector3{0.0f, 0.0f, 0.0f};
    m_State = kRopeSwinging;
    SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideOn);
    // -1 means unlimited and must not be counted down, or it would stop comparing equal to -1.
    if (m_ShotsRemaining != -1) {
        --m_ShotsRemaining;
        ShowShotsText();
        ZefPtr<XDataResource> resource;
        if (BindWeaponProperties("kUtilityNinjaRope", &resource))
            if (const BaseWeaponContainer* properties = GetWeaponProperties<BaseWeaponContainer>(resource))
                GetWeaponWorld().StartRumble(properties->GetRumbleLight(), properties->GetRumbleHeavy(), hit);
    }
    StartSwing();
}

void NinjaRopeUtilityLogicEntity::ShowShotsText()
{
    const char* text = nullptr;
    std::string formatted;
    // The last shot has a text of its own with no number in it. A missing text gives an empty
    // comment in both cases.
    if (m_ShotsRemaining == 1) {
        if (ZefFailed(ZNGetDataString("FETXT.NinjaLastShot", &text)))
            text = nullptr;
        formatted = text != nullptr ? text : "";
    } else {
        if (ZefFailed(ZNGetDataString("RopeShotsRemaining", &text)))
            text = nullptr;
        formatted = FormatRopeShotsText(text, m_ShotsRemaining);
    }
    (void)ZNSetDataString("CommentaryPanel.Comment", formatted.c_str()); // no panel value: nothing shown
    PostWeaponMessage(gCrateText);
}

// Turns the grib's flight into a swing: the angle comes from where it is relative to the hook, the
// angular velocity from how it was moving.
void NinjaRopeUtilityLogicEntity::StartSwing()
{
    const GribDataContainer* grib = m_GribSlot >= 0 ? ZNGetGribData(m_GribSlot) : nullptr;
    const XVector3 position = grib != nullptr ? grib->GetPosition() : XVector3{0.0f, 0.0f, 0.0f};
    const XVector3 velocity = grib != nullptr ? grib->GetVelocity() : XVector3{0.0f, 0.0f, 0.0f};
    const float heading = grib != nullptr ? grib->GetOrientation().y : 0.0f;
    const XVector3 hook = m_Swing.GetPoints().front().Position;
    XVector3 d = position - hook;
    // A grib exactly at the hook gives no direction, so the eye level offset is used to get one.
    if (d.LengthSquared() == 0.0f)
        d = position + XVector3{0.0f, WeaponDataFloat("Grib.EyeLevelOffset", 0.0f), 0.0f} - hook;
    // The angle from straight below the hook: a body 30 lower and 40 to the side has a unit y of
    // -0.6, and acos(0.6) is 0.927.
    float theta = ZefDetAcos(Clamp1(-WeaponUnit(d).y));
    // The arc cosine carries no sign. After a mid-air shot the side is taken from the movement: a
    // pitch above a quarter turn means the grib was not moving forwards, and the angle becomes
    // negative.
    if (m_bCameraTaken && RopeLaunchPitch(velocity, heading) > kHalfPi)
        theta = -theta;
    m_Swing.SetSwingAngle(theta);
    m_Swing.SetAngularVelocity(InitialSwingRate(velocity, heading));
    PostVector(gRopeImpactSfx, hook);
    {
        // Written back unchanged so that the record's change hooks run.
        WeaponGribEdit edit(m_GribSlot);
        if (GribDataContainer* g = edit.Get())
            g->SetPosition(position);
    }
    // A shot fired during an earlier swing's flight already has the camera and has marked the
    // utility as used, so this runs for the first catch only.
    if (!m_bCameraTaken) {
        GetWeaponWorld().SetCamera("Ninja");
        EnterRoping();
        m_bCameraTaken = true;
        m_bShotUsed = true;
    }
}

// The angle, seen from the hook, that the grib would cover in one step of 20 at its present
// velocity. With the grib 100 below the hook, heading 0 and velocity 0.5 along z, it moves 10,
// which gives atan(0.1) = 0.0997, returned as -0.0997 because the movement is forwards.
float NinjaRopeUtilityLogicEntity::InitialSwingRate(const XVector3& velocity, float heading) const
{
    if (velocity.LengthSquared() == 0.0f || m_Swing.GetPoints().empty())
        return 0.0f;
    const XVector3 a = m_Swing.GetPoints().front().Position;
    const XVector3 g = GribPosition();
    const XVector3 from = g - a;
    const XVector3 to = g + velocity * 20.0f - a;
    // A zero vector has no direction and equal ones give no angle, so the swing starts at rest.
    if (from == to || from.LengthSquared() == 0.0f || to.LengthSquared() == 0.0f)
        return 0.0f;
    const float theta = ZefDetAcos(Clamp1(XVector3::Dot(WeaponUnit(from), WeaponUnit(to))));
    // A purely vertical movement has no forward or backward side to take a sign from.
    if (velocity.x == 0.0f && velocity.z == 0.0f)
        return theta;
    const float phi =
        ZefDetAcos(Clamp1(XVector3::Dot(WeaponUnit(XVector3{velocity.x, 0.0f, velocity.z}), Facing(heading))));
    return phi <= kHalfPi ? -theta : theta;
}

// True means the flight is over, either because an object is held or because the shot was given
// up; false lets the hook fly on to the land test.
bool NinjaRopeUtilityLogicEntity::Catch()
{
    // The hook's own test: the first object its sphere overlaps (Gribs are not in the mask).
    m_Sphere.SetQueryMask(kMaskHook);
    m_Sphere.SetPosition(m_Swing.GetPoints().front().Position);
    m_Sphere.BeginOverlapQuery();
    const uint16_t object = CollisionObjectHandle::NextQueryResult();
    CollisionObjectHandle::EndQuery();
    // The mask goes back to rest before any return, so the sphere looks for objects only during
    // this query.
    m_Sphere.SetQueryMask(kMaskRest);
    if (object == kNoCollisionObject)
        return false;
    m_HeldObject = CollisionManagerService::GetObject(object).Owner;

    const GribDataContainer* grib = ReadActiveGribRecord();
    // Only a grib in the ambulatory state can hold an object. In other states the shot ends here,
    // and the result is still true because the points have been cleared and the caller must not
    // read them.
    if (grib == nullptr || grib->GetPhysicsState() != kGPS_Ambulatory) {
        m_State = kRopeReady;
        PostWeaponMessage(gRopeRetracted);
        PostWeaponMessage(gAimerDisplay);
        ClearInputs();
        LeaveRoping();
        m_Swing.Clear();
        m_HeldObject = kNoTask;
        return true;
    }
    const TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr && m_HeldObject != kNoTask ? tasks->GetTask(m_HeldObject) : nullptr;
    const XVector3 hook = m_Swing.GetPoints().front().Position;
    const XVector3 g = grib->GetPosition();
    // The heading from the hook back towards the grib: atan2 gives the way to the hook and half a
    // turn reverses it. A hook straight ahead on +z gives 0 + pi. The result lies between 0 and 2
    // pi.
    const float alpha = ZefDetAtan2(hook.x - g.x, hook.z - g.z) + kPi;
    uint32_t alphaBits = 0;
    // AttachToRope takes the angle as raw 32 bits, so the float's bits are copied, not converted
    // to a whole number.
    std::memcpy(&alphaBits, &alpha, sizeof(alphaBits));
    float radius = kSphereRadius;
    if (auto* payload = dynamic_cast<PayloadLogicEntity*>(task)) {
        if (payload->GetVelocity(WeaponNow()).LengthSquared() != 0.0f) {
            m_HeldObject = kNoTask; // a moving payload is not caught
            return false;
        }
        payload->AttachToRope(GetTaskId(), alphaBits);
    } else if (auto* object = dynamic_cast<RopeCatchable*>(task)) {
        object->AttachToRope(GetTaskId(), alphaBits);
        radius = object->GetRopeCatchRadius();
    } else {
        m_HeldObject = kNoTask; // nothing else hangs on a rope
        return false;
    }
    // The roles swap here: the grib becomes the fixed point and the object is the body that swings
    // from it, so the position changes from the hook to the grib.
    RopePoint& first = m_Swing.EditPoints().front();
    first.Length = std::sqrt((hook - g).LengthSquared());
    first.Position = g;
    first.Side = XVector3{0.0f, 0.0f, 0.0f};
    // Measured from the grib to the object, so an object straight below is at 0 and one straight
    // above at pi.
    m_Swing.SetSwingAngle(ZefDetAcos(Clamp1(-WeaponUnit(hook - g).y)));
    m_Swing.SetAngularVelocity(0.0f);
    GetWeaponWorld().SetCamera("Ninja");
    EnterRoping();
    // The sphere stands for the swinging body in the collision tests of ConstrainBody, so it takes
    // the object's size.
    m_Sphere.SetRadius(radius);
    m_Sphere.SetQueryMask(kMaskHolding);
    m_bCameraTaken = true;
    m_bShotUsed = true;
    m_State = kRopeHolding;
    return true;
}

// Reduces the stick to 1 (along the heading), -1 (against it) or 0. The stick is turned from
// camera space into the world and flattened, so pushing it means the same direction on screen
// wherever the camera stands. Without a camera or an invertible view matrix the answer is 0.
float NinjaRopeUtilityLogicEntity::StickDirection(float heading) const
{
    if (m_StickInput.LengthSquared() == 0.0f)
        return 0.0f;
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    ZNLogicalCameraState camera;
    if (cameras == nullptr || !cameras->GetCurrentCameraState(&camera))
        return 0.0f;
    XMatrix4 inverse;
    if (ZefFailed(inverse.Inverse(camera.ViewMatrix)))
        return 0.0f;
    XVector3 w;
    w.TransformNormal4(m_StickInput, inverse);
    w.y = 0.0f;
    w.Normalise();
    const float c = ZefDetAcos(Clamp1(XVector3::Dot(Facing(heading), w)));
    // The limits are 81 and 99 degrees: 60 degrees off the heading gives 1, 120 gives -1, and the
    // band round 90 gives 0, so a sideways push does not flicker between the two.
    float direction = c < 1.4137168f ? 1.0f : (c > 1.727876f ? -1.0f : 0.0f);
    // A negative entry here means the camera is upside down, so the direction is turned round.
    if (camera.ViewMatrix.At(1, 1) < 0.0f)
        direction = -direction;
    return direction;
}

// A held button wins over the stick; the two are not added, so the input stays within -1 to 1.
float NinjaRopeUtilityLogicEntity::TakeSwingInput()
{
    float input = StickDirection(m_BodyOrientation.y);
    if (m_ButtonSwingInput != 0.0f)
        input = m_ButtonSwingInput;
    return input;
}

// The same step for callers that keep the three angles as raw 32-bit words. The bits are copied
// both ways with memcpy, since reading them through a float pointer would break the aliasing
// rules.
void NinjaRopeUtilityLogicEntity::ConstrainBody(XVector3* position, XVector3* velocity, uint32_t state[3])
{
    float angles[3];
    std::memcpy(angles, state, sizeof(angles));
    XVector3 orientation{angles[0], angles[1], angles[2]};
    ConstrainBody(*position, *velocity, orientation);
    angles[0] = orientation.x;
    angles[1] = orientation.y;
    angles[2] = orientation.z;
    std::memcpy(state, angles, sizeof(angles));
}

// One tick for whichever body hangs on the rope. Update calls it through SwingGrib only while
// swinging; while an object is held, the rope moves only when it is called from elsewhere.
void NinjaRopeUtilityLogicEntity::ConstrainBody(XVector3& position, XVector3& velocity, XVector3& orientation)
{
    const NinjaRopeTuning tuning = ReadTuning();
    NinjaRopeLand land(m_Sphere, m_Hull);
    m_SwingInput = TakeSwingInput();
    m_Swing.ConstrainBody(position, velocity, orientation, m_SwingInput, tuning, land);
    if (m_State == kRopeSwinging) {
        // Moves the animation halfway to the input, by at most 0.1 a tick: from 0 towards 1 the
        // first step is 0.1, not 0.5, and from 0.9 it is 0.05. This affects the picture only; the
        // physics has used the raw input.
        const float step = (m_SwingInput - m_SmoothedSwingInput) * 0.5f;
        m_SmoothedSwingInput += step > 0.1f ? 0.1f : (step < -0.1f ? -0.1f : step);
        WeaponWorld& world = GetWeaponWorld();
        world.SetActiveGribOrientationX(m_Swing.GetSwingAngle() - kHalfPi);
        world.SetActiveGribAnimation("SwingNinjarope", 0.0f, 1.0f);
        // The smoothed input lies between -1 and 1, so the animation runs from 0 to 2 with 1 as
        // the middle.
        world.SetActiveGribAnimation("LRNinjarope", m_SmoothedSwingInput + 1.0f, 1.0f);
    }
    m_SwingInput = 0.0f;
    // LetGo starts from this position and orientation, so they must be the values after the step.
    m_LastBodyPosition = position;
    m_BodyOrientation = orientation;
}

// Works on copies and writes all three back after the step, within one edit of the record.
void NinjaRopeUtilityLogicEntity::SwingGrib()
{
    WeaponGribEdit edit(m_GribSlot);
    GribDataContainer* grib = edit.Get();
    if (grib == nullptr)
        return;
    XVector3 position = grib->GetPosition();
    XVector3 velocity = grib->GetVelocity();
    XVector3 orientation = grib->GetOrientation();
    ConstrainBody(position, velocity, orientation);
    grib->SetPosition(position);
    grib->SetVelocity(velocity);
    grib->SetOrientation(orientation);
}

// Ends the hold when the object's task no longer exists, for example after it has been destroyed.
// There is nothing left to release, so LetGo is not called.
void NinjaRopeUtilityLogicEntity::HeldObjectCheck()
{
    if (m_HeldObject == kNoTask || TaskExists(m_HeldObject))
        return;
    m_State = kRopeReady;
    m_Sphere.SetQueryMask(kMaskRest);
    // With no shots left the utility is finished. The kill message has the name of the kOnKill
    // interest, which HandleMessage answers with Kill.
    if (m_ShotsRemaining == 0)
        PostWeaponMessage(gRopeKill);
    ClearInputs();
    LeaveRoping();
    m_Swing.Clear();
    m_HeldObject = kNoTask;
}

// Finds the release velocity by running one more swing step without input and measuring how far
// the body would go. The body is not moved, but the swing's angle does advance, so the rope should
// not go on swinging after this.
void NinjaRopeUtilityLogicEntity::LetGo()
{
    const NinjaRopeTuning tuning = ReadTuning();
    XVector3 orientation = m_BodyOrientation;
    const XVector3 next = m_Swing.SwingStep(m_LastBodyPosition, orientation, 0.0f, tuning);
    // The factor 0.05 is 1/20 and turns the distance of one step into a velocity: 4 units become
    // 0.2 before the detach multiplier.
    m_DetachVelocity = (next - m_LastBodyPosition) * 0.05f * tuning.DetachVelocityMulti;
    if (m_State == kRopeSwinging) {
        {
            WeaponGribEdit edit(m_GribSlot);
            if (GribDataContainer* grib = edit.Get())
                grib->SetVelocity(m_DetachVelocity);
        }
        SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideOff);
        WeaponWorld& world = GetWeaponWorld();
        world.SetActiveGribAnimation("SwingNinjarope", 0.0f, 0.0f);
        world.SetActiveGribAnimation("LRNinjarope", 0.0f, 0.0f);
        world.SetActiveGribOrientationX(0.0f);
    } else if (m_State == kRopeHolding) {
        PostVector(gRopeEndSwing, m_DetachVelocity);
    }
}

// Run whenever the rope ends, so that a key still held down does not drive the next rope. It also
// clears the detach velocity, which must have been handed on by then.
void NinjaRopeUtilityLogicEntity::ClearInputs()
{
    m_Swing.m_bLengthen = false;
    m_Swing.m_bShorten = false;
    m_ButtonSwingInput = 0.0f;
    m_SwingInput = 0.0f;
    m_StickInput = XVector3{0.0f, 0.0f, 0.0f};
    m_DetachVelocity = XVector3{0.0f, 0.0f, 0.0f};
}

// Back to ready with an empty rope. The camera is left alone on purpose of the state: Update gives
// it back once the grib has stopped flying.
void NinjaRopeUtilityLogicEntity::Retract()
{
    m_State = kRopeReady;
    m_Sphere.SetQueryMask(kMaskRest);
    PostWeaponMessage(gRopeRetracted);
    PostWeaponMessage(gAimerDisplay);
    if (m_ShotsRemaining == 0)
        PostWeaponMessage(gRopeKill);
    ClearInputs();
    LeaveRoping();
    m_Swing.Clear();
}

// Ends the utility for good. A body still on the rope is let go first, so that it keeps its
// velocity and the physics override is lifted.
void NinjaRopeUtilityLogicEntity::Kill()
{
    if (m_bCameraTaken) {
        if (m_State == kRopeSwinging || m_State == kRopeHolding) {
            LetGo();
            // With the state at ended, CleanUp does not undo the swing a second time but still
            // gives back the input groups.
            m_State = kRopeEnded;
        }
        LeaveRoping();
    }
    ZN_NET_LOG("NinjaRopeUtilityLogicEntity: MsgKillNinjaRope");
    PostWeaponMessage(WeaponMsg::UtilityDelete);
    if (LogicalWeaponManagerService* manager = LogicalWeaponManagerService::Get())
        manager->EndUtility();
}

// Takes the aiming and moving groups away before enabling roping, so the same keys do not steer
// both. LeaveRoping is the counterpart.
void NinjaRopeUtilityLogicEntity::EnterRoping()
{
    PostGroup(WeaponMsg::DisableGroup, "GribAiming");
    PostGroup(WeaponMsg::DisableGroup, "GribMoving");
    PostGroup(WeaponMsg::DisableGroup, "GribFirstPersonAiming");
    PostGroup(WeaponMsg::EnableGroup, "GribRoping");
}

// Gives back either first-person aiming or normal aiming and moving, depending on the camera in
// use now. It sets every group outright, so calling it twice, as HookFlightStep can, does no harm.
void NinjaRopeUtilityLogicEntity::LeaveRoping()
{
    PostGroup(WeaponMsg::DisableGroup, "GribRoping");
    if (GetWeaponWorld().GetCurrentCameraKind() == kHeadCameraKind) {
        PostGroup(WeaponMsg::EnableGroup, "GribFirstPersonAiming");
        PostGroup(WeaponMsg::DisableGroup, "GribAiming");
        PostGroup(WeaponMsg::DisableGroup, "GribMoving");
    } else {
        PostGroup(WeaponMsg::DisableGroup, "GribFirstPersonAiming");
        PostGroup(WeaponMsg::EnableGroup, "GribAiming");
        PostGroup(WeaponMsg::EnableGroup, "GribMoving");
    }
}

// The far end of the rope. While an object is held the first point is the grib, so the end has to
// come from the object itself. Its task is looked up at each call, so one that has vanished falls
// back to the first point, and an empty rope gives the origin.
void NinjaRopeUtilityLogicEntity::GetRopeEndPosition(XVector3* position) const
{
    const TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr && m_HeldObject != kNoTask ? tasks->GetTask(m_HeldObject) : nullptr;
    if (const auto* payload = dynamic_cast<const PayloadLogicEntity*>(task)) {
        *position = payload->GetPosition(WeaponNow());
        return;
    }
    if (const auto* object = dynamic_cast<const RopeCatchable*>(task)) {
        *position = object->GetRopeEndPosition();
        return;
    }
    *position = m_Swing.GetPoints().empty() ? XVector3{0.0f, 0.0f, 0.0f} : m_Swing.GetPoints().front().Position;
}
