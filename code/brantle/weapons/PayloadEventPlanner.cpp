/*
 * Turns one arc into the first thing that will happen on it. FindFirstPayloadEvent keeps a single
 * best event, which the fuse, the terminal speed and the three planes may replace in turn, and
 * then uses that event's time as the limit of the land sweep. The camera fields are copied
 * separately, so they can describe another event than the one returned. The planner keeps nothing
 * between calls, but LandscapePayloadProbe::SweepArc works through the land's shared collision
 * query.
 */
#include "code/brantle/weapons/PayloadEventPlanner.h"

#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"

#include <cmath>

namespace {

const XVector3 kPayloadEventPlannerUp{0.0f, 1.0f, 0.0f};

// The strict comparison leaves a tie with the candidate examined first: 400 against a best of 400
// is refused, 399 is taken. With nothing taken yet, each time wins.
bool IsEarlier(int32_t candidate, const PayloadPlannedEvent& best)
{
    return best.Kind == PayloadEventKind::None || best.Time < 0 || candidate < best.Time;
}

// Position and velocity are evaluated at the whole millisecond that is stored, not at the exact
// solution, so they agree with the arc at the event's time. The camera and land fields are left as
// they were.
void Take(PayloadPlannedEvent* best, PayloadEventKind kind, int32_t time, const PayloadArc& arc, const XVector3& normal)
{
    best->Kind = kind;
    best->Time = time;
    best->Position = arc.PositionAfter(static_cast<float>(time));
    best->Velocity = arc.VelocityAfter(static_cast<float>(time));
    best->Normal = normal;
}

void TakeForCamera(PayloadPlannedEvent* best)
{
    best->CameraTime = best->Time;
    best->CameraPosition = best->Position;
    best->CameraVelocity = best->Velocity;
}

// Flights longer than this are not planned in one piece (a fuse of a day is still a fuse; the
// clamp keeps the integer conversions of far-off solutions defined).
constexpr float kLongestPlan = 1.0e9f;

void CheckPlaneCrossing(PayloadPlannedEvent* best, const PayloadArc& arc, float height, PayloadEventKind kind)
{
    float solution = 0.0f;
    if (!SolveBallisticTimeToHeight(&solution, arc.Position, height, arc.Velocity, arc.Acceleration))
        return;
    // The negated test also refuses a NaN solution, which a plain "solution < 0" would let through
    // to the integer conversion.
    if (!(solution >= 0.0f) || solution > kLongestPlan)
        return;
    // Rounded up so that the event is not placed before the crossing: a solution of 812.3 is
    // planned at 813.
    const int32_t time = static_cast<int32_t>(std::ceil(solution));
    if (!IsEarlier(time, *best))
        return;
    Take(best, kind, time, arc, kPayloadEventPlannerUp);
}

} // namespace

const char* PayloadEventName(PayloadEventKind kind)
{
    switch (kind) {
    case PayloadEventKind::Expire:
        return "Payload.Expire";
    case PayloadEventKind::TerminalVelocity:
        return "Payload.TerminalVelocity";
    case PayloadEventKind::CollideWithWater:
        return "Payload.CollideWithWater";
    case PayloadEventKind::CollideWithDisarmPlane:
        return "Payload.CollideWithDisarmPlane";
    case PayloadEventKind::CollideWithExpiryPlane:
        return "Payload.CollideWithExpiryPlane";
    case PayloadEventKind::CollideWithLand:
        return "Payload.CollideWithLand";
    case PayloadEventKind::Detonate:
        return "Payload.Detonate";
    case PayloadEventKind::None:
        break;
    }
    return "";
}

bool LandscapePayloadProbe::SweepArc(const PayloadArc& arc, uint32_t limit, PayloadLandContact* contact)
{
    TrajectorySweep(arc.Position, arc.Velocity, arc.Acceleration, limit, true, 0, 0);
    // The sweep leaves its result in this shared query, so the values are copied out at once,
    // before another sweep can replace them.
    LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(limit))
        return false;
    contact->Time = query.HitStep;
    contact->Point = query.HitPoint;
    contact->RestVoxel = query.HitVoxel;
    contact->RestFrame = query.HitFrame;
    // A normal of zero length has no direction to normalise, so the contact then counts as level
    // ground.
    XVector3 normal = GetLandContactNormal();
    if (normal.LengthSquared() > 0.0f)
        normal.Normalise();
    else
        normal = kPayloadEventPlannerUp;
    contact->Normal = normal;
    return true;
}

PayloadPlannedEvent FindFirstPayloadEvent(const PayloadPlanInput& input, PayloadLandProbe& land)
{
    const PayloadArc& arc = input.Arc;
    PayloadPlannedEvent best;

    // The fuse: always taken when there is one, since it is examined first.
    if (input.TimeOfExpiration > 0) {
        // Both times are widened before the subtraction because the origin is unsigned and an
        // expired fuse must come out negative. Expiry 5000 with origin 5200 gives -200, which
        // becomes 0 and sets the flag.
        int64_t time = static_cast<int64_t>(input.TimeOfExpiration) - static_cast<int64_t>(arc.OriginTime);
        if (time < 0) {
            time = 0;
            best.ExpiryMovedToOrigin = true;
        }
        if (time > static_cast<int64_t>(kLongestPlan))
            time = static_cast<int64_t>(kLongestPlan);
        Take(&best, PayloadEventKind::Expire, static_cast<int32_t>(time), arc, kZeroVector);
        TakeForCamera(&best);
    }

    // Terminal speed: from here on the payload falls at constant speed.
    if (arc.Acceleration.y != 0.0f && input.TerminalVelocity != 0.0f) {
        // Solves v + a t = -TerminalVelocity. With v = -0.1, a = -0.001 and a terminal speed of
        // 0.5, t is -0.4 / -0.001 = 400 ms. A payload already falling faster gives a negative t,
        // which is moved to the origin.
        float t = (-input.TerminalVelocity - arc.Velocity.y) / arc.Acceleration.y;
        if (!(t >= 0.0f))
            t = 0.0f;
        if (t <= kLongestPlan) {
            const int32_t time = static_cast<int32_t>(t);
            if (IsEarlier(time, best))
                Take(&best, PayloadEventKind::TerminalVelocity, time, arc, kZeroVector);
        }
    }

    // Radius raises the plane: with water at 0 and a radius of 10 the event comes at height 10.
    // The camera copy is made before the lower planes are tried, so it keeps the water even if one
    // of them wins.
    CheckPlaneCrossing(&best, arc, input.WaterLevel + input.Radius, PayloadEventKind::CollideWithWater);
    if (best.Kind == PayloadEventKind::CollideWithWater)
        TakeForCamera(&best);
    CheckPlaneCrossing(&best, arc, input.WaterLevel - input.SinkDepth, PayloadEventKind::CollideWithDisarmPlane);
    CheckPlaneCrossing(&best, arc, input.WaterExpiryDepth, PayloadEventKind::CollideWithExpiryPlane);

    if (best.Kind != PayloadEventKind::None && best.Time > 0) {
        PayloadLandContact contact;
        // Compared in 64 bits because one time is unsigned and the other signed. A contact at 600
        // does not displace a fuse at 600.
        if (land.SweepArc(arc, static_cast<uint32_t>(best.Time), &contact) &&
            static_cast<int64_t>(contact.Time) < static_cast<int64_t>(best.Time)) {
            best.Kind = PayloadEventKind::CollideWithLand;
            best.Time = static_cast<int32_t>(contact.Time);
            // The position is the probe's own contact point, while the velocity still comes from
            // the arc at the contact's time.
            best.Position = contact.Point;
            best.Velocity = arc.VelocityAfter(static_cast<float>(contact.Time));
            best.Normal = contact.Normal;
            best.Land = contact;
            TakeForCamera(&best);
        }
    }
    return best;
}
