/*
 * Finds launch velocities for the computer players' weapons and checks them against the land, with
 * all state in one shared context. A prepare call comes first: it resets the weapon's speeds,
 * acceleration, fuse and offsets, and a solve then moves the launch origin for its target. The
 * solvers ask the ballistic flight for candidate velocities, pass each to TestTrajectory for one
 * land sweep, and return at the first clear one. Failing that, they keep the try that struck
 * nearest the target, so the context holds a usable throw even when the result is false. Times are
 * in steps of one millisecond and speeds in units per step.
 */
#include "code/brantle/ai/AIShotContext.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>

namespace {
// Ten seconds of flight, one step per millisecond.
constexpr uint32_t kShotSweepSteps = 10000;
constexpr uint32_t kSightSweepSteps = 1000;
// A squared distance, so an unsolved shot reports a miss of 10000 units; a try that lands farther
// off than that is never kept as the best.
constexpr float kShotBestStart = 100000000.0f;

// A miss is reported as a hit time of steps + 1, which callers detect by comparing with the step
// count. The point is then where the free flight would be at the last step, so a failed or
// unobstructed try still has a position to measure from.
void LandShotSweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                   float* hitTime, XVector3* point)
{
    TrajectorySweep(start, velocity, acceleration, steps, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    if (query.IsHit(steps)) {
        *hitTime = query.HitTime;
        *point = query.HitPoint;
    } else {
        *hitTime = float(steps) + 1.0f;
        const float t = float(steps);
        *point = start + velocity * t + acceleration * (0.5f * t * t);
    }
}

XVector3 LandShotNormal()
{
    return GetLandContactNormal();
}

AIShotContext gShotContext;
AIShotSweepFunction gShotSweep = LandShotSweep;
AIShotNormalFunction gShotNormal = LandShotNormal;

bool ShotFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The flight starts where the weapon lets the payload go: the Grib turns to the target to throw,
// and the payload leaves that far ahead of its eye (and that far up), as the weapon launches it.
// Against a wall closer than that the flight is planned from the eye, as before the offset.
void LaunchTowards(const XVector3& target)
{
    AIShotContext& c = gShotContext;
    XVector3 origin = c.EyeOrigin;
    const float dx = target.x - c.Shooter.x, dz = target.z - c.Shooter.z;
    const float flat = std::sqrt(dx * dx + dz * dz);
    // With the target straight above or below there is no horizontal direction to move along, and
    // the division by flat would fail; only the upward offset applies then.
    if (c.LaunchAhead != 0.0f && flat > 0.0f && std::isfinite(flat)) {
        // dx / flat and dz / flat form a unit direction: with dx 30, dz 40 and LaunchAhead 10,
        // flat is 50 and the origin moves by 6 and 8.
        origin.x += dx / flat * c.LaunchAhead;
        origin.z += dz / flat * c.LaunchAhead;
    }
    origin.y += c.LaunchUp;
    // The eye is the fallback; the offset origin replaces it only after the way there has been
    // swept. An offset of zero skips the sweep.
    c.Origin = c.EyeOrigin;
    if (ShotFinite(origin) && !(origin.x == c.EyeOrigin.x && origin.y == c.EyeOrigin.y && origin.z == c.EyeOrigin.z)) {
        constexpr uint32_t kSteps = 100;
        float hitTime = 0.0f;
        XVector3 point;
        // A straight sweep with no acceleration that covers the offset in exactly 100 steps, so a
        // hit time above 100 means nothing lies between the eye and the launch point.
        gShotSweep(c.EyeOrigin, (origin - c.EyeOrigin) * (1.0f / float(kSteps)), {0, 0, 0}, kSteps, &hitTime, &point);
        if (hitTime > float(kSteps))
            c.Origin = origin;
    }
    // The flight must start at the same point as the sweeps, or the solved velocity would be
    // tested along another path.
    c.Flight.SetPosition(c.Origin);
}
} // namespace

AIShotContext& GetAIShotContext()
{
    return gShotContext;
}

// Null puts the landscape's own sweep back.
void SetAIShotSweep(AIShotSweepFunction sweep)
{
    gShotSweep = sweep != nullptr ? sweep : LandShotSweep;
}

void SetAIShotNormal(AIShotNormalFunction normal)
{
    gShotNormal = normal != nullptr ? normal : LandShotNormal;
}

XVector3 GetWindVector()
{
    // Direction is an angle in the horizontal plane: 0 blows along +x. Missing or non-finite data
    // leaves no wind.
    const float direction = ZNDataFiniteFloatOr("Wind.Direction", 0.0f);
    const float speed = ZNDataFiniteFloatOr("Wind.Speed", 0.0f);
    float sine = 0.0f, cosine = 1.0f;
    ZefDetSinCos(direction, sine, cosine);
    return {cosine * speed, 0.0f, sine * speed};
}

// Clears the fuse, launch offsets and bounce settings of the previous weapon, so a caller that
// needs them must set them after this call. The last solve's velocity, collision point and miss
// distance are left as they were.
void PrepareShotWith(int32_t weapon, const XVector3& shooter, const XVector3& origin, float minimumSpeed,
                     float maximumSpeed, const XVector3& acceleration)
{
    AIShotContext& c = gShotContext;
    c.Weapon = weapon;
    c.FlightTimeStep = c.SecondMultiplier = 1.0f;
    c.Shooter = shooter;
    c.Origin = origin;
    c.MinimumSpeed = minimumSpeed;
    c.MaximumSpeed = maximumSpeed;
    c.Acceleration = acceleration;
    c.Bounce = PayloadBounceSettings();
    c.FixedFuseMs = 0.0f;
    c.LaunchAhead = c.LaunchUp = 0.0f;
    c.EyeOrigin = origin;
    c.Flight = BallisticState();
    c.Flight.SetPosition(origin);
    c.Flight.SetAcceleration(acceleration);
}

bool PrepareShot(int32_t weapon, const XVector3& shooter, bool fromEyeLevel)
{
    XVector3 origin = shooter;
    if (fromEyeLevel)
        origin.y += ZNDataFiniteFloatOr("Grib.EyeLevelOffset", 0.0f);
    const char* name = weapon >= 0 ? ZnWeaponName(uint32_t(weapon)) : nullptr;
    ZefPtr<XDataResource> resource;
    const PayloadWeaponPropertiesContainer* properties =
        name != nullptr && BindWeaponProperties(name, &resource)
            ? GetWeaponProperties<PayloadWeaponPropertiesContainer>(resource)
            : nullptr;
    // The context is still reset, with zero speeds, so nothing of the previous weapon carries over
    // into a later solve.
    if (properties == nullptr) {
        PrepareShotWith(weapon, shooter, origin, 0.0f, 0.0f, {0, 0, 0});
        return false;
    }
    float gravity = 0.0f;
    if (properties->GetIsAffectedByGravity())
        gravity = ZNDataFiniteFloatOr(properties->GetIsLowGravity() ? "Gravity.Slow" : "Gravity", 0.0f) *
                  ZNDataFiniteFloatOr("Low.Gravity.Multiplier", 1.0f);
    // Wind acts as an acceleration added to gravity, not as a starting speed, so its effect grows
    // with the flight time.
    const XVector3 wind = properties->GetIsAffectedByWind() ? GetWindVector() : XVector3{0, 0, 0};
    const float base = properties->GetBasePower();
    // The maximum is the base plus the power range: a base of 0.1 and a power of 0.4 give speeds
    // from 0.1 to 0.5.
    PrepareShotWith(weapon, shooter, origin, base, base + properties->GetMaxPower(), wind + XVector3{0, gravity, 0});
    gShotContext.Bounce.ParallelDamping = properties->GetParallelMinBounceDamping();
    gShotContext.Bounce.TangentialDamping = properties->GetTangentialMinBounceDamping();
    gShotContext.Bounce.MinimumSpeed = ZNDataFiniteFloatOr("Bounce.MinSpeed", 0.0f);
    if (properties->GetIsLaunchedFromGrib()) {
        gShotContext.LaunchAhead = properties->GetLogicalLaunchZOffset();
        gShotContext.LaunchUp = properties->GetLogicalLaunchYOffset();
    }
    // A fuse the thrower cannot set: the payload goes off after its lifetime, wherever it is.
    const int32_t lifeTime = properties->GetLifeTime();
    if (!properties->GetHasAdjustableFuse() && properties->GetDetonatesOnExpiry() && lifeTime > 0)
        gShotContext.FixedFuseMs = float(std::min(lifeTime, 600000));
    return true;
}

void PrepareSuperSheepLaunch(const XVector3& shooter)
{
    PrepareShotWith(kWeaponBazooka, shooter, shooter, 0.0f, 0.5f, {0, ZNDataFiniteFloatOr("Gravity", 0.0f), 0});
}

// Passes when the land is met no earlier than about 10 steps before arrival, or not at all. For an
// arrival at 2000, a hit at 1995 passes and one at 1990 fails. The hit time and collision point
// are written on failure too, and the solvers measure their misses from them.
bool TestTrajectory(const XVector3& velocity, float arrivalTime)
{
    AIShotContext& c = gShotContext;
    float hitTime = 0.0f;
    gShotSweep(c.Origin, velocity, c.Acceleration, kShotSweepSteps, &hitTime, &c.CollisionPoint);
    c.HitTime = hitTime;
    // The sweep ends at step 10000, so longer flights are judged by that stretch only.
    const float limit = std::min(arrivalTime, 9989.0f);
    return limit - 10.0f < hitTime;
}

// Starts from the position and acceleration already in the flight, so a prepare must come first. A
// crossing at time zero is accepted only from the second attempt.
bool TestTrajectoryToHeight(const XVector3& velocity, float height)
{
    AIShotContext& c = gShotContext;
    c.Flight.SetVelocity(velocity);
    float t = 0.0f;
    if (!c.Flight.SolveTimeToHeight(height, &t, false) || !(t > 0.0f)) {
        if (!c.Flight.SolveTimeToHeight(height, &t, true) || !(t >= 0.0f))
            return false;
    }
    return TestTrajectory(velocity, t);
}

bool SolveBySpeedRange(const XVector3& target, float lowFraction, float highFraction)
{
    AIShotContext& c = gShotContext;
    // A zero velocity is how callers such as BounceToRest recognise that no try was kept.
    c.ResultVelocity = {0, 0, 0};
    c.MissDistance = std::sqrt(kShotBestStart);
    if (!ShotFinite(target) || !std::isfinite(lowFraction) || !std::isfinite(highFraction))
        return false;
    // The launch point depends on the direction to the target, so it is worked out again for each
    // solve.
    LaunchTowards(target);
    c.Flight.SetExtraVector(target);
    const float range = c.MaximumSpeed - c.MinimumSpeed;
    float lo = c.MinimumSpeed + lowFraction * range;
    const float hi = c.MinimumSpeed + highFraction * range;
    // The loop starts one step above the low end: for 0.1 to 0.6 the step is 0.05 and the tries
    // run from 0.15 to 0.6.
    float step = (hi - lo) / 10.0f;
    // An empty range means one fixed speed. Moving the start down by 1 with a step of 1 makes the
    // first try land on that speed and the second fall outside.
    if (step == 0.0f) {
        step = 1.0f;
        lo -= 1.0f;
    }
    // A reversed range tries nothing.
    if (!(step > 0.0f))
        return false;
    float best = kShotBestStart;
    XVector3 bestVelocity = {0, 0, 0}, bestPoint = c.CollisionPoint;
    XVector3 remembered[2] = {{0, 0, 0}, {0, 0, 0}};
    XVector3 rememberedVelocity[2] = {{0, 0, 0}, {0, 0, 0}};
    bool haveRemembered[2] = {false, false};
    for (int n = 1; n <= 11; ++n) {
        const float s = lo + float(n) * step;
        // The small tolerance keeps rounding from dropping the full-power try.
        if (!(s <= hi + 0.0000001f))
            break;
        c.Flight.Prepare();
        if (!c.Flight.SolveLaunchVelocity(s))
            continue;
        // The flat arc (shorter flight) first, then the high one.
        const XVector3 velocities[2] = {c.Flight.GetSecondVelocity(), c.Flight.GetVelocity()};
        const float times[2] = {c.Flight.GetSecondFlightTime(), c.Flight.GetFlightTime()};
        const int first = times[0] <= times[1] ? 0 : 1;
        for (int k = 0; k < 2; ++k) {
            const int i = k == 0 ? first : 1 - first;
            if (TestTrajectory(velocities[i], times[i])) {
                c.ResultVelocity = velocities[i];
                c.MissDistance = 0.0f;
                return true;
            }
            remembered[k] = c.CollisionPoint;
            rememberedVelocity[k] = velocities[i];
            haveRemembered[k] = true;
        }
        // Both arcs at this speed have been blocked; the nearer collision point wins, and on a tie
        // the earlier, slower throw stays.
        for (int k = 0; k < 2; ++k) {
            if (!haveRemembered[k])
                continue;
            const float d = (remembered[k] - target).LengthSquared();
            if (d < best) {
                best = d;
                bestVelocity = rememberedVelocity[k];
                bestPoint = remembered[k];
            }
        }
    }
    c.ResultVelocity = bestVelocity;
    c.CollisionPoint = bestPoint;
    c.MissDistance = std::sqrt(best);
    return false;
}

bool SolveByFlightTime(const XVector3& target)
{
    AIShotContext& c = gShotContext;
    c.ResultVelocity = {0, 0, 0};
    c.MissDistance = std::sqrt(kShotBestStart);
    if (!ShotFinite(target))
        return false;
    LaunchTowards(target);
    c.Flight.SetExtraVector(target);
    float best = kShotBestStart;
    XVector3 bestVelocity = {0, 0, 0}, bestPoint = c.CollisionPoint;
    // A fixed fuse leaves one flight time: arriving sooner, the payload would fly or roll on
    // past the target until it goes off.
    const bool fixed = c.FixedFuseMs > 0.0f;
    for (int m = 1; m <= (fixed ? 1 : 3); ++m) {
        // The same time twice: seconds in the context, milliseconds for the flight and the sweep.
        c.FlightTimeStep = fixed ? c.FixedFuseMs / 1000.0f : float(m);
        const float t = fixed ? c.FixedFuseMs : float(m) * 1000.0f;
        c.Flight.Prepare();
        if (!c.Flight.SolveLaunchVelocityForTime(t))
            continue;
        XVector3 v = c.Flight.GetVelocity();
        bool scaled = false;
        const float speedSquared = v.LengthSquared();
        // A throw beyond the weapon's power keeps its direction but is cut to the maximum speed.
        // It no longer arrives at the target at time t, so it can only count as a near miss.
        if (speedSquared > c.MaximumSpeed * c.MaximumSpeed) {
            v = v * (c.MaximumSpeed / std::sqrt(speedSquared));
            scaled = true;
        }
        // The sweep must run before the scaled check: swapping the two would skip it for a scaled
        // throw, and the distance below would use an older collision point.
        if (TestTrajectory(v, t) && !scaled) {
            c.ResultVelocity = v;
            c.MissDistance = 0.0f;
            return true;
        }
        const float d = (c.CollisionPoint - target).LengthSquared();
        if (d < best) {
            best = d;
            bestVelocity = v;
            bestPoint = c.CollisionPoint;
        }
    }
    // One more than the longest of the three ordinary times, left when no try was clear.
    c.FlightTimeStep = 4.0f;
    c.ResultVelocity = bestVelocity;
    c.CollisionPoint = bestPoint;
    c.MissDistance = std::sqrt(best);
    return false;
}

namespace {

constexpr int kShotBounceSegments = 10;
constexpr int kShotBounceRounds = 10;

// Follows the payload from the launch origin with the result velocity through at most 10 bounces
// while it is fast enough; the collision point is left where it comes to rest.
void ShotFollowBounces(float minimumSpeed, float floorHeight)
{
    AIShotContext& c = gShotContext;
    XVector3 p = c.Origin;
    XVector3 v = c.ResultVelocity;
    for (int segment = 0; segment < kShotBounceSegments && v.LengthSquared() > minimumSpeed; ++segment) {
        float hitTime = 0.0f;
        XVector3 hit;
        gShotSweep(p, v, c.Acceleration, kShotSweepSteps, &hitTime, &hit);
        // If the fall never reaches the floor height, the collision point stays at the last
        // bounce.
        if (hitTime > float(kShotSweepSteps - 1)) {
            // Nothing is met: the payload falls to the floor below the water.
            BallisticState fall;
            fall.SetPosition(p);
            fall.SetVelocity(v);
            fall.SetAcceleration(c.Acceleration);
            XVector3 floor;
            if (fall.GetPositionAtHeight(floorHeight, &floor, true))
                c.CollisionPoint = floor;
            return;
        }
        c.CollisionPoint = p = hit;
        // The speed at impact: an upward 0.3 under -0.0005 per step is -0.2 after 1000 steps. The
        // bounce needs this, not the launch speed.
        v = v + c.Acceleration * hitTime;
        // The land gives its contact normal unscaled: the payload bounces off it made a unit
        // vector (straight up when there is none), and so does the prediction. Unscaled, a
        // shallow normal barely turned the payload, which then seemed to lie still where it
        // first struck while the real one bounced on.
        XVector3 normal = gShotNormal();
        const float length = normal.Length();
        normal = length > 0.0f && std::isfinite(length) ? normal * (1.0f / length) : XVector3{0, 1, 0};
        if (!BouncePayload(&v, normal, c.Bounce))
            v = {0, 0, 0};
        if (!ShotFinite(v))
            return;
    }
}

} // namespace

bool BounceToRest(const XVector3& target)
{
    AIShotContext& c = gShotContext;
    // The first throw is the plain solve's, clear or closest.
    (void)SolveBySpeedRange(target, 0.0f, 1.0f);
    // Scaling a zero velocity would change nothing, so the rounds need a first throw.
    if (c.ResultVelocity.LengthSquared() == 0.0f)
        return false;
    const float minimumSpeed = ZNDataFiniteFloatOr("Bounce.MinSpeed", 0.0f);
    const float floorHeight = ZNDataFiniteFloatOr("Water.Level", 0.0f) - 100.0f;
    // Squared, like the rest distance it is divided by below.
    const float reach = (target - c.Shooter).LengthSquared();
    float best = kShotBestStart;
    XVector3 keptVelocity = c.ResultVelocity, keptRest = c.CollisionPoint;
    float step = 0.5f;
    bool success = false;
    for (int round = 0; round < kShotBounceRounds; ++round) {
        ShotFollowBounces(minimumSpeed, floorHeight);
        const float err = (target - c.CollisionPoint).LengthSquared();
        if (err < best) {
            best = err;
            keptVelocity = c.ResultVelocity;
            keptRest = c.CollisionPoint;
            // Doubling here and halving at the end of the round keep the exponent at 1 while
            // throws improve; each round without improvement halves it, for a gentler correction.
            step *= 2.0f;
            // Squared: within 10 units of the target is close enough.
            if (err <= 100.0f) {
                success = true;
                break;
            }
        }
        // Scale the throw by how far short of (or past) the target it came to rest.
        const float rest = (keptRest - c.Shooter).LengthSquared();
        // For a target 100 away and a rest 80 away the ratio is 10000 / 6400 = 1.5625. The first
        // correction multiplies the velocity by that, and if it does no better the next uses
        // exponent 0.5, a factor of 1.25.
        const float scale = rest > 0.0f ? ZefDetPow(reach / rest, step) : 1.0f;
        // Scales the best throw so far, not the last one, so a bad round does not add to the next.
        c.ResultVelocity = keptVelocity * (std::isfinite(scale) ? scale : 1.0f);
        step *= 0.5f;
    }
    // The last round leaves a scaled velocity that was never followed; the best followed throw and
    // its resting place go back together.
    c.ResultVelocity = keptVelocity;
    c.CollisionPoint = keptRest;
    c.MissDistance = std::sqrt(best);
    const float speedSquared = c.ResultVelocity.LengthSquared();
    // A speed above 10 units per step is refused even when the payload came to rest at the target.
    if (speedSquared == 0.0f || speedSquared > 100.0f || !ShotFinite(c.ResultVelocity))
        return false;
    return success;
}

// Overwrites the shared weapon, shooter, origin, result velocity and collision point, so read a
// solve's result before calling this, and prepare again before the next solve.
bool HasLineOfSight(int32_t weapon, const XVector3& shooter, const XVector3& target)
{
    AIShotContext& c = gShotContext;
    c.Weapon = weapon;
    c.Shooter = c.Origin = shooter;
    c.Origin.y += ZNDataFiniteFloatOr("Grib.EyeLevelOffset", 0.0f);
    if (!ShotFinite(target) || !ShotFinite(shooter))
        return false;
    c.ResultVelocity = target - c.Origin;
    // A target beyond any world's reach is out of sight (the land refuses to sweep that far); the
    // shot ends where it starts, so it leaves no best miss either.
    if (!std::isfinite(c.ResultVelocity.LengthSquared())) {
        c.ResultVelocity = {0, 0, 0};
        c.CollisionPoint = shooter;
        return false;
    }
    float hitTime = 0.0f;
    // One thousandth of the way per step, without gravity, so the hit time is the fraction of the
    // line covered, in thousandths.
    gShotSweep(c.Origin, c.ResultVelocity * 0.001f, {0, 0, 0}, kSightSweepSteps, &hitTime, &c.CollisionPoint);
    c.HitTime = hitTime;
    // Land met in the last hundredth of the way does not block the view: for a target 500 units
    // off, that is the final 5 units.
    return hitTime >= 990.0f;
}

// How long to hold the power for a launch speed. With a top of 2000 ms, a minimum of 0 and a
// maximum of 0.5, a speed of 0.25 gives 1000 ms. A speed below the minimum gives a negative time.
int32_t PowerUpTime(const XVector3& velocity)
{
    const AIShotContext& c = gShotContext;
    const float maximum = c.MaximumSpeed;
    int32_t top = 0;
    if (ZNGetDataInt("Tweaks.MaxPowerUpTime", &top) != S_OK)
        top = 0;
    if (!(maximum > 0.0f) || !ShotFinite(velocity))
        return 0;
    const float ms = float(top) * (velocity.Length() - c.MinimumSpeed) / maximum;
    // The clamp keeps the value within what an int32_t can hold, since converting a larger float
    // is undefined.
    return int32_t(std::clamp(ms, -1.0e9f, 1.0e9f));
}

// The angle above the horizontal in radians: level is 0, straight up is half of pi, and downward
// is negative. The direction (3, 4, 0) gives a ratio of 0.8 and about 0.927. A zero or non-finite
// direction counts as level.
float ElevationOf(const XVector3& direction)
{
    const float length = direction.Length();
    if (!(length > 0.0f) || !std::isfinite(length))
        return 0.0f;
    // Rounding can push the ratio just past 1, where the arc cosine has no value; hence the clamp.
    return 1.5707963f - ZefDetAcos(std::clamp(direction.y / length, -1.0f, 1.0f));
}
