/*
 * Carries the active Grib under an open canopy, one 20 ms tick at a time. The utility key, the
 * auto-open message and Tick all open and close it through Toggle. While it is open, Tick edits
 * the Grib's record in two steps: Steer turns the heading and feeds the swing, then Descend turns
 * the swing into a velocity and a new hanging place. Steer uses the heading drift that Descend
 * left on the previous tick. Once Close has set m_bFinished, neither Update nor Toggle acts again,
 * and the task waits for a message that removes it.
 */
#include "code/brantle/weapons/ParachuteLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/grib/GribLogicHelpers.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(ParachuteLogicEntity, LogicEntity)

namespace {

// In the order of the Interest enumeration.
const char* const kParachuteLogicEntityInterestNames[] = {
    "Parachute.Kill",          "Input.FirePressed",     "Input.FireUtilPressed",  "Input.FireUtilReleased",
    "Parachute.AutoOpen",      "Input.TurnLeftPressed", "Input.TurnLeftReleased", "Input.TurnRightPressed",
    "Input.TurnRightReleased", "GameLogic.EndTurn",     "GameLogic.Turn.Ended"};

// Applied once per 20 ms tick, so a held turn covers 0.02 x 50 = 1 radian per second.
constexpr float kTurnStep = 0.02f;
constexpr float kSwingKick = 0.001f;
// For an input of length 1 the dead band is about 0.02 radians wide, one turn step, so the heading
// can settle in it instead of flipping from side to side.
constexpr float kAheadTolerance = 0.01f;

// The heading wrapped into [0, 2 pi]; a heading far out of range (or not a number) from a broken
// record is reduced at once instead of looping.
float ParachuteLogicEntityWrapHeading(float heading)
{
    if (!std::isfinite(heading))
        return 0.0f;
    // fmod keeps the sign: -30 becomes about -4.87, which the last loop lifts to about 1.42.
    if (heading > 4.0f * kTwoPi || heading < -4.0f * kTwoPi)
        heading = std::fmod(heading, kTwoPi);
    while (heading > kTwoPi)
        heading -= kTwoPi;
    while (heading < 0.0f)
        heading += kTwoPi;
    return heading;
}

// The ground direction of a heading.
XVector3 GroundDirection(float heading)
{
    float s = 0.0f, c = 0.0f;
    ZefDetSinCos(heading, s, c);
    return XVector3{s, 0.0f, c};
}

// A byte of 0 gives 0.4 and 255 gives 0.9, so a channel is never black or at full strength.
float TrailChannel(uint8_t channel)
{
    return (float(channel) / 255.0f + 0.8f) * 0.5f;
}

} // namespace

ZnColor3f ParachuteTrailColour(const Color4ub& side)
{
    return ZnColor3f{TrailChannel(side.r), TrailChannel(side.g), TrailChannel(side.b)};
}

ZefResult ParachuteLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // The reverse of the initialise order: this class lets go of its own things while the base is
    // still set up.
    if (id == kMsgCleanUp) {
        CleanUp();
        return LogicEntity::HandleMessage(message);
    }
    // The index found is also the Interest value. With no match it ends at kInterestCount, which
    // falls to the default case and the base class.
    int which = 0;
    while (which < kInterestCount && !ZNIsInterestMessage(message, m_Interests[which]))
        ++which;
    switch (which) {
    case kOnUtilPressed:
        // The latch allows one toggle per press; repeated pressed messages do nothing until the
        // release clears it.
        if (!m_bFireLatch) {
            m_bFireLatch = true;
            Toggle();
        }
        return S_OK;
    case kOnUtilReleased:
        m_bFireLatch = false;
        return S_OK;
    case kOnAutoOpen:
        // Acts like a press followed by a release, so the latch is clear afterwards and the next
        // key press counts.
        if (!m_bOpen) {
            if (!m_bFireLatch) {
                m_bFireLatch = true;
                Toggle();
            }
            m_bFireLatch = false;
        }
        return S_OK;
    case kOnEndTurn:
    case kOnTurnEnded:
        (void)RemoveTask(); // fails only when the task is already on its way out
        return S_OK;
    case kOnKill:
        // Only a kill that names this parachute; a record without a value names none.
        if (const auto* kill = ZefMessageAs<IntMessage>(message); kill != nullptr && kill->GetValue() == m_KillId)
            (void)RemoveTask(); // as above
        return S_OK;
    case kOnFirePressed:
    case kOnTurnLeftPressed:
    case kOnTurnLeftReleased:
    case kOnTurnRightPressed:
    case kOnTurnRightReleased:
        // The Grib steers the canopy through its movement input; these keys move nothing.
        return S_OK;
    default:
        return LogicEntity::HandleMessage(message);
    }
}

void ParachuteLogicEntity::Initialise()
{
    // Checks only the length. The order must be kept by hand: two swapped names would compile and
    // send each message to the other's case.
    static_assert(sizeof(kParachuteLogicEntityInterestNames) / sizeof(kParachuteLogicEntityInterestNames[0]) ==
                  kInterestCount);
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kParachuteLogicEntityInterestNames[i],
                                 &m_Interests[i]); // logged; that key then does nothing
    // A resource that is not found is left null; ReadFloat then gives 0 and WriteFloat does
    // nothing, so the flight goes on without the pose values.
    if (ZefFailed(ZNGetDataResource("ZNGrib.ParachuteLR", &m_LR)))
        m_LR.Reset();
    if (ZefFailed(ZNGetDataResource("ZNGrib.ParachuteUD", &m_UD)))
        m_UD.Reset();
    // Open resets only the swing's angle and rate. Clearing these three here is enough, since a
    // closed parachute never opens again.
    m_HeadingDrift = 0.0f;
    m_SwingDrop = 0.0f;
    m_GlideBoost = 0.0f;
    m_Hull.InitGribHull();
    m_bHull = true;
}

void ParachuteLogicEntity::CleanUp()
{
    // A removal, at the end of the turn for instance, does not pass through Close, so the Grib is
    // handed back here.
    if (m_bOpen)
        ReleaseGrib();
    m_bOpen = false;
    // A parachute removed while open must not leave its loop behind.
    GetWeaponWorld().StopLoopSound(m_LoopSound);
    m_LoopSound = 0;
    PostWeaponMessage(WeaponMsg::ParachuteDying);
    m_bHull = false;
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
}

int32_t ParachuteLogicEntity::Update(uint32_t timeMs)
{
    if (m_bFinished)
        return kTaskNoMoreUpdates;
    Tick();
    // Waits for the next multiple of 20: at 1007 it returns 13, at 1020 it returns 20, never 0.
    return int32_t(20 - timeMs % 20);
}

void ParachuteLogicEntity::Tick()
{
    if (!m_bOpen) {
        const GribDataContainer* grib = ReadActiveGribRecord();
        if (grib == nullptr)
            return;
        // Refreshed only here, so a key press is judged by the state at the last tick. The flag
        // starts true, and nothing opens before the first tick.
        m_bBlocked = grib->GetPhysicsState() != kGPS_Ballistic;
        if (grib->GetVelocity().y < -kAutoOpenSpeed)
            Toggle();
        return;
    }
    bool landed = false;
    {
        WeaponGribEdit edit(GetActiveGribSlot());
        GribDataContainer* grib = edit.Get();
        if (grib == nullptr)
            return;
        Steer(grib);
        landed = !Descend(grib);
    }
    // Closing talks to the Grib, which edits its own record: only after this edit is committed.
    if (landed)
        Toggle();
}

void ParachuteLogicEntity::Toggle()
{
    if (m_bFinished)
        return; // closed for good: a further press opens nothing and closes nothing twice
    if (m_bOpen)
        Close();
    else if (!m_bBlocked)
        Open();
}

void ParachuteLogicEntity::Open()
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib == nullptr)
        return; // nobody to carry
    // Set, and the inventory charged, only once a Grib record is found; a failed attempt costs
    // nothing and can be repeated.
    m_bOpen = true;
    const XVector3 position = grib->GetPosition();
    m_LoopSound = GetWeaponWorld().StartLoopSound("ParachuteLoop", position);
    const float gravity = WeaponDataFloat("Gravity", 0.0f) * WeaponDataFloat("Low.Gravity.Multiplier", 1.0f);
    float windSin = 0.0f, windCos = 0.0f;
    ZefDetSinCos(WeaponDataFloat("Wind.Direction", 0.0f), windSin, windCos);
    const float windSpeed = WeaponDataFloat("Wind.Speed", 0.0f);
    // The y part is gravity, not wind; Descend reads it alone for the swing drop and the whole
    // vector for the drift.
    m_WindForce = XVector3{windCos * windSpeed, gravity, windSin * windSpeed};
    if (!m_bFreeOfCost)
        PostWeaponInt(WeaponMsg::DecrementInventoryId, kUtilityParachute);
    SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideOn);
    PostWeaponMessage(WeaponMsg::PackWield);
    // With the swing at zero the hanging place equals the Grib's present position, so opening
    // causes no jump.
    m_CanopyPosition = position + XVector3{0.0f, kLineLength, 0.0f};
    m_SwingRate = 0.0f;
    m_SwingAngle = 0.0f;
    WeaponWorld& world = GetWeaponWorld();
    world.SetActiveGribOrientationZ(0.0f);
    world.SetActiveGribOrientationX(0.0f);
    world.SetActiveGribActorFlag(kActorHangingFlag, true);
}

void ParachuteLogicEntity::ReleaseGrib()
{
    // kOverrideOff is -3, the complement of kOverrideOn (2): every bit set except that one.
    SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideOff);
    GetWeaponWorld().SetActiveGribActorFlag(kActorHangingFlag, false);
    PostWeaponMessage(WeaponMsg::PackHide);
    PostWeaponMessage(WeaponMsg::HatHide);
}

void ParachuteLogicEntity::Close()
{
    ReleaseGrib();
    // Closed is closed: the clean-up must not release the Grib a second time.
    m_bOpen = false;
    // Both flags are set before the manager is told, so any call back into Toggle or CleanUp finds
    // the parachute closed.
    m_bFinished = true;
    if (LogicalWeaponManagerService* manager = LogicalWeaponManagerService::Get())
        manager->EndUtility();
    GetWeaponWorld().StopLoopSound(m_LoopSound);
    m_LoopSound = 0;
}

float ParachuteLogicEntity::ReadFloat(const ZefPtr<XDataResource>& value) const
{
    return value ? value->GetFloat() : 0.0f;
}

void ParachuteLogicEntity::WriteFloat(const ZefPtr<XDataResource>& value, float number)
{
    if (value)
        (void)value->SetFloat(&number); // a value of another kind keeps its own
}

void ParachuteLogicEntity::Steer(GribDataContainer* grib)
{
    float lr = ReadFloat(m_LR);
    const XVector3 input = grib->GetInputImpulse();
    if (input.x != 0.0f || input.y != 0.0f || input.z != 0.0f) {
        XVector3 orientation = grib->GetOrientation();
        float heading = orientation.y;
        const XVector3 ahead = GroundDirection(heading);
        // The dot product tells ahead from behind, and the sign of the cross term gives the side.
        // At heading 0, an input along +x gives along 0 and across 1, so the heading grows towards
        // +x.
        const float along = ahead.x * input.x + ahead.y * input.y + ahead.z * input.z;
        const float across = ahead.z * input.x - ahead.x * input.z;
        int turn = 0;
        if (along <= 0.0f)
            turn = across >= 0.0f ? 1 : -1; // at or beyond a right angle: always a turn
        else if (across > kAheadTolerance)
            turn = 1;
        else if (across < -kAheadTolerance)
            turn = -1;
        if (turn > 0) {
            heading += kTurnStep;
            // Moves a quarter of the way to 0.75 each tick: 0, 0.1875, 0.328 and so on, never past
            // it. A left turn mirrors this towards -0.75.
            lr = (3.0f * lr + 0.75f) / 4.0f;
            m_SwingRate -= kSwingKick;
        } else if (turn < 0) {
            heading -= kTurnStep;
            lr = (3.0f * lr - 0.75f) / 4.0f;
            m_SwingRate += kSwingKick;
        }
        orientation.y = ParachuteLogicEntityWrapHeading(heading - m_HeadingDrift);
        grib->SetOrientation(orientation);
    } else {
        lr = 3.0f * lr / 4.0f;
    }
    // A damped pendulum: the sine term pulls back to the vertical and each tick loses 1% of the
    // rate. In a steady turn the kick of 0.001 balances at a sine of 1/3, about 0.34 radians. The
    // rate is updated before the angle, which keeps the stepping stable.
    m_SwingRate = (m_SwingRate - 0.003f * ZefDetSin(m_SwingAngle)) * 0.99f;
    m_SwingAngle += m_SwingRate;
    WriteFloat(m_LR, lr);
}

bool ParachuteLogicEntity::Descend(GribDataContainer* grib)
{
    float s = 0.0f, c = 0.0f;
    ZefDetSinCos(m_SwingAngle, s, c);
    const XVector3 ahead = GroundDirection(grib->GetOrientation().y);
    // Beyond about 66 degrees of swing the canopy loses lift, and the drop grows in gravity's
    // direction with each tick.
    if (c < 0.4f) {
        m_SwingDrop -= 2.0f * (c - 0.4f) * m_WindForce.y;
    } else {
        const float before = m_SwingDrop;
        m_SwingDrop = m_SwingDrop * 2.0f / 3.0f;
        // The third of the drop lost each tick becomes forward speed: a drop of -0.3 goes to -0.2
        // and the boost gains 0.1.
        m_GlideBoost += m_SwingDrop - before;
    }
    m_GlideBoost = BlendTowards(m_GlideBoost, 0.0f, 6.0f, 0.001f);
    // Without boost or wind the glide is 0.06 units per ms, 1.2 units per tick. The factor 70
    // turns the wind and gravity accelerations into drift and sink speeds.
    const XVector3 target = ahead * (m_GlideBoost + 0.06f) + m_WindForce * 70.0f;
    // Rests at 0.3 and reaches the cap of 1 at a drop of -0.035; only the top is limited.
    const float ud = 0.3f - 20.0f * m_SwingDrop;
    WriteFloat(m_UD, ud < 1.0f ? ud : 1.0f);
    m_HeadingDrift = 0.01f * s;
    XVector3 velocity = BlendTowardsVector(grib->GetVelocity(), target, 1.0f, 0.05f);
    // Added after the blend but stored with the velocity, so the next tick's blend starts from a
    // speed that includes it.
    velocity.y += m_SwingDrop;
    m_CanopyPosition = m_CanopyPosition + velocity * 20.0f;
    // The swing is sideways to the heading and the length stays 40: at heading 0 and angle 0.5 the
    // offset is about (19.2, -35.1, 0).
    const XVector3 offset{kLineLength * s * ahead.z, -kLineLength * c, -kLineLength * s * ahead.x};
    const XVector3 place = m_CanopyPosition + offset;
    // Tested before the place is written, so on contact the Grib stays at its last position.
    if (m_bHull && !m_Hull.LinksClear(place.x, place.y, place.z))
        return false;
    WeaponWorld& world = GetWeaponWorld();
    world.SetActiveGribOrientationZ(m_SwingAngle);
    grib->SetPosition(place);
    world.MoveLoopSound(m_LoopSound, place);
    // Added to the Grib's position, this gives the point straight below the canopy, so the view
    // does not swing with the Grib.
    grib->SetForcedCameraOffset(XVector3{-offset.x, -offset.y - kLineLength, -offset.z});
    grib->SetVelocity(velocity);
    grib->SetAcceleration(XVector3{0.0f, 0.0f, 0.0f});
    grib->SetAftertouch(XVector3{0.0f, 0.0f, 0.0f});
    return true;
}
