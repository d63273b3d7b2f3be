/*
 * Flies a steered payload step by step and lets it drop after a fire press. The initialise message
 * runs the take-off, which hooks up the keys, arms the fuse and takes a first step; key messages
 * after that set held flags and the idle clock. A velocity step lets the pilot overwrite the pitch
 * flags if a plan is set, turns the orientation by the flags and rebuilds the velocity from the
 * forward row. After the step the height is compared with the range limit and the fuse swapped if
 * needed. The flight plan lives in file-wide variables that a take-off clears.
 */
#include "code/brantle/weapons/FlyingPayloadLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(FlyingPayloadLogicEntity, PayloadLogicEntity)

namespace {

// Pressed and released of each key, in the order of the Input enumeration.
const char* const kFlyingPayloadLogicEntityInterestNames[] = {
    "Fly.Pitch.Up.Pressed",  "Fly.Pitch.Up.Released",  "Fly.Pitch.Down.Pressed", "Fly.Pitch.Down.Released",
    "Fly.Yaw.Left.Pressed",  "Fly.Yaw.Left.Released",  "Fly.Yaw.Right.Pressed",  "Fly.Yaw.Right.Released",
    "Fly.Roll.Left.Pressed", "Fly.Roll.Left.Released", "Fly.Roll.Right.Pressed", "Fly.Roll.Right.Released",
};
constexpr const char* kFlyingGroup = "Flying";
constexpr float kFlyingPayloadLogicEntityTick = static_cast<float>(PayloadLogicEntity::kStep);
constexpr int32_t kOutOfRangeFuse = 5000;

MessageNameHandle gFlyingPayloadLogicEntityPayloadFall("Payload.Fall", MessageNameHandle::kStatic);
MessageNameHandle gFlyingPayloadLogicEntityAdjustExpiry("Payload.AdjustExpiry", MessageNameHandle::kStatic);
MessageNameHandle gScriptText("CommentaryPanel.ScriptText", MessageNameHandle::kStatic);

// The computer player's flight plan.
BallisticState gPlan;
uint32_t gPlanEnd = 0;
bool gPlanGiven = false;
bool gPlanInverted = false;

// The rotation of pitch, yaw and roll: roll first, then pitch, then yaw (row vectors).
XMatrix3 Euler(float pitch, float yaw, float roll)
{
    XMatrix3 m;
    m.Multiply(XMatrix3::RotationZ(roll), XMatrix3::RotationX(pitch));
    m.Multiply(m, XMatrix3::RotationY(yaw));
    return m;
}

// An angular speed one tick on: grows toward +max with the positive key, toward -max with the
// negative one (a reversal first stops), and decays by the inertia with neither.
float AxisSpeed(float speed, bool positive, bool negative, float acceleration, float maximum, float inertia)
{
    // The positive key wins if both are held. A reversal drops the old speed at once: from -0.5 a
    // positive press starts at max(-0.5, 0) = 0 and gains one tick of acceleration.
    if (positive) {
        speed = std::max(speed, 0.0f) + acceleration * kFlyingPayloadLogicEntityTick;
        return std::min(speed, maximum);
    }
    if (negative) {
        speed = std::min(speed, 0.0f) - acceleration * kFlyingPayloadLogicEntityTick;
        return std::max(speed, -maximum);
    }
    return speed * inertia;
}

float FlyingPayloadLogicEntityClamp1(float value)
{
    // Rounding can leave a normalised component just above 1, which is outside the domain of
    // arcsine and arccosine.
    return std::max(-1.0f, std::min(1.0f, value));
}

} // namespace

// Has to come after the take-off, which would discard it. The plan then steers from the next
// velocity step until the payload starts to fall.
void FlyingPayloadLogicEntity::SetFlightPlan(const BallisticState& plan, uint32_t endTime)
{
    gPlan.Assign(plan);
    gPlanEnd = endTime;
    gPlanGiven = true;
    gPlanInverted = false;
}

bool FlyingPayloadLogicEntity::HasFlightPlan()
{
    return gPlanGiven;
}

const FlyingPayloadWeaponPropertiesContainer* FlyingPayloadLogicEntity::FlyingProperties() const
{
    return GetWeaponProperties<FlyingPayloadWeaponPropertiesContainer>(m_pProperties);
}

XMatrix3 FlyingPayloadLogicEntity::GetOrientation() const
{
    return {{{m_vRight.x, m_vRight.y, m_vRight.z},
             {m_vUp.x, m_vUp.y, m_vUp.z},
             {m_vForward.x, m_vForward.y, m_vForward.z}}};
}

void FlyingPayloadLogicEntity::SetOrientation(const XMatrix3& m)
{
    m_vRight = {m.m[0][0], m.m[0][1], m.m[0][2]};
    m_vUp = {m.m[1][0], m.m[1][1], m.m[1][2]};
    m_vForward = {m.m[2][0], m.m[2][1], m.m[2][2]};
}

void FlyingPayloadLogicEntity::SetDirection(const XVector3& direction)
{
    PayloadLogicEntity::SetDirection(direction);
    XVector3 horizontal{direction.x, 0.0f, direction.z};
    if (horizontal.LengthSquared() == 0.0f)
        return; // straight up or down: no heading to take
    horizontal.Normalise();
    XVector3 unit = direction;
    unit.Normalise();
    // Arcsine gives only -90 to 90 degrees, so a heading with negative z is mirrored: direction
    // (1, 0, -1) has horizontal.x 0.707, arcsine 45 degrees, and yaw 180 - 45 = 135 degrees.
    float yaw = ZefDetAsin(FlyingPayloadLogicEntityClamp1(horizontal.x));
    if (direction.z < 0.0f)
        yaw = kPi - yaw;
    // The pitch is minus the climb angle: a climb of 30 degrees becomes pitch -30. The key choice
    // in Pilot depends on this sign.
    SetOrientation(Euler(-ZefDetAsin(FlyingPayloadLogicEntityClamp1(unit.y)), yaw, 0.0f));
}

void FlyingPayloadLogicEntity::UpdateOrientation(uint32_t)
{
    // The steering keeps the orientation current.
}

ZefResult FlyingPayloadLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(PayloadLogicEntity::HandleMessage(message)))
            return E_FAIL;
        TakeOff();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return PayloadLogicEntity::HandleMessage(message);
    }
    for (int i = 0; i < kInterestCount; ++i) {
        if (!ZNIsInterestMessage(message, m_Interests[i]))
            continue;
        // The names come in pressed and released pairs, and the two keys of an axis differ only in
        // the lowest bit: index 6, "Fly.Yaw.Right.Pressed", gives input 3 (kYawRight) and its
        // opposite 3 ^ 1 = 2 (kYawLeft).
        const Input input = static_cast<Input>(i / 2);
        if (i % 2 == 0)
            PressKey(input, static_cast<Input>(input ^ 1));
        else
            ReleaseKey(input);
        return S_OK;
    }
    return PayloadLogicEntity::HandleMessage(message);
}

void FlyingPayloadLogicEntity::TakeOff()
{
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kFlyingPayloadLogicEntityInterestNames[i],
                                 &m_Interests[i]); // unknown names: keys unheard
    std::fill(std::begin(m_aInputs), std::end(m_aInputs), false);
    m_fPitchSpeed = m_fRollSpeed = m_fYawSpeed = 0.0f;
    m_fWorldYaw = 0.0f;
    const uint32_t now = WeaponNow();
    m_tLastInput = now;
    m_bFalling = false;
    // A plan belongs to the flight it was made for; the computer player sets it after launching.
    gPlanGiven = false;
    gPlanInverted = false;
    PostWeaponPointer(WeaponMsg::EnableGroup, kFlyingGroup);
    // The fuse handed over at the take-off runs from now (an unarmed record still flies armed).
    if (!m_bArmed)
        Arm(now);
    StepVelocity();
    StepPosition();
    (void)CheckCollisions();
    // A collision in this first step can already delete the payload; Start, the camera and the
    // rumble must then be left out.
    if (m_bDeleted)
        return;
    Start();
    m_tTakeOffExpiry = m_tTimeOfExpiration;
    StartFlightCamera();
    if (const PayloadWeaponPropertiesContainer* properties = Properties())
        if (properties->GetRumbleLight() != 0 || properties->GetRumbleHeavy() != 0)
            GetWeaponWorld().StartRumble(properties->GetRumbleLight(), properties->GetRumbleHeavy(),
                                         m_vInitialPosition);
}

void FlyingPayloadLogicEntity::StartFlightCamera()
{
    m_sCameraName = "SuperSheepFlyCamera";
    StartCamera();
}

void FlyingPayloadLogicEntity::PressKey(Input input, Input opposite)
{
    // The newest press wins: holding left and then pressing right drops left, and letting go of
    // right does not bring left back.
    m_aInputs[input] = true;
    m_aInputs[opposite] = false;
}

void FlyingPayloadLogicEntity::ReleaseKey(Input input)
{
    m_aInputs[input] = false;
    if (std::none_of(std::begin(m_aInputs), std::end(m_aInputs), [](bool held) { return held; }))
        m_tLastInput = WeaponNow();
}

void FlyingPayloadLogicEntity::StepVelocity()
{
    // Pilot must run before Steer, which reads the key flags it sets. Once the payload falls
    // neither of them runs.
    if (gPlanGiven && !m_bFalling)
        Pilot();
    const FlyingPayloadWeaponPropertiesContainer* properties = FlyingProperties();
    if (m_bFalling || m_bSunk || properties == nullptr) {
        // The fall begins with the last flight velocity and gathers acceleration from there. In
        // flight the velocity is set afresh below, so the acceleration has no effect on it.
        m_vInitialVelocity += m_vAcceleration * kFlyingPayloadLogicEntityTick;
        return;
    }
    Steer();
    m_vInitialVelocity = m_vForward * properties->GetFlyingSpeed();
}

void FlyingPayloadLogicEntity::Steer()
{
    const FlyingPayloadWeaponPropertiesContainer* p = FlyingProperties();
    if (p == nullptr)
        return;
    const uint32_t now = WeaponNow();
    const XVector3 right = m_vRight;
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    const bool anyHeld = std::any_of(std::begin(m_aInputs), std::end(m_aInputs), [](bool held) { return held; });
    // The unsigned difference stays right when the clock wraps round. Pilot does not restart this
    // clock, so a piloted flight with no pitch key set can level itself too.
    const uint32_t idle = now - m_tLastInput;
    if (!anyHeld && idle > p->GetAutoRollDelay()) {
        // Level the wings: roll by the bank angle, at most the auto-roll speed allows.
        const float ramp = p->GetAutoRollAcceleration() * static_cast<float>(idle - p->GetAutoRollDelay());
        const float step = std::min(ramp, p->GetMaxAutoRollSpeed()) * kFlyingPayloadLogicEntityTick;
        // The right row has length 1, so its horizontal part is the cosine of the bank: right.y
        // 0.6 leaves 0.8, and acos(0.8) is about 0.64 radians. Taking the smaller of that and the
        // step keeps the roll from going past level.
        const float horizontal = std::sqrt(right.x * right.x + right.z * right.z);
        roll = std::min(ZefDetAcos(FlyingPayloadLogicEntityClamp1(horizontal)), step);
        if (right.y > 0.0f)
            roll = -roll;
        // Upside down the short way level is the other way round.
        if (m_vUp.y < 0.0f)
            roll = -roll;
    } else {
        const float inertia = p->GetInertia();
        m_fPitchSpeed = AxisSpeed(m_fPitchSpeed, m_aInputs[kPitchUp], m_aInputs[kPitchDown], p->GetPitchAcceleration(),
                                  p->GetMaxPitchSpeed(), inertia);
        m_fYawSpeed = AxisSpeed(m_fYawSpeed, m_aInputs[kYawLeft], m_aInputs[kYawRight], p->GetYawAcceleration(),
                                p->GetMaxYawSpeed(), inertia);
        m_fRollSpeed = AxisSpeed(m_fRollSpeed, m_aInputs[kRollLeft], m_aInputs[kRollRight], p->GetRollAcceleration(),
                                 p->GetMaxRollSpeed(), inertia);
        pitch = m_fPitchSpeed * kFlyingPayloadLogicEntityTick;
        yaw = m_fYawSpeed * kFlyingPayloadLogicEntityTick;
        roll = -(m_fRollSpeed * kFlyingPayloadLogicEntityTick);
    }
    XMatrix3 m = GetOrientation();
    m.Multiply(Euler(pitch, yaw, roll), m);
    // A bank turns the flight about the vertical; the bank value follows the wings smoothly.
    const float blend =
        std::fabs(right.y) < std::fabs(m_fWorldYaw) ? p->GetBlendTowardsHorizontal() : p->GetBlendTowardsVertical();
    // Here right is the row from before this step's turn. A bank value of 0.2, right.y 0.6 and a
    // blend of 0.5 give 0.1 + 0.3 = 0.4. The maximum below is an angle per step, as no tick is
    // multiplied in.
    m_fWorldYaw = (1.0f - blend) * m_fWorldYaw + blend * right.y;
    m.Multiply(m, Euler(0.0f, -m_fWorldYaw * p->GetMaxWorldYawSpeed(), 0.0f));
    // Keep the rows a rotation: the steps add up over a long flight.
    XVector3 forward{m.m[2][0], m.m[2][1], m.m[2][2]};
    XVector3 up{m.m[1][0], m.m[1][1], m.m[1][2]};
    // Forward is kept, side is built square to it and up square to both. If forward and up are
    // zero or parallel there is no side to build, and the matrix is taken as it is.
    if (forward.LengthSquared() > 0.0f && up.LengthSquared() > 0.0f) {
        forward.Normalise();
        XVector3 side = XVector3::Cross(up, forward);
        if (side.LengthSquared() > 0.0f) {
            side.Normalise();
            m_vForward = forward;
            m_vRight = side;
            m_vUp = XVector3::Cross(forward, side);
            return;
        }
    }
    SetOrientation(m);
}

void FlyingPayloadLogicEntity::Pilot()
{
    const XVector3 position = m_vInitialPosition;
    const XVector3 velocity = m_vInitialVelocity;
    const float end = static_cast<float>(gPlanEnd);
    const XVector3 origin = gPlan.GetPositionAt(0.0f);
    const XVector3 last = gPlan.GetPositionAt(end);
    XVector3 h{last.x - origin.x, 0.0f, last.z - origin.z};
    if (h.LengthSquared() == 0.0f)
        return; // a plan straight up gives no line to follow
    h.Normalise();
    const XVector3 start = gPlan.GetPositionAt(0.0f);
    const XVector3 planVelocity = gPlan.GetVelocityAt(0.0f);
    const float planSpeed = std::sqrt(planVelocity.x * planVelocity.x + planVelocity.z * planVelocity.z);
    if (!(planSpeed > 0.0f))
        return;
    // Aims at the plan's point 10 units ahead of the progress along its line: 100 units done at a
    // plan speed of 0.25 give t1 = 110 / 0.25 = 440. The horizontal speed at time 0 stands for the
    // whole arc.
    const float along = h.x * (position.x - start.x) + h.z * (position.z - start.z) + 10.0f;
    const float t1 = along / planSpeed;
    const XVector3 ahead = gPlan.GetPositionAt(t1);
    m_aInputs[kPitchUp] = m_aInputs[kPitchDown] = false;
    const float a = h.x * (ahead.x - position.x) + h.z * (ahead.z - position.z);
    const float u = h.x * velocity.x + h.z * velocity.z;
    if (a != 0.0f) {
        // The slope to the aim point times the speed along the line: 5 up over 10 along at speed
        // 0.2 wants 0.1, with a tolerance of 0.01. Above 0.11 kPitchUp is set and below 0.09
        // kPitchDown, because kPitchUp adds positive pitch, which lowers the nose.
        const float wanted = u * ((ahead.y - position.y) / a);
        const float tolerance = u * 0.05f;
        if (velocity.y > wanted + tolerance && velocity.y > -10.0f * u)
            m_aInputs[kPitchUp] = true;
        if (velocity.y < wanted - tolerance && velocity.y < 10.0f * u)
            m_aInputs[kPitchDown] = true;
    }
    // Past the plan's end and moving away from it: turn back over the top.
    const auto flat = [&last](const XVector3& at) {
        const float dx = at.x - last.x, dz = at.z - last.z;
        return dx * dx + dz * dz;
    };
    const XVector3 next{position.x + velocity.x, position.y, position.z + velocity.z};
    if (flat(next) > flat(position) && t1 < end) {
        // This latches: the two pitch keys stay swapped after the payload is upright again, until
        // a take-off or a new plan clears the flag.
        if (m_vUp.y < 0.0f)
            gPlanInverted = true;
        m_aInputs[kPitchUp] = velocity.y > 0.0f;
        m_aInputs[kPitchDown] = !m_aInputs[kPitchUp];
    }
    if (gPlanInverted)
        std::swap(m_aInputs[kPitchUp], m_aInputs[kPitchDown]);
}

bool FlyingPayloadLogicEntity::InRange() const
{
    const FlyingPayloadWeaponPropertiesContainer* p = FlyingProperties();
    const float speed = p != nullptr ? p->GetFlyingSpeed() : 0.0f;
    // Asks for room to fly 5000 time units at flying speed, with 100 to spare: at speed 0.2 that
    // is 1000, so the payload is in range while its height is within 4900 of zero, above or below.
    return kWorldCeiling - 100.0f > speed * 5000.0f + std::fabs(m_vInitialPosition.y);
}

void FlyingPayloadLogicEntity::AfterStep(uint32_t time)
{
    const bool inRange = InRange();
    // Acts only when the state changes. Without this the short fuse would be pushed back on each
    // step out of range and never run out.
    if (inRange == !m_bOutOfRange)
        return;
    m_bOutOfRange = !inRange;
    if (m_bOutOfRange) {
        (void)ZNSetDataString("CommentaryPanel.Comment", "Text.OutOfRange"); // no panel: nothing shown
        PostWeaponMessage(gScriptText);
        const int64_t expiry = static_cast<int64_t>(time) + kOutOfRangeFuse;
        m_tTimeOfExpiration = static_cast<int32_t>(std::min<int64_t>(expiry, INT32_MAX));
    } else {
        // The take-off fuse is an absolute time, so the time spent out of range is not given back.
        m_tTimeOfExpiration = m_tTakeOffExpiry;
    }
    SendIntToChildren(gFlyingPayloadLogicEntityAdjustExpiry, m_tTimeOfExpiration);
}

void FlyingPayloadLogicEntity::OnFirePressed()
{
    if (m_bFalling)
        return;
    PostWeaponPointer(WeaponMsg::DisableGroup, kFlyingGroup);
    // The keys are dropped by hand, because their group has just been disabled and no release
    // message should be counted on.
    std::fill(std::begin(m_aInputs), std::end(m_aInputs), false);
    m_tLastInput = WeaponNow();
    m_bFalling = true;
    (void)ZNSetDataInt("Camera.Entity.TaskId", static_cast<int32_t>(GetTaskId())); // read by the camera only
    GetWeaponWorld().SetCamera("FallCam");
    SendToChildren(gFlyingPayloadLogicEntityPayloadFall);
}

void FlyingPayloadLogicEntity::CleanUp()
{
    // Keeps a second clean-up message from disabling the key group again.
    if (m_bFlyingCleanedUp)
        return;
    m_bFlyingCleanedUp = true;
    PostWeaponPointer(WeaponMsg::DisableGroup, kFlyingGroup);
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
}
