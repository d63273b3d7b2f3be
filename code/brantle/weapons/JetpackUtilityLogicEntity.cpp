/*
 * Flies the active Grib on a jetpack in 20 ms ticks. Messages set the thrust and forward flags;
 * Update then turns the Grib, burns fuel and moves it within a single edit of its record. JetOn
 * takes over the Grib's physics, camera and sound, and ThrustOff or CleanUp gives them back.
 * FlightStep reports a landing or an empty tank through flags, which Update acts on after the edit
 * has closed. Fuel lives in a shared data value, while the thrust boost and sound level are kept
 * here between ticks.
 */
#include "code/brantle/weapons/JetpackUtilityLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(JetpackUtilityLogicEntity, LogicEntity)

namespace {

MessageNameHandle gJetpackKill("Jetpack.Kill", MessageNameHandle::kStatic);
MessageNameHandle gJetpackStopJet("Jetpack.StopJet", MessageNameHandle::kStatic);
MessageNameHandle gUtilityUsed("Grib.UtilityUsed", MessageNameHandle::kStatic);

// In the order of the Interest enumeration.
const char* const kJetpackUtilityLogicEntityInterestNames[] = {"Input.FireUtilPressed",
                                                               "Input.FireUtilReleased",
                                                               "Input.Jetpack.ForwardPressed",
                                                               "Input.Jetpack.ForwardReleased",
                                                               "Jetpack.Kill",
                                                               "GameLogic.Turn.Ended",
                                                               "GameLogic.EndTurn",
                                                               "Camera.LogicalModeChanged",
                                                               "Jetpack.UpdateFuel"};

constexpr int32_t kDefaultCameraKind = 2;
// A hull that hits land or an object it cannot stand on bounces back at this much speed.
constexpr float kJetpackBounce = 1.8f;
// Multiplies the whole velocity, so a blocked hull goes back the way it came at 80 percent of its
// speed.
constexpr float kBlockedBounce = -0.8f;

int32_t Fuel()
{
    int32_t fuel = 0;
    (void)ZNGetDataInt("Jetpack.Fuel", &fuel); // no tank: empty
    return fuel;
}

void SetFloat(const char* name, float value)
{
    (void)ZNSetDataFloat(name, value); // the pack's animation value is optional
}

XVector3 JetpackUtilityLogicEntityFacing(float heading)
{
    float s = 0.0f, c = 0.0f;
    ZefDetSinCos(heading, s, c);
    return XVector3{s, 0.0f, c};
}

float WrapHeading(float heading)
{
    // The loops below could not bring an infinite heading into range, so such values become 0.
    if (!std::isfinite(heading))
        return 0.0f;
    // The remainder keeps the loops short for large angles. It keeps its sign: -30 becomes about
    // -4.87, and the second loop lifts that to about 1.42.
    if (heading > 4.0f * kTwoPi || heading < -4.0f * kTwoPi)
        heading = std::fmod(heading, kTwoPi);
    while (heading > kTwoPi)
        heading -= kTwoPi;
    while (heading < 0.0f)
        heading += kTwoPi;
    return heading;
}

} // namespace

int32_t JetpackFuelShown(int32_t fuel)
{
    // One shown unit is 500 units of fuel, rounded to the nearest: 249 shows 0, 250 shows 1 and
    // 10000 shows 20. The 64-bit sum keeps the doubling from overflowing.
    const int64_t shown = (2 * int64_t(fuel) + 500) / 1000;
    return int32_t(shown);
}

float JetpackCeilingFactor(float height, float ceiling)
{
    // A ceiling that is not positive means no weakening, and it keeps the division away from zero.
    // With a ceiling of 600, height 0 gives 1, height 300 about 0.71 and height 600 gives 0.
    if (!(ceiling > 0.0f))
        return 1.0f;
    return ZefDetSin((1.0f - height / ceiling) * float(kHalfPi));
}

ZefResult JetpackUtilityLogicEntity::HandleMessage(TaskMessage* message)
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
    // The position of the matching interest is the case label, so the names and the enumeration
    // must keep the same order. Without a match the index ends at kInterestCount and takes the
    // default case.
    int which = 0;
    while (which < kInterestCount && !ZNIsInterestMessage(message, m_Interests[which]))
        ++which;
    switch (which) {
    case kOnFirePressed:
        JetOn();
        return S_OK;
    case kOnFireReleased:
        if (m_bThrust)
            StopRumble();
        m_bThrust = false;
        return S_OK;
    case kOnForwardPressed:
    case kOnForwardReleased:
        m_bForward = which == kOnForwardPressed;
        return S_OK;
    case kOnKill:
        if (m_bThrust)
            StopRumble();
        // Just the rumble is stopped here; the sound, physics override and interests are released
        // in CleanUp.
        PostWeaponMessage(gJetpackStopJet);
        (void)RemoveTask(); // fails only when the task is already on its way out
        return S_OK;
    case kOnTurnEnded:
    case kOnEndTurn:
        // The end of a turn is turned into a kill message, which this entity also listens to, so
        // both ways out run through the same case.
        PostWeaponMessage(gJetpackKill);
        return S_OK;
    case kOnCameraChanged:
        // At least one shown unit, 250 units of fuel, must be left before the fire input is handed
        // to the utility.
        if (GetWeaponWorld().GetCurrentCameraKind() == kDefaultCameraKind && JetpackFuelShown(Fuel()) >= 1) {
            PostWeaponPointer(WeaponMsg::DisableGroup, "Fire");
            PostWeaponPointer(WeaponMsg::EnableGroup, "UtilityFire");
        }
        return LogicEntity::HandleMessage(message);
    case kOnUpdateFuel:
        UpdateFuelStats();
        return S_OK;
    default:
        return LogicEntity::HandleMessage(message);
    }
}

void JetpackUtilityLogicEntity::Initialise()
{
    static_assert(sizeof(kJetpackUtilityLogicEntityInterestNames) /
                      sizeof(kJetpackUtilityLogicEntityInterestNames[0]) ==
                  kInterestCount);
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kJetpackUtilityLogicEntityInterestNames[i],
                                 &m_Interests[i]); // logged; that key then does nothing
    m_Hull.InitGribHull();
    m_bHull = true;
    // The slot is kept so that later edits and fuel reports go to the Grib that put the jetpack
    // on.
    m_GribSlot = GetActiveGribSlot();
    int32_t initial = 0;
    (void)ZNGetDataInt("Jetpack.InitFuel", &initial); // no value: an empty tank
    (void)ZNSetDataInt("Jetpack.Fuel", initial);      // no tank value: the jet never lights
    SetFloat("ZNGrib.JetpackThrust", 0.0f);
    m_bStatsSource = true;
    // Read after the tank has been filled, so the first reported span starts at the initial load.
    m_StatsStartFuel = JetpackFuelShown(Fuel());
    if (const GribDataContainer* grib = ReadActiveGribRecord())
        m_FuelTextPosition = grib->GetPosition() + XVector3{0.0f, 28.0f, 0.0f};
    // The fuel text is drawn by the graphics, which hear of the jetpack here.
    PostWeaponInt(WeaponMsg::LogicEntityCreated, int32_t(GetTaskId()));
}

void JetpackUtilityLogicEntity::CleanUp()
{
    // The hook carries a bare pointer to this entity, so it must be gone before the entity is.
    m_FuelHook.Reset();
    if (m_bStatsSource) {
        m_StatsEndFuel = JetpackFuelShown(Fuel());
        ReportFuel();
        m_bStatsSource = false;
    }
    // Applies when the jetpack is taken away in flight. After a landing or an empty tank,
    // ThrustOff has already reset the camera and cleared m_bStarted.
    if (m_bStarted && Fuel() > 20)
        GetWeaponWorld().SetCamera("Default");
    SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideOff);
    PostWeaponMessage(WeaponMsg::PackHide);
    m_bHull = false;
    GetWeaponWorld().StopLoopSound(m_JetSound);
    // Zero stands for no sound; JetOn starts a new loop only while the handle is zero.
    m_JetSound = 0;
    StopRumble();
    m_bStarted = false;
    m_bThrust = false;
    PostWeaponMessage(gUtilityUsed);
    PostWeaponMessage(WeaponMsg::JetpackDying);
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
}

void JetpackUtilityLogicEntity::JetOn()
{
    // A repeated press while the jet burns is ignored, as is a press with too little fuel for a
    // start.
    if (m_bThrust || Fuel() < kMinimumFuel)
        return;
    m_bThrust = true;
    GetWeaponWorld().StartLoopingRumble(kJetRumbleStrength, 0, XVector3{0.0f, 0.0f, 0.0f}, kJetRumbleStop, 1);
    // The first ignition pays for the jetpack. Lighting it again, in the air or after a landing,
    // takes nothing more from the inventory.
    if (!m_bCharged) {
        m_bCharged = true;
        PostWeaponInt(WeaponMsg::DecrementInventoryId, kInventoryId);
    }
    // A press in mid-flight needs just the thrust and rumble. Landing clears m_bStarted, so the
    // next press runs the whole take-off again.
    if (m_bStarted)
        return;
    m_bStarted = true;
    PostWeaponMessage(WeaponMsg::PackWield);
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib != nullptr && grib->GetPhysicsState() == kGPS_Ambulatory) {
        PostWeaponMessage(WeaponMsg::PackTrigger);
        // The inner block ends this edit before the override message is sent below, as the Grib
        // edits its own record when told.
        WeaponGribEdit edit(m_GribSlot);
        if (GribDataContainer* g = edit.Get())
            g->SetVelocity(XVector3{0.0f, 0.0f, 0.0f});
    }
    // From here FlightStep moves the Grib, until ThrustOff or CleanUp switches the override off.
    SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideOn);
    WeaponWorld& world = GetWeaponWorld();
    // The flight steers by the heading alone, so any tilt left from before is removed.
    world.SetActiveGribOrientationX(0.0f);
    world.SetActiveGribOrientationZ(0.0f);
    world.SetCamera("Jetpack");
    if (grib != nullptr && m_JetSound == 0) {
        m_JetSound = world.StartLoopSound("jetpackmatrix", grib->GetPosition());
        world.SetLoopSoundParameter(m_JetSound, kJetSoundLevel, 0.0f);
        world.SetLoopSoundParameter(m_JetSound, kJetSoundSecond, 0.0f);
    }
}

void JetpackUtilityLogicEntity::StopRumble()
{
    GetWeaponWorld().StopLoopingRumble(kJetRumbleStop);
}

void JetpackUtilityLogicEntity::FollowJetSound(const XVector3& position)
{
    // Clamped even without audio, because FlightStep multiplies the level by 0.75 or 1.14 every
    // tick. Unchecked, it would shrink towards zero and take long to recover, or grow without
    // bound.
    m_JetLevel = m_JetLevel < kJetSoundQuietest ? kJetSoundQuietest
                                                : (m_JetLevel > kJetSoundLoudest ? kJetSoundLoudest : m_JetLevel);
    if (m_JetSound == 0)
        return; // no audio: nothing to follow
    WeaponWorld& world = GetWeaponWorld();
    world.MoveLoopSound(m_JetSound, position);
    world.SetLoopSoundParameter(m_JetSound, kJetSoundLevel, m_JetLevel);
}

void JetpackUtilityLogicEntity::ReportFuel()
{
    (void)ZNStatsRecordJetpackFuel(m_GribSlot, m_StatsStartFuel, m_StatsEndFuel); // no statistics: not counted
}

void JetpackUtilityLogicEntity::UpdateFuelStats()
{
    // CleanUp clears this flag after its last report, so a late request adds nothing.
    if (!m_bStatsSource)
        return;
    m_StatsEndFuel = JetpackFuelShown(Fuel());
    ReportFuel();
    // The burn reported so far is not reported again: the next change of the fuel starts a new span.
    m_FuelHook.Reset();
    (void)ZNRegisterDataUpdateHook("Jetpack.Fuel", &JetpackUtilityLogicEntity::OnFuelChanged,
                                   reinterpret_cast<uintptr_t>(this), &m_FuelHook); // no tank value: no new span
}

int32_t JetpackUtilityLogicEntity::OnFuelChanged(XDataResource*, uintptr_t context)
{
    auto* self = reinterpret_cast<JetpackUtilityLogicEntity*>(context);
    self->m_StatsStartFuel = JetpackFuelShown(Fuel());
    // Released by its holder later: a hook does not take itself off while its value calls it.
    if (self->m_FuelHook)
        self->m_FuelHook->SetEnabled(false);
    return 0;
}

int32_t JetpackUtilityLogicEntity::Update(uint32_t timeMs)
{
    if (!IsWeaponGameOver() && m_bStarted) {
        // FlightStep sets these two flags. When both are set in one tick, the empty tank wins and
        // Land is not called.
        m_bLandedThisTick = false;
        m_bEmptyThisTick = false;
        {
            WeaponGribEdit edit(m_GribSlot);
            if (GribDataContainer* grib = edit.Get()) {
                Turn(grib);
                FlightStep(grib);
            }
        }
        // The Grib edits its own record when told: only after this edit is committed.
        if (m_bEmptyThisTick)
            OutOfFuel();
        else if (m_bLandedThisTick)
            Land();
    }
    // Leads to the next multiple of 20 ms: 45 gives 15 and 40 gives 20, so the result is never 0.
    return int32_t(20 - timeMs % 20);
}

void JetpackUtilityLogicEntity::Turn(GribDataContainer* grib)
{
    // The step is in radians per tick; the default setting of 0.05 turns the Grib by 0.1.
    const float s = 2.0f * ZNDataFiniteFloatOr("Jetpack.TurnRotationSpeed", 0.05f);
    float lr = ZNDataFiniteFloatOr("ZNGrib.JetpackLR", 0.0f);
    const XVector3 input = grib->GetInputImpulse();
    float target = 0.0f;
    if (input.x != 0.0f || input.y != 0.0f || input.z != 0.0f) {
        XVector3 orientation = grib->GetOrientation();
        float heading = orientation.y;
        const XVector3 f = JetpackUtilityLogicEntityFacing(heading);
        // Positive when the input points to the side that a growing heading turns towards. At
        // heading 0 the Grib faces +z, and an input along +x gives +1.
        const float side = f.z * input.x - f.x * input.z;
        const float ahead = XVector3::Dot(f, input);
        // Input from the side or behind turns at the full step. Straight behind has a side of 0
        // and takes the positive direction, so the Grib does not get stuck facing away.
        if (ahead <= 0.0f) {
            heading += side >= 0.0f ? s : -s;
            target = side >= 0.0f ? 1.0f : -1.0f;
        } else if (side > s / 2.0f) {
            // The gap of half a step either way keeps the heading from swinging back and forth
            // around the input.
            heading += s;
            target = 1.0f;
        } else if (side < -s / 2.0f) {
            heading -= s;
            target = -1.0f;
        }
        orientation.y = WrapHeading(heading);
        grib->SetOrientation(orientation);
    }
    // The lean covers half the remaining way, but at most 0.03 a tick. From 0 towards 1 it moves
    // by 0.03; with 0.04 left it moves by 0.02.
    float step = (target - lr) * 0.5f;
    step = step > 0.03f ? 0.03f : (step < -0.03f ? -0.03f : step);
    SetFloat("ZNGrib.JetpackLR", lr + step);
}

void JetpackUtilityLogicEntity::GrowSuperThrust(float fallSpeed)
{
    const float maximum = ZNDataFiniteFloatOr("Jetpack.SuperThrustMax", 1.0f);
    // Faster falls build the boost faster. With the defaults a fall speed of -0.2 gives 0.5 and
    // adds 0.25, while -0.35 gives 2, is cut to 1 and adds 0.5.
    float b = ZNDataFiniteFloatOr("Jetpack.SuperThrustMod", 10.0f) * (-0.15f - fallSpeed);
    b = b < 0.0f ? 0.0f : (b > maximum ? maximum : b);
    m_SuperThrust += ZNDataFiniteFloatOr("Jetpack.SuperThrustAccel", 0.5f) * b;
    m_SuperThrust = m_SuperThrust < 0.0f ? 0.0f : (m_SuperThrust > maximum ? maximum : m_SuperThrust);
}

void JetpackUtilityLogicEntity::DecaySuperThrust()
{
    m_SuperThrust *= ZNDataFiniteFloatOr("Jetpack.SuperThrustReduct", 0.9f);
    // The cut-off ends a decay that would otherwise only approach zero. With the defaults a boost
    // of 1 is gone after 44 ticks.
    if (m_SuperThrust < ZNDataFiniteFloatOr("Jetpack.SuperThrustShutOff", 0.01f))
        m_SuperThrust = 0.0f;
}

void JetpackUtilityLogicEntity::FlightStep(GribDataContainer* grib)
{
    // The order matters: thrust and drag give the new velocity first, the sweep tests that
    // velocity, and the position is written only where the hull fits.
    XVector3 thrust{0.0f, 0.0f, 0.0f};
    XVector3 v = grib->GetVelocity();
    const float heading = grib->GetOrientation().y;
    const XVector3 f = JetpackUtilityLogicEntityFacing(heading);
    const XVector3 input = grib->GetInputImpulse();
    const float fI = XVector3::Dot(f, input);
    const float vI = XVector3::Dot(v, input);
    bool thrustDrag = false;
    if (m_bThrust) {
        m_JetLevel *= 0.75f;
        const int32_t fuel = Fuel();
        // One unit burns per millisecond, so a full tank of 10000 lasts 500 ticks, or 10 seconds.
        // The last 20 units are not taken off; they raise the empty flag instead.
        if (fuel > 20)
            (void)ZNSetDataInt("Jetpack.Fuel", fuel - 20); // checked above: the tank exists
        else
            m_bEmptyThisTick = true; // the rest of this tick still runs
        const float scale = 2.0f * ZNDataFiniteFloatOr("Jetpack.ThrustScale", 0.0075f);
        if (m_bForward || fI > 0.01f) {
            float sa = 0.0f, ca = 0.0f, sp = 0.0f, cp = 0.0f;
            ZefDetSinCos(ZNDataFiniteFloatOr("Jetpack.FwdThrustRotation", 0.3f), sa, ca);
            ZefDetSinCos(heading, sp, cp);
            // Forward flight tilts the thrust without making it stronger. With the default angle
            // of 0.3 about 0.30 of it goes ahead and 0.96 upwards.
            thrust = XVector3{sa * sp, ca, sa * cp} * scale;
            thrustDrag = vI > 0.0f;
        } else {
            thrust = XVector3{0.0f, scale, 0.0f};
        }
        // Height is measured from the water, not from the land below.
        const float h = grib->GetPosition().y - ZNDataFiniteFloatOr("Water.Level", 0.0f);
        const float ceiling = ZNDataFiniteFloatOr("Jetpack.MaxAltitude", 600.0f);
        if (h > ceiling) {
            const float mod = ZNDataFiniteFloatOr("Jetpack.OverCeilingThrustMod", 0.2f);
            // Above the ceiling a rising Grib gets no lift at all, while a falling one keeps a
            // weak share. The boost neither grows nor decays there.
            thrust.y = v.y > 0.0f ? 0.0f : thrust.y * mod;
            thrust.x *= mod;
            thrust.z *= mod;
        } else {
            thrust = thrust * JetpackCeilingFactor(h, ceiling);
            if (v.y < -0.15f)
                GrowSuperThrust(v.y);
            else
                DecaySuperThrust();
            // The boost multiplies the lift alone: with the default maximum of 1 it can at most
            // double it, which helps to catch a fast fall.
            thrust.y *= m_SuperThrust + 1.0f;
        }
        SetFloat("ZNGrib.JetpackThrust", m_SuperThrust + 1.0f);
    } else {
        thrustDrag = vI > 0.0f && (m_bForward || fI > 0.01f);
        m_JetLevel *= 1.14f;
        DecaySuperThrust();
        SetFloat("ZNGrib.JetpackThrust", 0.0f);
    }
    m_LastThrust = thrust;
    FollowJetSound(grib->GetPosition());
    const float drag = ZNDataFiniteFloatOr(thrustDrag ? "Jetpack.XZWindResThrust" : "Jetpack.XZWindResNoThrust", 1.0f);
    v.x *= drag;
    v.z *= drag;
    // Thrust is already a change of speed per tick, while the acceleration is per millisecond and
    // needs the 20 ms of the tick.
    v = v + thrust + grib->GetAcceleration() * 20.0f;

    const XVector3 p = grib->GetPosition();
    ZNGribLogicEntity* self = GetActiveGrib();
    XVector3 n{0.0f, 1.0f, 0.0f};
    bool hit = m_bHull && m_Hull.Sweep(p, v, XVector3{0.0f, 0.0f, 0.0f}, 20, 0xFFFF);
    if (hit) {
        m_Hull.GetContactResponse(&n, kFirstHitPoint);
        // A hull resting on the land touches it at once: moving away from it (a lift-off) is
        // no landing and no bounce.
        hit = XVector3::Dot(n, v) < 0.0f;
    }
    if (hit) {
        const float t = m_Hull.GetEarliestHitTime();
        // The hull's place at the moment of contact, as the velocity is in distance per
        // millisecond.
        XVector3 c = p + v * t;
        const bool foot = m_Hull.PointHit(m_Hull.GetFirstHit()) != 0;
        if (self != nullptr) {
            XVector3 normal;
            (void)self->PushOutOfObjects(c, &c, &normal); // c stays when nothing overlaps
        }
        if (foot) {
            const float d = XVector3::Dot(n, v);
            // A landing needs a foot contact and a free place for the hull. Otherwise the Grib
            // keeps its old position and only its velocity changes.
            if (m_Hull.LinksClear(c.x, c.y, c.z)) {
                // Takes away just the part of the velocity that runs into the surface, so (0.1,
                // -0.2, 0) on flat ground becomes (0.1, 0, 0) and the sideways speed survives.
                v = v - n * d;
                m_bLandedThisTick = true;
                grib->SetPosition(c);
            } else {
                v = v - n * (kJetpackBounce * d);
            }
        } else {
            // A factor of 1 would stop the motion into the surface, and the extra 0.8 sends it
            // back: -0.2 against the normal becomes +0.16.
            v = v - n * (kJetpackBounce * XVector3::Dot(n, v));
        }
    } else {
        XVector3 next = p + v * 20.0f;
        XVector3 normal{0.0f, 0.0f, 0.0f};
        // Objects shift the new place first, and the hull check that follows tests the shifted
        // place, since the push could have moved it into land.
        const bool touched = self != nullptr && self->PushOutOfObjects(next, &next, &normal) != kNoCollisionObject;
        const bool clear = !m_bHull || m_Hull.LinksClear(next.x, next.y, next.z);
        if (!clear) {
            v = v * kBlockedBounce;
        } else {
            grib->SetPosition(next);
            // The fuel text stays where it was on ticks that touch an object.
            if (!touched)
                m_FuelTextPosition = next + XVector3{0.0f, 28.0f, 0.0f};
            if (touched) {
                // An object pushing upwards counts as ground to land on; any other contact bounces
                // the Grib off.
                if (normal.y > 0.0f)
                    m_bLandedThisTick = true;
                else
                    v = v - normal * (kJetpackBounce * XVector3::Dot(normal, v));
            }
        }
    }
    grib->SetVelocity(v);
}

void JetpackUtilityLogicEntity::ThrustOff()
{
    m_bThrust = false;
    StopRumble();
    // Update skips the flight while this is false, so the Grib stays under its own physics until
    // the next JetOn.
    m_bStarted = false;
    GetWeaponWorld().StopLoopSound(m_JetSound);
    m_JetSound = 0;
    m_JetLevel = kJetSoundQuietest;
    SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideOff);
    PostWeaponMessage(WeaponMsg::PackHide);
    GetWeaponWorld().SetCamera("Default");
}

void JetpackUtilityLogicEntity::Land()
{
    // The entity lives on after a landing, so the fuel that is left can be used for another
    // take-off. Clearing the boost lets that one start with plain thrust.
    ThrustOff();
    SetFloat("ZNGrib.JetpackThrust", 0.0f);
    m_SuperThrust = 0.0f;
}

void JetpackUtilityLogicEntity::OutOfFuel()
{
    // The flight is closed down first, and only then is the manager asked to end the utility,
    // which Land does not do.
    ThrustOff();
    PostWeaponMessage(WeaponMsg::HatHide);
    if (LogicalWeaponManagerService* manager = LogicalWeaponManagerService::Get())
        manager->EndUtility();
}
