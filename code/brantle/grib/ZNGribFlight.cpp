// The Grib in the air and on slopes: flight under gravity, wind and aftertouch, landing or
// sliding, rebounds with the stuck counter, fall damage, impulses and the hit animation.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/grib/GribLogicHelpers.h"
#include "code/brantle/grib/GribMovementSwitches.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

namespace {

// Velocities are in units per millisecond and negative is downwards. Flight compares it with the
// vertical speed for the fast-fall event and with the speed into the surface for damage.
constexpr float kFallingFast = -0.3f;
// A blocked step adds 2 to the counter and a clear one takes 1 off, so ten blocked steps in a row
// from zero reach the limit.
constexpr int32_t kStuckLimit = 20;
// The fastest a push leaves a Grib, in units per ms: far above any weapon's push (doubled and
// all), low enough that the flight stays finite until the Grib lands or drowns.
constexpr float kMaxPushedSpeed = 10.0f;

// The velocity plus the push, slowed to the fastest push when it would be faster. The long form
// works in double precision, where no product of two finite floats overflows.
XVector3 PushedVelocity(const XVector3& velocity, const XVector3& direction, float magnitude)
{
    // The plain float sum is kept whenever it is finite and no faster than 10. A finite sum whose
    // square overflows fails the comparison and goes on to the double path.
    const XVector3 pushed = velocity + direction * magnitude;
    if (IsFiniteVector(pushed) && pushed.LengthSquared() <= kMaxPushedSpeed * kMaxPushedSpeed)
        return pushed;
    const double x = double(velocity.x) + double(direction.x) * double(magnitude);
    const double y = double(velocity.y) + double(direction.y) * double(magnitude);
    const double z = double(velocity.z) + double(direction.z) * double(magnitude);
    const double length = std::sqrt(x * x + y * y + z * z);
    // Float rounding can put the sum just over the limit when the double length is not over it;
    // the float sum then stands.
    if (!(length > double(kMaxPushedSpeed)))
        return pushed;
    // Scaling all three parts alike keeps the direction: a sum of (40, 0, 0) has length 40, so k
    // is 0.25 and the result is (10, 0, 0).
    const double k = double(kMaxPushedSpeed) / length;
    return {float(x * k), float(y * k), float(z * k)};
}

// Flight uses this only to choose animation events. Whether damage is dealt is decided separately
// in ApplyFallDamage, which treats the three flags differently.
bool NoFallDamage(uint32_t flags)
{
    return (flags & (kGribSkipFallDamage | kGribInvulnerable | kGribNoFallDamage)) != 0;
}

} // namespace

// Velocity, aftertouch and the control flag are in the record before the state changes, so the
// ballistic state starts from complete values. Without the control flag UpdateBallistic ignores
// keys and stick.
void ZNGribLogicEntity::Fall(GribDataContainer* d, const XVector3& velocity, const XVector3& aftertouch,
                             bool controlled)
{
    d->SetVelocity(velocity);
    d->SetAftertouch(aftertouch);
    d->SetFlags(controlled ? d->GetFlags() | kGribControlled : d->GetFlags() & ~kGribControlled);
    PostAnimEvent(7, 0);
    ChangeState(d, kGPS_Ballistic);
}

// The wind is horizontal, its angle running from +x towards +z. Mode 0 uses the speed as it is and
// mode 1 its square, so 0.5 gives 0.25 and a negative speed loses its sign; other modes give no
// wind.
XVector3 ZNGribLogicEntity::GetWindVector()
{
    const float a = ZNDataFiniteFloatOr("Wind.Direction", 0.0f), s = ZNDataFiniteFloatOr("Wind.Speed", 0.0f);
    const int32_t mode = ZNDataIntOr("Wind.Mode", 0);
    const float strength = mode == 0 ? s : (mode == 1 ? s * s : 0.0f);
    if (mode != 0 && mode != 1)
        return {0, 0, 0};
    return {ZefDetCos(a) * strength, 0, ZefDetSin(a) * strength};
}

void ZNGribLogicEntity::SetFallingAcceleration(GribDataContainer* d)
{
    // With the default values the result is -0.0005 downwards, which takes 0.01 off the vertical
    // velocity in each 20 ms step.
    XVector3 a = {0, ZNDataFiniteFloatOr("Gravity", -0.0005f) * ZNDataFiniteFloatOr("Low.Gravity.Multiplier", 1.0f), 0};
    if (const GribPotContainer* pot = GribPotRecord(); pot != nullptr && pot->GetWindAffectsGribs())
        a += GetWindVector() * pot->GetWindScale();
    d->SetAcceleration(a);
}

// Advances one 20 ms step exactly for constant acceleration: 200 is half of 20 squared. From rest
// at -0.0005 the Grib drops 0.1 and ends at -0.01. Aftertouch shifts the position but is not added
// to the stored velocity.
void ZNGribLogicEntity::IntegrateFlight(GribDataContainer* d)
{
    const XVector3 v = d->GetVelocity(), a = d->GetAcceleration();
    d->SetPosition(d->GetPosition() + (v + d->GetAftertouch()) * 20.0f + a * 200.0f);
    d->SetVelocity(v + a * 20.0f);
}

// Input adds up from step to step, and the total is cut back to AftertouchStrength with its
// direction kept. The squared comparison spares the root until the limit is passed.
void ZNGribLogicEntity::UpdateAftertouch(GribDataContainer* d)
{
    const GribMovementTweaks& t = GetGribMovementTweaks();
    XVector3 a = d->GetInputImpulse() * t.AftertouchDelta + d->GetAftertouch();
    const float lengthSquared = a.LengthSquared();
    if (lengthSquared > t.AftertouchStrengthSquared && lengthSquared > 0.0f)
        a = a * (t.AftertouchStrength / std::sqrt(lengthSquared));
    d->SetAftertouch(a);
}

// Ends a flight at the position already stored, with no fall damage. The support is written after
// the state change, so the caller's value is the one that remains.
void ZNGribLogicEntity::LandWhereStuck(GribDataContainer* d, float verticalSpeed, uint16_t support)
{
    PostAnimEvent(m_DamagedThisTurn ? 15 : 8, verticalSpeed);
    ChangeState(d, kGPS_Ambulatory);
    m_SupportObject = support;
}

void ZNGribLogicEntity::CheckAirJump(GribDataContainer* d)
{
    // The jump needs a fresh press from the active, human-played Grib, and m_AirJumped blocks a
    // second one while it is set.
    if (m_AirJumped || m_ComputerControlled || !IsActiveGrib() || (m_Keys[kGribKeyJump] & kKeyPressed) == 0 ||
        (d->GetFlags() & kGribNoFlips) != 0 || !GribJump2On())
        return;
    m_AirJumped = true;
    XVector3 v = d->GetVelocity();
    // The vertical speed is replaced, not added to, so a jump while falling at -0.2 starts as fast
    // as one at the top of the arc. Horizontal speed is kept.
    v.y = GetGribMovementTweaks().JumpUp;
    d->SetVelocity(v);
    PostAnimEvent(3, 0);
    GribNetLog(__FILE__, __LINE__, "ZNGribLogicEntity::CheckAirJump jumped again");
}

// Runs one 20 ms step. A hit predicted within the step is resolved at the contact as a rebound, a
// landing or a slide; otherwise the flight is integrated and the new spot is checked against
// objects and links.
void ZNGribLogicEntity::UpdateBallistic(GribDataContainer* d)
{
    // Input comes before the sweep, so this step's aftertouch and air jump are part of the
    // predicted path.
    if ((d->GetFlags() & kGribControlled) != 0) {
        CalculateGlobalControlInput(d);
        UpdateAftertouch(d);
        CheckAirJump(d);
    }
    const XVector3 v = d->GetVelocity() + d->GetAftertouch();
    const XVector3 start = d->GetPosition();
    // A value beyond the 40 ms sweep stands for no hit and fails the 20 ms test below.
    float hitTime = 41.0f;
    if (m_Hull.Sweep(start, v, d->GetAcceleration(), 40, 0xFF))
        hitTime = m_Hull.GetEarliestHitTime();
    m_SupportObject = kNoCollisionObject;
    if (hitTime <= 20.0f) {
        // The contact is copied out of m_Hull up front, so the landing code below works from this
        // hit whatever the later calls do with the hull.
        XVector3 c;
        m_Hull.GetContactOffset(kFirstHitPoint, &c);
        XVector3 n;
        uint8_t kind = 0;
        m_Hull.GetContactResponse(&n, kFirstHitPoint, &kind);
        const int32_t voxel = m_Hull.GetContactVoxel(kFirstHitPoint), frame = m_Hull.GetContactFrame(kFirstHitPoint);
        const bool foot = m_Hull.PointHit(m_Hull.GetFirstHit()) != 0;
        XVector3 objectNormal;
        const uint16_t touched = PushOut(start, &c, &objectNormal);
        // A spot the links cannot take is never stored: the Grib stays where it was and is sent
        // back, or lands there once the counter reaches its limit.
        if (!LinksClearAt(d, c)) {
            m_StuckCounter += 2;
            if (m_StuckCounter >= kStuckLimit) {
                LandWhereStuck(d, v.y, kNoCollisionObject);
                return;
            }
            const XVector3 r = start - c;
            d->SetFlags(d->GetFlags() & ~kGribControlled);
            // With no offset between start and contact there is no direction to bounce in, so the
            // velocity is simply turned round.
            if (r.x == 0.0f && r.y == 0.0f && r.z == 0.0f) {
                d->SetVelocity(-d->GetVelocity());
            } else {
                Rebound(d, GribNormalised(r));
                PostAnimEvent(23, 0);
            }
            return;
        }
        if (m_StuckCounter > 0)
            --m_StuckCounter;
        d->SetPosition(c);
        d->SetSupportNormal(n);
        d->SetSupportVoxel(uint16_t(voxel));
        d->SetSupportFrame(uint16_t(frame));
        // Only a foot contact on ground less steep than about 78 degrees (normal y of at least
        // 0.2) can become a landing or a slide. Anything else bounces.
        if (!foot || n.y < 0.2f) {
            Rebound(d, n);
            PostAnimEvent(23, 0);
            return;
        }
        // Splits the motion into a part into the surface and a part along it. For w = (0.1, -0.4,
        // 0) on flat ground, into is -0.4 and along is (0.1, 0, 0).
        const XVector3 w = d->GetVelocity() + d->GetAftertouch();
        const float into = XVector3::Dot(w, n);
        const XVector3 along = w - n * into;
        m_SurfaceKind = kind;
        // A mostly head-on hit counts as half the squared sliding speed, which makes standing
        // likelier. In the example above 0.16 exceeds 0.01, so s becomes 0.005.
        float s = along.LengthSquared();
        if (into * into > s)
            s *= 0.5f;
        const GribMovementTweaks& t = GetGribMovementTweaks();
        const int k = GribSurfaceKind(kind);
        const uint32_t flags = d->GetFlags();
        // Standing needs ground flat enough for its surface kind and a slow enough glide. The two
        // fall-damage flags force it on any slope that got this far.
        if ((n.y > t.SlideCosine[k] && s < t.StartSlideSpeedSquared[k]) ||
            (flags & (kGribSkipFallDamage | kGribNoFallDamage)) != 0) {
            // Once the Grib has been damaged this turn the limit of 1000 lets practically any
            // impact speed choose event 15, not just a hard one.
            const float limit = m_DamagedThisTurn ? 1000.0f : kFallingFast;
            if (into <= limit && !m_BurningRegistration && !NoFallDamage(flags))
                PostAnimEvent(15, 0);
            else
                PostAnimEvent(8, into);
            // A hard landing stops the Grib dead, while a soft one keeps its horizontal glide for
            // walking on.
            if (into < kFallingFast) {
                ApplyFallDamage(d, into);
                d->SetVelocity({0, 0, 0});
            } else {
                d->SetVelocity({along.x, 0, along.z});
            }
            ChangeState(d, kGPS_Ambulatory);
            m_SupportObject = touched;
            return;
        }
        // Starting to slide does not spare the Grib: a hard impact is charged first, then only the
        // motion along the surface is kept.
        if (into < kFallingFast)
            ApplyFallDamage(d, into);
        d->SetVelocity(along);
        PostAnimEvent(17, along.y);
        ChangeState(d, kGPS_Sliding);
        return;
    }
    const XVector3 old = d->GetPosition();
    // Remembered so that event 22 is posted once, on the step that crosses the limit: from -0.295
    // to -0.305 posts it, and the next step already starts fast.
    const bool wasSlow = d->GetVelocity().y > kFallingFast;
    IntegrateFlight(d);
    if (!NoFallDamage(d->GetFlags()) && wasSlow && d->GetVelocity().y <= kFallingFast && !m_DamagedThisTurn)
        PostAnimEvent(22, 0);
    XVector3 c = d->GetPosition();
    XVector3 o;
    const uint16_t touched = PushOut(old, &c, &o);
    const bool clear = LinksClearAt(d, c);
    if (clear) {
        d->SetPosition(c);
        if (m_StuckCounter > 0)
            --m_StuckCounter;
        if (touched != kNoCollisionObject) {
            // An object whose push is within about 37 degrees of straight up serves as a floor and
            // becomes the support; a steeper one throws the Grib back.
            if (o.y >= 0.8f) {
                LandWhereStuck(d, v.y, touched);
            } else {
                Rebound(d, o);
                PostAnimEvent(23, 0);
            }
        }
        return;
    }
    // Must be taken before the old position is restored, as it needs the blocked position that
    // integration has just stored.
    const XVector3 back = GribNormalised(old - d->GetPosition());
    d->SetPosition(old);
    m_StuckCounter += 2;
    if (m_StuckCounter < kStuckLimit) {
        Rebound(d, back);
        PostAnimEvent(23, 0);
    } else {
        LandWhereStuck(d, v.y, touched);
    }
}

// Expects a unit normal. Aftertouch is folded into the reflected velocity and then cleared, so it
// is not counted twice, and the player loses control for the rest of the flight.
void ZNGribLogicEntity::Rebound(GribDataContainer* d, const XVector3& normal)
{
    XVector3 u = d->GetAftertouch() + d->GetVelocity();
    ReflectOffSurface(&u, normal, 0.3f, 1.0f, 0.01f);
    d->SetVelocity(u);
    d->SetAftertouch({0, 0, 0});
    d->SetFlags(d->GetFlags() & ~kGribControlled);
    // Nothing is left to carry the Grib away. On an upward-facing surface it starts sliding;
    // against a wall or ceiling it gets a small downward speed and one step at once, so it does
    // not hang there.
    if (u.x == 0.0f && u.z == 0.0f && u.y <= 0.0f) {
        if (normal.y > 0.0f) {
            PostAnimEvent(8, 0);
            ChangeState(d, kGPS_Sliding);
        } else {
            d->SetVelocity({0, -0.01f, 0});
            IntegrateFlight(d);
        }
    }
    if (ZNNetworkLog* log = ZNGetNetworkLog()) {
        log->LogVector(__FILE__, __LINE__, "ZNGribLogicEntity::Rebound normal=", normal, true);
        log->LogVector(__FILE__, __LINE__, "  new vel=", d->GetVelocity(), true);
    }
}

// Takes the speed into the surface, negative for an impact. An invulnerable Grib leaves before the
// flags are touched, kGribSkipFallDamage is used up by one landing, and kGribNoFallDamage stays.
void ZNGribLogicEntity::ApplyFallDamage(GribDataContainer* d, float speed)
{
    const uint32_t flags = d->GetFlags();
    if ((flags & kGribInvulnerable) != 0)
        return;
    if ((flags & (kGribSkipFallDamage | kGribNoFallDamage)) != 0) {
        d->SetFlags(flags & ~kGribSkipFallDamage);
        return;
    }
    const float ratio = ZNDataFiniteFloatOr("Grib.FallDamageRatio", 10.0f);
    // The amount grows with the speed beyond the limit and is at least 1. At -0.55 with a ratio of
    // 10 the raw value is 2.5, which gives 3.
    const float raw = (kFallingFast - speed) * ratio;
    // Bounded so that no fall, however fast, wraps the damage.
    const int32_t damage = raw < 1.0e6f ? int32_t(raw) + 1 : 1000000;
    ZNStartRumble(0, 100, d->GetPosition(), 500);
    TakeDamage(damage, kDamageFall);
}

void ZNGribLogicEntity::EndSlide(GribDataContainer* d)
{
    PostAnimEvent(8, 0);
    ChangeState(d, kGPS_Ambulatory);
    m_StuckCounter = 0;
}

// Runs one 20 ms step: updates spin and velocity, then drops the hull from above the next spot. A
// high result is an obstacle, a low one means the ground has gone, and one within 5 units is
// followed.
void ZNGribLogicEntity::UpdateSliding(GribDataContainer* d)
{
    if ((d->GetFlags() & kGribControlled) != 0)
        CalculateGlobalControlInput(d);
    m_SlideTimer += 20;
    m_SlideSpin = BlendTowards(m_SlideSpin, m_SlideSpinTarget, 3.0f, 0.03490658f);
    SetHeading(d, d->GetOrientation().y + m_SlideSpin);
    d->SetAngularVelocity({0, m_SlideSpin, 0});
    const XVector3 n = d->GetSupportNormal();
    const float a = d->GetAcceleration().y;
    // The horizontal pull of the slope with its sign reversed, so g points uphill and is
    // subtracted below. With a = -0.0005 and n = (0.6, 0.8, 0), g.x is -0.00024 and the step adds
    // 0.0048 to v.x.
    const XVector3 g = {n.x * n.y * a, 0, n.z * n.y * a};
    XVector3 v = d->GetVelocity() - g * 20.0f;
    if ((d->GetFlags() & kGribControlled) != 0) {
        const XVector3 input = d->GetInputImpulse();
        // Steering downhill while still moving uphill is six times as strong as other steering, so
        // the Grib can turn back quickly.
        if (XVector3::Dot(g, input) < 0.0f && XVector3::Dot(g, v) > 0.0f)
            v += input * (20.0f * 0.003f);
        else
            v += input * (20.0f * 0.0005f);
    }
    const GribMovementTweaks& t = GetGribMovementTweaks();
    // Friction is a factor applied once per step and belongs to the surface of the last contact,
    // as this step's contact is not known yet.
    v = v * t.SlideFriction[GribSurfaceKind(m_SurfaceKind)];
    d->SetVelocity(v);
    const XVector3 position = d->GetPosition();
    XVector3 top = position + v * 20.0f + XVector3{0, 20, 0};
    float rise = 0.0f;
    XVector3 contact = top;
    DropHull(top, 300, &rise, &contact);
    if (rise > 5.0f) {
        const int k = GribSurfaceKind(m_SurfaceKind);
        // The sweep runs only for a slide that is fast enough, and the code below needs the hit it
        // finds: without one there is no normal to bounce from.
        if (d->GetVelocity().LengthSquared() < t.StartSlideSpeedSquared[k] ||
            !m_Hull.Sweep(top, v, {0, 0, 0}, 20, 0xFF)) {
            EndSlide(d);
            return;
        }
        XVector3 n2;
        m_Hull.GetContactResponse(&n2, kFirstHitPoint);
        Rebound(d, n2);
        // Here v is still the velocity from before the rebound. The spin target moves halfway to a
        // value whose sign depends on the side that was struck.
        m_SlideSpinTarget = (XVector3::Dot(XVector3::Cross(n2, v), n) * 3.0f + m_SlideSpinTarget) / 2.0f;
        m_StuckCounter += 2;
    } else if (rise < -5.0f) {
        // The ground has fallen away, so the part of the velocity along the old normal is removed
        // and the Grib leaves at its present height, without player control.
        v = v - n * XVector3::Dot(v, n);
        XVector3 at = top;
        at.y = position.y;
        if (!LinksClearAt(d, at)) {
            EndSlide(d);
            return;
        }
        d->SetPosition(at);
        d->SetVelocity(v);
        Fall(d, v, {0, 0, 0}, false);
    } else {
        XVector3 c = contact + XVector3{0, 0.1f, 0};
        XVector3 n2;
        uint8_t kind = 0;
        m_Hull.GetContactResponse(&n2, kFirstHitPoint, &kind);
        m_SurfaceKind = kind;
        const int32_t voxel = m_Hull.GetContactVoxel(kFirstHitPoint), frame = m_Hull.GetContactFrame(kFirstHitPoint);
        XVector3 o;
        if (PushOut(position, &c, &o) != kNoCollisionObject) {
            // Only the sideways part of an object's push turns the slide. Dropping y changes the
            // length, hence the normalising below.
            o.y = 0.0f;
            if (o.x != 0.0f || o.z != 0.0f) {
                Rebound(d, GribNormalised(o));
                m_StuckCounter += 2;
            }
        }
        if (!LinksClearAt(d, c)) {
            EndSlide(d);
            return;
        }
        // A step that met an object has just added 2, so it still nets 1 and sliding along an
        // object ends after a while.
        if (m_StuckCounter > 0)
            --m_StuckCounter;
        d->SetPosition(c);
        d->SetSupportVoxel(uint16_t(voxel));
        d->SetSupportFrame(uint16_t(frame));
        m_SlideSpinTarget -= 2.0f * XVector3::Dot(XVector3::Cross(n2, n), v);
        d->SetSupportNormal(n2);
        const int k = GribSurfaceKind(kind);
        // Standing up needs both gentle ground and a speed under the stop limit, taken for the
        // surface just reached and not the previous one.
        if (n2.y > t.SlideCosine[k] && d->GetVelocity().LengthSquared() < t.StopSlideSpeedSquared[k]) {
            PostAnimEvent(8, 0);
            ChangeState(d, kGPS_Ambulatory);
        }
    }
    // The state is checked again because the branches above may already have started a flight or
    // ended the slide, and EndSlide would force the Grib to walk.
    if (m_StuckCounter >= kStuckLimit && d->GetPhysicsState() == kGPS_Sliding)
        EndSlide(d);
}

void ZNGribLogicEntity::ImpulseGrib(float magnitude, const XVector3& direction, bool trackCamera)
{
    GameDataWriteHandle edit;
    GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit);
    // A push that is no number pushes nowhere.
    if (d == nullptr || !std::isfinite(magnitude) || !IsFiniteVector(direction))
        return;
    const ZNGribPhysicsStateEnum state = d->GetPhysicsState();
    const bool flying = state == kGPS_Ballistic;
    // A Grib already flying faster than 0.1 does not draw the camera again.
    if (flying && d->GetVelocity().LengthSquared() > 0.01f)
        trackCamera = false;
    if (!d->GetMovedByImpulse()) {
        d->SetFlags(d->GetFlags() & ~kGribControlled);
        GribNetLog(__FILE__, __LINE__, "ZNGribLogicEntity::ImpulseGrib going Ballistic");
        ChangeState(d, kGPS_Ballistic);
        return;
    }
    if (const GribPotContainer* pot = GribPotRecord(); pot != nullptr && pot->GetStickyMode())
        magnitude *= pot->GetStickyModeScale();
    if (state == kGPS_DeathThroes || state == kGPS_DrownFloat)
        return;
    // A push along or away from the ground lifts the Grib into flight. One that presses a grounded
    // Grib into its surface turns into a slide.
    if (flying || XVector3::Dot(d->GetSupportNormal(), direction) >= 0.0f) {
        const XVector3 velocity = PushedVelocity(d->GetVelocity(), direction, magnitude);
        d->SetVelocity(velocity);
        XVector3 f;
        DirectionFromYaw(d->GetOrientation().y, &f);
        const XVector3 h = GribNormalised({direction.x, 0, direction.z});
        const float i = XVector3::Dot(f, h);
        // Pushed against its facing, the Grib keeps looking back at the source, so its yaw is half
        // a turn from the flight. Otherwise it turns to face the way it flies.
        if (i < -0.5f) {
            d->SetOrientation({0, YawFromDirection(velocity) + 3.1415927f, 0});
            PostAnimEvent(14, 0);
        } else if (h.x == 0.0f && h.z == 0.0f) {
            PostAnimEvent(13, 0);
        } else {
            d->SetOrientation({0, YawFromDirection(velocity), 0});
            // For a sideways push the value tells the side: facing (0, 0, 1) and pushed along (1,
            // 0, 0) gives 1, the opposite push -1. A push from behind gives 0.
            PostAnimEvent(13, i < 0.4f ? f.z * h.x - f.x * h.z : 0.0f);
        }
        d->SetFlags(d->GetFlags() & ~kGribControlled);
        GribNetLog(__FILE__, __LINE__, "ZNGribLogicEntity::ImpulseGrib going Ballistic");
        ChangeState(d, kGPS_Ballistic);
    } else {
        XVector3 v = PushedVelocity(d->GetVelocity(), direction, magnitude);
        const XVector3 n = d->GetSupportNormal();
        // Removes the part pressing into the ground. On flat ground a velocity of (0.3, -0.4, 0)
        // becomes (0.3, 0, 0).
        v = v - n * XVector3::Dot(n, v);
        d->SetVelocity(v);
        d->SetFlags(d->GetFlags() & ~kGribControlled);
        ChangeState(d, kGPS_Sliding);
        // A source one direction vector behind the Grib makes the clip follow the push.
        PlayHitAnimation(d->GetPosition() - direction, false);
    }
    if (trackCamera)
        if (ZNCameraDirector* director = ZNGetCameraDirector())
            director->TrackFlyingGrib(m_GribIndex);
}

// Compares the horizontal direction away from the source with the heading. Front and back each
// cover 120 degrees and the two sides 60 each. A source straight above, below or at the Grib
// counts as front.
void ZNGribLogicEntity::PlayHitAnimation(const XVector3& source, bool nailed)
{
    const GribDataContainer* d = Data();
    if (d == nullptr)
        return;
    const XVector3 away = d->GetPosition() - source;
    const XVector3 u = GribNormalised({away.x, 0.0f, away.z});
    const float heading = d->GetOrientation().y;
    float sine = 0.0f, cosine = 1.0f;
    ZefDetSinCos(heading, sine, cosine);
    const float facing = u.x * sine + u.z * cosine;
    const char* clip = nullptr;
    if ((u.x == 0.0f && u.z == 0.0f) || facing < -0.5f) {
        clip = nailed ? "NailedHitFront" : "HitFront";
    } else if (facing > 0.5f) {
        clip = nailed ? "NailedHitBack" : "HitBack";
    } else {
        // The axis a quarter turn from the heading settles the side. In this branch the part along
        // it is at least 0.86 in size, so the -0.5 test only reads its sign.
        ZefDetSinCos(heading + 1.5707964f, sine, cosine);
        const bool left = u.x * sine + u.z * cosine < -0.5f;
        clip = left ? (nailed ? "NailedHitLeft" : "HitLeft") : (nailed ? "NailedHitRight" : "HitRight");
    }
    RequestClip(clip, true);
}
