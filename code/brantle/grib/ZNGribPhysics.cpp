// The Grib's 20 ms tick and its ground states: the state change rules, finding a state after
// spawning, walking over land and collision objects, vaults, the jump window, the passive Grib
// with its burning hops, and the physics override of the utilities that carry a Grib.
#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/grib/GribLogicHelpers.h"
#include "code/brantle/grib/GribMovementSwitches.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

namespace {

// Contact points of the hull used when it is swept down for ground, both in DropHull and when a
// state is sought after spawning.
constexpr uint16_t kFeet = 0x0F;
constexpr uint16_t kWholeHull = 0xFF;
// Counted down by 20 per tick and acted on once it is no longer positive, so the jump leaves in
// the thirteenth tick of kGPS_DetectJump: twelve ticks leave 10, the next gives -10.
constexpr int32_t kJumpWindowMs = 250;
constexpr int32_t kVaultMs = 250;
// The highest step a walking Grib climbs (by a vault) or steps down.
constexpr float kStepHeight = 20.0f;

// The names are indexed by the enum's value, so their order must match it. The unsigned cast turns
// a negative value into a large one, which also yields "?".
const char* StateName(ZNGribPhysicsStateEnum state)
{
    static const char* const kNames[] = {"kGPS_Ambulatory", "kGPS_DetectJump", "kGPS_Ballistic", "kGPS_Sliding",
                                         "kGPS_Vaulting",   "kGPS_Override",   "kGPS_Passive",   "kGPS_DeathThroes",
                                         "kGPS_DrownFloat", "kGPS_Undefined"};
    return uint32_t(state) < 10 ? kNames[state] : "?";
}

bool EditorEmptyLand()
{
    return GetLandscapeState().EditorEmptyLand;
}

} // namespace

// Runs the step of the present state, then the work common to all states, and returns the time
// left to the next multiple of 20 ms. At 47 that is 13; at 40 it is a full 20, never 0.
int32_t ZNGribLogicEntity::Update(uint32_t timeMs)
{
    const int32_t next = int32_t(20 - timeMs % 20);
    if (!m_bSpawned || m_bCleanedUp)
        return next;
    GameDataWriteHandle edit;
    GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit);
    if (d == nullptr)
        return next;
    d->SetLastLogicalUpdate(timeMs);
    if (IsActiveGrib() && m_ComputerControlled)
        CommandStep(d, timeMs);
    // The state at the start of the tick is kept because the step below may change it. The
    // abductee test further down asks where the tick began, not where it ended.
    const ZNGribPhysicsStateEnum began = d->GetPhysicsState();
    switch (began) {
    case kGPS_Ambulatory:
        UpdateWalking(d);
        break;
    case kGPS_DetectJump:
        UpdateDetectJump(d);
        break;
    case kGPS_Ballistic:
        UpdateBallistic(d);
        break;
    case kGPS_Sliding:
        UpdateSliding(d);
        break;
    case kGPS_Vaulting:
        UpdateVaulting(d);
        break;
    case kGPS_Override:
        CalculateGlobalControlInput(d);
        break;
    case kGPS_Passive:
        UpdatePassive(d);
        break;
    case kGPS_DeathThroes:
        UpdateDeathThroes(d);
        break;
    case kGPS_DrownFloat:
        UpdateDrownFloat(d);
        break;
    case kGPS_Undefined:
        EstablishPhysicsState(d);
        break;
    default:
        break;
    }
    // The step may have taken the Grib out of the match, in which case the drowning check, the
    // sphere and the support position must not be touched for it.
    if (!m_bSpawned)
        return next; // vaporised or unspawned in its own step
    if ((d->GetFlags() & kGribAbductee) != 0) {
        if (began == kGPS_Ambulatory || began == kGPS_Ballistic || began == kGPS_Sliding)
            UpdateAbductee(d);
    } else {
        m_ZapTimer = -1;
    }
    CheckDrowning(d);
    // The sphere rests on the Grib's position: its centre is 10 above and its radius is 10. It is
    // moved after the step so that it follows the final position of this tick.
    m_Sphere.SetPositionAndRadius(d->GetPosition() + XVector3{0, 10, 0}, 10.0f);
    // Recorded at the end of the tick, so that SupportObjectMoved can tell in the next one whether
    // the object has moved in between.
    if (m_SupportObject != kNoCollisionObject)
        m_SupportObjectPosition = CollisionManagerService::GetObject(m_SupportObject).Position;
    // Drops everything but the held bit, so a press is seen by the steps of one tick and cannot
    // start a second jump in the next.
    for (uint8_t& key : m_Keys)
        key &= kKeyHeld;
    return next;
}

// Changes the state with the rules and registrations that go with it. A change may be refused
// without notice, so a caller that depends on the new state has to read it back.
// EstablishPhysicsState sets the state directly and passes by all of this.
void ZNGribLogicEntity::ChangeState(GribDataContainer* d, ZNGribPhysicsStateEnum state)
{
    const ZNGribPhysicsStateEnum old = d->GetPhysicsState();
    // Dying and drowning are final here: no later change, not even from one of the two to the
    // other, gets through.
    if (old == kGPS_DeathThroes || old == kGPS_DrownFloat)
        return;
    // A pinned Grib can neither fall nor slide; other changes, such as the one to kGPS_Override,
    // still go through.
    if ((d->GetFlags() & kGribPinned) != 0 && (state == kGPS_Ballistic || state == kGPS_Sliding))
        return;
    // Leaving a vault for whatever state puts the Grib exactly on the vault's target, since the
    // blend in UpdateVaulting comes near it without reaching it. A cancelled vault relies on this
    // too, by making its start the target.
    if (old == kGPS_Vaulting)
        d->SetPosition(m_VaultTarget);
    d->SetPhysicsState(state);
    // Entering the ballistic state keeps the flag as it is; a change to another state clears it.
    if (state != kGPS_Ballistic)
        m_AirJumped = false;
    if (ZNNetworkLog* log = ZNGetNetworkLog()) {
        char text[96];
        ZNFormatString(text, sizeof(text), "ZNGribLogicEntity::ChangeState, pos id %i, to %s", m_GribIndex,
                       StateName(state));
        log->Log(__FILE__, __LINE__, text);
        log->LogVector(__FILE__, __LINE__, "  at", d->GetPosition(), true);
    }
    switch (state) {
    // Walking gives up the registration that falling and sliding take under their own names.
    // Vaulting and kGPS_Passive leave it as it was.
    case kGPS_Ambulatory:
        m_MovingRegistration.Reset();
        d->SetFlags(d->GetFlags() | kGribControlled);
        break;
    case kGPS_Ballistic:
        (void)ZNRegisterActiveObject("Grib Falling", __FILE__, __LINE__, &m_MovingRegistration);
        SetFallingAcceleration(d);
        break;
    case kGPS_Sliding:
        (void)ZNRegisterActiveObject("Grib Sliding", __FILE__, __LINE__, &m_MovingRegistration);
        m_SlideTimer = 0;
        m_SlideSpin = m_SlideSpinTarget = 0.0f;
        break;
    case kGPS_DeathThroes:
        m_MovingRegistration.Reset();
        m_ActiveRegistration.Reset();
        m_DamageRegistration.Reset();
        break;
    case kGPS_DrownFloat:
        m_BurningRegistration.Reset();
        break;
    default:
        break;
    }
}

bool ZNGribLogicEntity::LinksClearAt(GribDataContainer*, const XVector3& at)
{
    return m_Hull.LinksClear(at.x, at.y, at.z);
}

// Pushes the sphere out of objects, moving the position in place, and returns the object met or
// kNoCollisionObject. The callers read the normal only when an object is returned.
uint16_t ZNGribLogicEntity::PushOut(const XVector3& pivot, XVector3* position, XVector3* normal)
{
    uint16_t object = kNoCollisionObject;
    if (!m_Sphere.PushOutOfObjects(pivot, position, normal, &object, false))
        return kNoCollisionObject;
    return object;
}

// Sweeps the feet straight down and turns the distance into a height relative to the feet. The
// start must lie 20 above the feet for this to hold: a hit after 5 is a rise of 15, after 20 level
// ground, after 30 a drop of 10. Without a hit, 200 steps give a rise of -181 and the contact
// stays as the caller set it.
bool ZNGribLogicEntity::DropHull(const XVector3& from, uint32_t steps, float* rise, XVector3* contact)
{
    if (!m_Hull.Sweep(from, {0, -1, 0}, {0, 0, 0}, steps, kFeet)) {
        *rise = 20.0f - float(steps + 1);
        return false;
    }
    const float t = m_Hull.GetEarliestHitTime();
    *rise = 20.0f - t;
    *contact = from + XVector3{0, -t, 0};
    return true;
}

// Looks straight down for land and for objects and sets the Grib on the nearer of the two, land
// winning a tie. With land 300 below and an object 120 below, it stands on the object. With
// nothing near enough it falls. The distance 10001 stands for no hit, as it lies beyond the
// sweep's 10000.
void ZNGribLogicEntity::EstablishPhysicsState(GribDataContainer* d)
{
    const XVector3 p = d->GetPosition();
    float landDistance = 10001.0f;
    if (m_Hull.Sweep(p, {0, -1, 0}, {0, 0, 0}, 10000, kFeet))
        landDistance = m_Hull.GetEarliestHitTime();
    m_Sphere.SetPositionAndRadius(p + XVector3{0, 10, 0}, 10.0f);
    const uint16_t object = m_Sphere.FindFirstSweepHit({0, -1, 0}, 10000, kNoCollisionOwner);
    const float objectDistance =
        object != kNoCollisionObject ? float(CollisionManagerService::GetQueryHitTime()) : 10001.0f;
    if (objectDistance < 1000.0f) {
        if (landDistance <= objectDistance) {
            d->SetPosition(p + XVector3{0, -landDistance, 0});
        } else {
            d->SetPosition(p + XVector3{0, -objectDistance, 0});
            // The position is stored along with the object; otherwise the next check of the
            // support would compare against an old position and could take it for a movement.
            m_SupportObject = object;
            m_SupportObjectPosition = CollisionManagerService::GetObject(object).Position;
        }
        d->SetPhysicsState(kGPS_Ambulatory);
    } else if (landDistance <= 1000.0f) {
        d->SetPosition(p + XVector3{0, -landDistance, 0});
        d->SetPhysicsState(kGPS_Ambulatory);
    } else {
        d->SetPhysicsState(kGPS_Ballistic);
        GribNetLog(__FILE__, __LINE__, "ZNGribLogicEntity::EstablishPhysicsState going Ballistic");
    }
    // Comes last so that it overrides whichever state was found above; the position set there is
    // kept.
    if (EditorEmptyLand())
        d->SetPhysicsState(kGPS_Passive);
}

float ZNGribLogicEntity::TurnFactor() const
{
    // Without a current camera there is no turn factor: no turn.
    ZNCameraDirector* director = ZNGetCameraDirector();
    return director != nullptr && director->GetCurrentCameraKind() >= 0 ? 1.0f : 0.0f;
}

void ZNGribLogicEntity::SetHeading(GribDataContainer* d, float heading)
{
    XVector3 o = d->GetOrientation();
    o.y = heading;
    d->SetOrientation(o);
}

// Only sets the turn rate, in radians per millisecond; the callers apply it as rate times 20, so
// 0.001 turns by 0.02 in a tick. A mouse movement takes the place of the keys for one tick and
// leaves the rate alone. With both keys held, left wins.
void ZNGribLogicEntity::TurnOnTheSpot()
{
    if (m_AimMouseMoved) {
        m_AimMouseMoved = 0;
    } else if ((m_Keys[kGribKeyTurnLeft] & kKeyHeld) != 0) {
        PostAnimEvent(10, 0);
        m_TurnRate = BlendTowards(m_TurnRate, 0.001f, 3.0f, 0.0002f);
    } else if ((m_Keys[kGribKeyTurnRight] & kKeyHeld) != 0) {
        PostAnimEvent(11, 0);
        m_TurnRate = BlendTowards(m_TurnRate, -0.001f, 3.0f, 0.0002f);
    } else {
        PostAnimEvent(12, 0);
        m_TurnRate = 0.0f;
    }
}

// An exact comparison with the position recorded at the end of the last tick, so the smallest
// shift of the object counts.
bool ZNGribLogicEntity::SupportObjectMoved() const
{
    if (m_SupportObject == kNoCollisionObject)
        return false;
    return CollisionManagerService::GetObject(m_SupportObject).Position != m_SupportObjectPosition;
}

// Asks for a fall when the object underfoot has moved. The result tells the caller to end its
// step, since the Grib should no longer be handled as standing.
bool ZNGribLogicEntity::StandOnMovedSupport(GribDataContainer* d)
{
    if (!SupportObjectMoved())
        return false;
    PostAnimEvent(7, 0);
    GribNetLog(__FILE__, __LINE__, "ZNGribLogicEntity::UpdatePassive going Ballistic");
    ChangeState(d, kGPS_Ballistic);
    return true;
}

// The start and the stick's direction are kept because UpdateVaulting needs them to call the vault
// off.
void ZNGribLogicEntity::StartVault(GribDataContainer* d, const XVector3& target)
{
    m_VaultTarget = target;
    m_VaultDirection = d->GetInputImpulse();
    m_VaultStart = d->GetPosition();
    m_VaultTimer = kVaultMs;
    PostAnimEvent(9, 0);
    ChangeState(d, kGPS_Vaulting);
}

void ZNGribLogicEntity::CheckJumpStart(GribDataContainer* d)
{
    if ((d->GetFlags() & kGribNoFlips) != 0 || (m_Keys[kGribKeyJump] & kKeyPressed) == 0)
        return;
    m_JumpTimer = kJumpWindowMs;
    // Phase 2 means that the first press is still held, 0 that it was released, and 1 that the key
    // was pressed a second time. UpdateDetectJump picks the kind of jump from this.
    m_JumpPhase = 2;
    PostAnimEvent(2, 0);
    ChangeState(d, kGPS_DetectJump);
}

// Moves the Grib one step and sorts the result by the rise of the ground at the target: above 20
// is a wall, above 5 a vault up, from -5 to 5 plain walking, down to -20 a step down, and below
// that an edge to fall from. Without input it stands, turns and may start a jump.
void ZNGribLogicEntity::UpdateWalking(GribDataContainer* d)
{
    // The turn has passed on, so the Grib becomes passive and takes its passive step in the same
    // tick. UpdatePassive does the reverse; as both test IsActiveGrib, they do not call each other
    // in a circle.
    if (!IsActiveGrib()) {
        ChangeState(d, kGPS_Passive);
        d->SetVelocity({0, 0, 0});
        UpdatePassive(d);
        return;
    }
    ZNCameraDirector* director = ZNGetCameraDirector();
    const int32_t cameraKind = director != nullptr ? director->GetCurrentCameraKind() : 2;
    // Read every step of the active Grib: found by name once.
    static ZNDataHandle sMovementOff("Grib.WeaponDisableMovement");
    static ZNDataHandle sVelocityScale("Grib.VelocityScale");
    static ZNDataHandle sWalkSpeed("Grib.Walk.Speed");
    if (sMovementOff.IntOr(0) != 0 || d->GetArtilleryMode() || (d->GetFlags() & kGribNailed) != 0 ||
        cameraKind == kCameraKindPath) {
        UpdateImmobile(d);
        return;
    }
    // Without a camera manager (a test of the Grib alone) the Grib's own camera is assumed.
    if (cameraKind != 2 || !CalculateGlobalControlInput(d)) {
        // A standing Grib must check that its support is still in place. A moving one need not, as
        // it looks for its support anew in each step.
        if (StandOnMovedSupport(d))
            return;
        d->SetVelocity({0, 0, 0});
        CheckJumpStart(d);
        // The jump may just have started, and a Grib in kGPS_DetectJump must not be turned by the
        // rest of this step.
        if (d->GetPhysicsState() != kGPS_Ambulatory)
            return;
        TurnOnTheSpot();
        SetHeading(d, d->GetOrientation().y + TurnFactor() * m_TurnRate * 20.0f);
        return;
    }
    m_TurnRate = 0.0f;
    PostAnimEvent(1, 0);
    const XVector3 impulse = d->GetInputImpulse();
    // The walk speed counts relative to 0.004, so that value leaves the impulse as it is: 0.006
    // with a velocity scale of 2 gives a factor of 3.
    const float speed = sVelocityScale.FiniteFloatOr(1.0f) * (sWalkSpeed.FiniteFloatOr(0.004f) / 0.004f);
    const XVector3 position = d->GetPosition();
    XVector3 target = position + impulse * (20.0f * speed);
    // A zero impulse has no direction, so the old heading is kept.
    if (impulse.x != 0.0f || impulse.y != 0.0f || impulse.z != 0.0f)
        d->SetOrientation({0, YawFromDirection(impulse), 0});

    float rise = 0.0f;
    XVector3 contact = target;
    DropHull(target + XVector3{0, 20, 0}, 200, &rise, &contact);
    // Forgotten before the ground is sorted out; the branches below that end on an object set it
    // again.
    m_SupportObject = kNoCollisionObject;
    if (rise > kStepHeight)
        return; // a wall
    if (rise > 5.0f) {
        XVector3 c = contact + XVector3{0, 0.1f, 0};
        XVector3 n;
        uint8_t kind = 0;
        m_Hull.GetContactResponse(&n, kFirstHitPoint, &kind);
        const int32_t voxel = m_Hull.GetContactVoxel(kFirstHitPoint), frame = m_Hull.GetContactFrame(kFirstHitPoint);
        XVector3 objectNormal;
        const uint16_t object = PushOut(position, &c, &objectNormal);
        // An object whose surface faces upwards at all replaces the land as the ground to vault
        // onto, with its own normal and surface kind 0.
        if (object != kNoCollisionObject && objectNormal.y > 0.0f) {
            n = objectNormal;
            kind = 0;
            m_SupportObject = object;
        }
        if (GribShouldNotSlipOnLand(n.y, kind) && LinksClearAt(d, c)) {
            d->SetSupportNormal(n);
            d->SetSupportVoxel(uint16_t(voxel));
            d->SetSupportFrame(uint16_t(frame));
            m_SurfaceKind = kind;
            GribNetLogVector(__FILE__, __LINE__, "UpdateWalking GribShouldNotSlipOnLand ->Vaulting: old pos", position);
            StartVault(d, c);
        }
        return;
    }
    if (rise >= -5.0f) {
        XVector3 c = contact + XVector3{0, 0.1f, 0};
        XVector3 n;
        uint8_t kind = 0;
        m_Hull.GetContactResponse(&n, kFirstHitPoint, &kind);
        const int32_t voxel = m_Hull.GetContactVoxel(kFirstHitPoint), frame = m_Hull.GetContactFrame(kFirstHitPoint);
        XVector3 o;
        const uint16_t object = PushOut(position, &c, &o);
        if (object != kNoCollisionObject) {
            // The object's side is in the way, as its normal is neither clearly downward nor
            // steeply upward.
            if (o.y >= -0.1f && o.y < 0.8f) {
                if (XVector3::Dot(o, impulse) < 0.0f) {
                    // The Grib walks against the object, so a place on top of it is tried: 15 into
                    // it against its normal and 10 up, then pushed out again. With a normal of (1,
                    // 0, 0) that is 15 towards negative x. If the hull is clear there, the Grib
                    // vaults to it.
                    c = c - o * 15.0f + XVector3{0, 10, 0};
                    XVector3 unused;
                    PushOut(position, &c, &unused);
                    if (LinksClearAt(d, c)) {
                        d->SetSupportNormal(o);
                        // The value 0xffff marks a support that is not a land voxel; LandNewShape
                        // tests the frame for it.
                        d->SetSupportVoxel(0xffff);
                        d->SetSupportFrame(0xffff);
                        m_SurfaceKind = 0;
                        GribNetLogVector(__FILE__, __LINE__,
                                         "UpdateWalking ResolveSphericalCollisions ->Vaulting: old pos", position);
                        StartVault(d, c);
                        m_SupportObject = object;
                    }
                } else if (LinksClearAt(d, c)) {
                    d->SetSupportNormal(o);
                    m_SurfaceKind = 0;
                    d->SetPosition(c);
                    d->SetVelocity(impulse);
                    d->SetSupportVoxel(0xffff);
                    d->SetSupportFrame(0xffff);
                    m_SupportObject = object;
                }
            }
            CheckJumpStart(d);
            return;
        }
        // A slippery slope is refused only when the step goes against its normal, that is uphill.
        // Downhill the step is taken, and the slide test below decides what follows.
        if (XVector3::Dot(c - position, n) < 0.0f && !GribShouldNotSlipOnLand(n.y, kind)) {
            CheckJumpStart(d);
            return;
        }
        bool clear = false;
        // Tests the hull at the contact and then 1, 2, 3 and 4 higher, so that small unevenness
        // does not stop the walk. After the fifth failure the Grib stays where it was.
        for (int tries = 0; tries < 5 && !(clear = LinksClearAt(d, c)); ++tries)
            if (tries < 4)
                c.y += 1.0f;
        if (!clear) {
            CheckJumpStart(d);
            return;
        }
        d->SetSupportNormal(n);
        d->SetSupportVoxel(uint16_t(voxel));
        d->SetSupportFrame(uint16_t(frame));
        m_SurfaceKind = kind;
        d->SetPosition(c);
        d->SetVelocity(impulse);
        if (n.y < GetGribMovementTweaks().SlideCosine[GribSurfaceKind(kind)]) {
            PostAnimEvent(17, 0);
            ChangeState(d, kGPS_Sliding);
        }
        CheckJumpStart(d);
        return;
    }
    // The ground falls away.
    XVector3 t = target;
    // Before an edge is assumed, an object up to 5 below the old height is looked for, since the
    // hull's sweep over land does not find objects.
    t.y = position.y - 5.0f;
    XVector3 objectNormal = d->GetSupportNormal();
    uint16_t object = kNoCollisionObject;
    if (m_Sphere.PushOutOfObjectsVertically(position, &t, &objectNormal, &object, false) &&
        object != kNoCollisionObject) {
        if (!LinksClearAt(d, t))
            return;
        m_SupportObject = object;
        d->SetSupportNormal(objectNormal);
        d->SetPosition(t);
        d->SetVelocity(impulse);
        CheckJumpStart(d);
        return;
    }
    // A step down no higher than a vault is stepped down like a vault up, onto ground the Grib can
    // stand on: taken as a fall at the stick's speed (more than the walk's) with the steering the
    // held stick adds in the air, it carried the Grib over the next terraces of a hill, down into
    // the sea.
    if (rise >= -kStepHeight) {
        XVector3 c = contact + XVector3{0, 0.1f, 0};
        XVector3 n;
        uint8_t kind = 0;
        m_Hull.GetContactResponse(&n, kFirstHitPoint, &kind);
        const int32_t voxel = m_Hull.GetContactVoxel(kFirstHitPoint), frame = m_Hull.GetContactFrame(kFirstHitPoint);
        if (GribShouldNotSlipOnLand(n.y, kind) && LinksClearAt(d, c)) {
            d->SetSupportNormal(n);
            d->SetSupportVoxel(uint16_t(voxel));
            d->SetSupportFrame(uint16_t(frame));
            m_SurfaceKind = kind;
            GribNetLogVector(__FILE__, __LINE__, "UpdateWalking step down ->Vaulting: old pos", position);
            StartVault(d, c);
            return;
        }
    }
    // Holds a player's Grib at the edge when the cliff stop is on. A computer-controlled one goes
    // on and falls.
    if (!m_ComputerControlled && GribCliffStopOn()) {
        d->SetVelocity({0, 0, 0});
        CheckJumpStart(d); // a jump still leaves the edge
        return;
    }
    // The fall starts over the edge but at the old height. If the hull is caught there, up to 5
    // higher is tried; a Grib placed that way keeps walking, and its next step sorts the ground
    // again.
    t = target;
    t.y = position.y;
    if (LinksClearAt(d, t)) {
        d->SetPosition(t);
        Fall(d, impulse, {0, 0, 0}, true);
        return;
    }
    for (int raise = 0; raise < 5; ++raise) {
        t.y += 1.0f;
        if (LinksClearAt(d, t)) {
            d->SetPosition(t);
            return;
        }
    }
}

// The Grib cannot walk or start a jump here, but it can still turn. A stick direction sets the
// heading at once and takes precedence over the turn keys; a support that moves away still lets it
// fall.
void ZNGribLogicEntity::UpdateImmobile(GribDataContainer* d)
{
    d->SetVelocity({0, 0, 0});
    TurnOnTheSpot();
    if (CalculateGlobalControlInput(d))
        SetHeading(d, YawFromDirection(d->GetInputImpulse()));
    else
        SetHeading(d, d->GetOrientation().y + TurnFactor() * m_TurnRate * 20.0f);
    StandOnMovedSupport(d);
}

// Watches the jump key for the length of the window, then launches the jump that the key and the
// stick have chosen.
void ZNGribLogicEntity::UpdateDetectJump(GribDataContainer* d)
{
    if ((d->GetFlags() & kGribNoFlips) != 0)
        return;
    const uint8_t jump = m_Keys[kGribKeyJump];
    // The first press ends on release, or on a new press if the release fell between two ticks.
    // The charge is the time held: released in the fourth tick, the timer stands at 190 and the
    // charge is 60. A press in the same tick then moves straight on to phase 1.
    if (m_JumpPhase == 2 && ((jump & kKeyHeld) == 0 || (jump & kKeyPressed) != 0)) {
        m_JumpPhase = 0;
        m_JumpCharge = kJumpWindowMs - m_JumpTimer;
    }
    if ((jump & kKeyPressed) != 0 && m_JumpPhase == 0)
        m_JumpPhase = 1;
    m_JumpTimer -= 20;
    if (m_JumpTimer > 0)
        return;
    XVector3 f;
    DirectionFromYaw(d->GetOrientation().y, &f);
    CalculateGlobalControlInput(d);
    // The part of the input along the Grib's facing: positive is forward, negative backward.
    const float s = XVector3::Dot(f, d->GetInputImpulse());
    const GribMovementTweaks& t = GetGribMovementTweaks();
    XVector3 velocity = {0, 0, 0};
    auto ordinary = [&]() {
        velocity = {f.x * t.JumpAlong, t.JumpUp, f.z * t.JumpAlong};
        PostAnimEvent(3, 0);
    };
    auto flips = [&]() {
        if (s > 0.0f || (s == 0.0f && m_JumpForward)) {
            velocity = f * t.FlipAlong;
            velocity.y = t.FlipUp;
            PostAnimEvent(5, 0);
        } else {
            velocity = f * -t.BackflipAlong;
            velocity.y = t.BackflipUp;
            PostAnimEvent(4, 0);
        }
    };
    // The plain rules: one tap is an ordinary jump, two taps a flip, and a key held throughout a
    // vertical jump unless the stick points forward.
    if (m_ComputerControlled || !GribAltJumpOn()) {
        if (m_JumpPhase == 0) {
            ordinary();
        } else if (m_JumpPhase == 1) {
            flips();
        } else if (s <= 0.0f) {
            velocity = {0, t.VerticalUp, 0};
            PostAnimEvent(6, 0);
        } else {
            ordinary();
        }
    } else {
        // A key still held at the end of the window counts as a full charge.
        if (m_JumpPhase == 2) {
            m_JumpCharge = kJumpWindowMs;
            m_JumpPhase = 0;
        }
        if (m_JumpPhase == 0) {
            // Both parts go in quarter steps. With s at 0.03, 0.6 is cut to 0.5 of JumpAlong; a
            // backward stick gives a negative value and a jump backwards. A charge of 125 gives c
            // = 2 and 6/8 of JumpUp, so the height speed runs from half to the full value.
            const float q = std::trunc(20.0f * s * 4.0f) / 4.0f;
            const float c = std::trunc(float(m_JumpCharge) / float(kJumpWindowMs) * 4.0f);
            velocity = f * (t.JumpAlong * q);
            velocity.y = t.JumpUp * (c + 4.0f) / 8.0f;
            PostAnimEvent(3, 0);
        } else {
            m_JumpCharge = 0;
            flips();
        }
    }
    // The velocity is in place before ChangeState, which calls SetFallingAcceleration on entering
    // the fall.
    d->SetVelocity(velocity);
    d->SetAftertouch({0, 0, 0});
    d->SetFlags(d->GetFlags() | kGribControlled);
    GribNetLog(__FILE__, __LINE__, "ZNGribLogicEntity::UpdateDetectJump going Ballistic");
    ChangeState(d, kGPS_Ballistic);
}

void ZNGribLogicEntity::UpdateVaulting(GribDataContainer* d)
{
    CalculateGlobalControlInput(d);
    // Letting go of the stick, or turning it 90 degrees or more from the vault's direction, calls
    // the vault off. With the start as target, ChangeState puts the Grib back where it began.
    if (XVector3::Dot(m_VaultDirection, d->GetInputImpulse()) <= 0.0f) {
        m_VaultTarget = m_VaultStart;
        ChangeState(d, kGPS_Ambulatory);
        return;
    }
    m_VaultTimer -= 20;
    // Covers a fifth of the remaining way per tick: of 15, first 3, then 2.4. After twelve such
    // ticks about 7 percent is left, which ChangeState closes.
    if (m_VaultTimer > 0)
        d->SetPosition((d->GetPosition() * 4.0f + m_VaultTarget) * (1.0f / 5.0f));
    else
        ChangeState(d, kGPS_Ambulatory);
}

void ZNGribLogicEntity::UpdatePassive(GribDataContainer* d)
{
    if (IsActiveGrib()) {
        ChangeState(d, kGPS_Ambulatory);
        UpdateWalking(d);
    } else if (m_BurningRegistration) {
        UpdateBurning(d);
    } else {
        StandOnMovedSupport(d);
    }
}

// Makes a passive Grib fall when the land voxel it stood on is gone. One resting on an object is
// left to StandOnMovedSupport.
void ZNGribLogicEntity::LandNewShape(GribDataContainer* d)
{
    if (d->GetPhysicsState() != kGPS_Passive || m_SupportObject != kNoCollisionObject)
        return;
    if (d->GetSupportFrame() != 0xffff && IsVoxelPresent(d->GetSupportVoxel()))
        return;
    ChangeState(d, kGPS_Ballistic);
    d->SetFlags(d->GetFlags() & ~kGribControlled);
    PostAnimEvent(7, 0);
}

void ZNGribLogicEntity::UpdateBurning(GribDataContainer* d)
{
    if (d->m_PoolDamagePending.GetCount() < kDamageKindCount) {
        m_BurningRegistration.Reset();
        return;
    }
    int32_t* pools = d->m_PoolDamagePending.Edit(kDamageKindCount);
    const int32_t fire = pools[kDamageFire];
    if (fire < 1) {
        m_BurningRegistration.Reset();
        return;
    }
    // A hop moves 2 points from the fire pool to pool 0, and the fire pool stops at zero: 5 goes
    // to 3, 1 and 0 in three hops. The registration ends at the next call, which finds no fire
    // left.
    pools[kDamageFire] = fire - 2 > 0 ? fire - 2 : 0;
    pools[0] += 2;
    // Three draws in a fixed order. A draw added, dropped or swapped would shift the logic random
    // values that follow.
    const float r1 = ZefLogicRandomFloat(), r2 = ZefLogicRandomFloat(), r3 = ZefLogicRandomFloat();
    const GribMovementTweaks& t = GetGribMovementTweaks();
    // Spreads the hop around the present heading: a draw of 0.5 keeps it, 0 and 1 turn it by 90
    // degrees to either side.
    const float a = r1 * 3.1415927f + d->GetOrientation().y - 1.5707964f;
    XVector3 velocity;
    DirectionFromYaw(a, &velocity);
    velocity = velocity * ((r2 * 0.5f + 0.5f) * t.JumpAlong);
    velocity.y = (r3 * 0.75f + 0.25f) * t.JumpUp;
    PostAnimEvent(3, 0);
    d->SetVelocity(velocity);
    d->SetOrientation({0, a, 0});
    d->SetAftertouch({0, 0, 0});
    d->SetFlags(d->GetFlags() & ~kGribControlled);
    ChangeState(d, kGPS_Ballistic);
}

// A positive value adds its bits; zero or a negative one is a mask of the bits to keep. With 6
// set, -3 clears bit 2 and leaves 4, and -5 then clears the last one. Zero clears them all.
void ZNGribLogicEntity::OverridePhysics(GribDataContainer* d, int32_t value)
{
    if (value >= 1) {
        ChangeState(d, kGPS_Override);
        d->SetPhysicsOverride(d->GetPhysicsOverride() | uint32_t(value));
        d->SetFlags(d->GetFlags() | kGribControlled);
        PostAnimEvent(18, 0);
        return;
    }
    const uint32_t before = d->GetPhysicsOverride();
    d->SetPhysicsOverride(before & uint32_t(value));
    // The Grib falls only when the last bit goes, so one utility letting go does not drop it while
    // another holds it. Without a bit set before, nothing happens.
    if (before != 0 && d->GetPhysicsOverride() == 0) {
        d->SetForcedCameraOffset({0, 0, 0});
        GribNetLog(__FILE__, __LINE__, "ZNGribLogicEntity MsgOverridePhysics going Ballistic");
        ChangeState(d, kGPS_Ballistic);
        PostAnimEvent(7, 0);
    }
}
