/*
 * Moves a ghost girder in steps and, when the spot is free, has the landscape add the piece. An
 * update does one stage: the start, the reading of the keys, or one of three test phases, the last
 * of which decides on the move. The phases share the candidate point, its twelve test points and
 * the flags ending in Now; Decide turns these into the settled flags that IsRed and Place read.
 * Placing is accepted only between test rounds. A placed girder, or a cancel after one, sets
 * kFinished and goes out through the base weapon's firing.
 */
#include "code/brantle/weapons/GirderKitLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(GirderKitLogicEntity, BaseWeaponLogicEntity)

namespace {

// In the order of the Interest enumeration.
const char* const kGirderKitLogicEntityInterestNames[] = {"Girder.Place",
                                                          "Girder.Cancel",
                                                          "Girder.Raise.Pressed",
                                                          "Girder.Raise.Released",
                                                          "Girder.Lower.Pressed",
                                                          "Girder.Lower.Released",
                                                          "Girder.Move.Forward.Pressed",
                                                          "Girder.Move.Forward.Released",
                                                          "Girder.Move.Backward.Pressed",
                                                          "Girder.Move.Backward.Released",
                                                          "Girder.Move.Left.Pressed",
                                                          "Girder.Move.Left.Released",
                                                          "Girder.Move.Right.Pressed",
                                                          "Girder.Move.Right.Released",
                                                          "Input.OpenPanelPressed",
                                                          "Input.ClosePanelPressed"};

// The girder's test points about its centre: top corners, bottom corners, four middle points.
const XVector3 kLocalPoints[12] = {{-30, 20, -30},  {-30, 20, 30},  {30, 20, 30},  {30, 20, -30},
                                   {-30, -20, -30}, {-30, -20, 30}, {30, -20, 30}, {30, -20, -30},
                                   {15, 0, 15},     {-15, 0, 15},   {15, 0, -15},  {-15, 0, -15}};

// InputStep multiplies this by 20, so a horizontal step is 0.3 * 20 = 6 units, the same as its
// vertical step.
constexpr float kStep = 0.3f;
constexpr float kGhostDistance = 40.0f;
constexpr uint32_t kObjectMask = 0x83f;
constexpr float kSphereRadius = 30.0f;
constexpr char kGroup[] = "UtilityGirder";
MessageNameHandle gEnableWeaponChange("Weapon.EnableWeaponChange", MessageNameHandle::kStatic);

float ClampAxis(float value, float centre, float halfWidth)
{
    return value < centre - halfWidth ? centre - halfWidth : (value > centre + halfWidth ? centre + halfWidth : value);
}

XVector3 ClampToCube(const XVector3& p, const XVector3& centre, float halfWidth)
{
    // The limit is a box and not a ball: with a half width of 150 an x of 300 around centre 100
    // becomes 250, and a corner lies about 260 from the centre.
    return XVector3{ClampAxis(p.x, centre.x, halfWidth), ClampAxis(p.y, centre.y, halfWidth),
                    ClampAxis(p.z, centre.z, halfWidth)};
}

} // namespace

void SetActiveTeamWeaponDelay(uint32_t id, uint32_t turns)
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib == nullptr)
        return;
    // There are four team records, 0 to 3, and higher team indices share the last: team 1 writes
    // "Inventory1.WeaponDelays", team 5 "Inventory3.WeaponDelays".
    const int32_t team = grib->GetTeamIndex() <= 2 ? int32_t(grib->GetTeamIndex()) : 3;
    char record[40];
    std::snprintf(record, sizeof(record), "Inventory%d.WeaponDelays", int(team));
    ZefPtr<XDataResource> resource;
    if (ZefFailed(ZNGetDataResource(record, &resource)))
        return; // no team records: nothing to delay
    DataResourceEdit edit;
    XContainer* delays = resource->BeginEdit(&edit);
    if (delays != nullptr && delays->GetClass()->IsDerivedFrom(&WeaponDelays::sClass))
        static_cast<WeaponDelays*>(delays)->SetDelay(id, turns);
}

ZefResult GirderKitLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise)
        return BaseWeaponLogicEntity::HandleMessage(message);
    // Ends at kInterestCount if the message is none of the girder's keys. Handled or not, the
    // message still goes on to the base class below.
    int which = 0;
    while (which < kInterestCount && !ZNIsInterestMessage(message, m_Interests[which]))
        ++which;
    switch (which) {
    case kOnPlace:
        Place();
        break;
    case kOnCancel:
        PostWeaponMessage(gEnableWeaponChange);
        if (m_Placed > 0) {
            // Must be set before Fire, because BeginFireWeapon does nothing in another state. With
            // no girder placed the weapon is just deleted and no shot is made.
            m_State = kFinished;
            SetFired(false);
            Fire();
            EndFireWeapon();
        } else {
            RequestDelete();
        }
        break;
    case kOnOpenPanel:
        GetWeaponWorld().SetInputOverride(nullptr);
        break;
    case kOnClosePanel:
        GetWeaponWorld().SetInputOverride(kGroup);
        GetWeaponWorld().SetCamera("GirderCam");
        break;
    case kInterestCount:
        break;
    default: {
        // The pressed and released pairs, in the order of the input bits raise, lower, forward ...
        static const uint32_t kBits[] = {kRaise, kLower, kForward, kBackward, kLeft, kRight};
        // By the names table "Girder.Raise.Pressed" is 2 and "Girder.Move.Left.Released" is 11: 11
        // - 2 = 9 gives pair 4, which is kLeft, and the odd remainder switches the bit off.
        const int pair = (which - kOnRaiseOn) / 2;
        SetInput(kBits[pair], ((which - kOnRaiseOn) % 2) == 0);
        break;
    }
    }
    return BaseWeaponLogicEntity::HandleMessage(message);
}

void GirderKitLogicEntity::SetInput(uint32_t bit, bool on)
{
    m_Input = on ? (m_Input | bit) : (m_Input & ~bit);
}

void GirderKitLogicEntity::Initialise()
{
    BaseWeaponLogicEntity::Initialise();
    static_assert(sizeof(kGirderKitLogicEntityInterestNames) / sizeof(kGirderKitLogicEntityInterestNames[0]) ==
                  kInterestCount);
    GetWeaponWorld().SetInputOverride(kGroup);
    (void)ZNSetDataInt("Girder.Camera.Occlude", 0); // the camera's hint only
    m_WaterLevel = ZNDataFiniteFloatOr("Water.Level", 0.0f);
    // The ceiling lies 750 above the highest land: a maximum height of 400 gives 1150. PhaseA
    // compares the girder's top with it.
    m_Ceiling = ZNDataFiniteFloatOr("Land.InitialMaxHeight", 0.0f) + 750.0f;
    m_Sphere.CreateAt(XVector3{0.0f, 0.0f, 0.0f}, kSphereRadius, 0, kObjectMask);
    m_Sphere.SetOwner(GetTaskId());
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kGirderKitLogicEntityInterestNames[i],
                                 &m_Interests[i]); // logged; that key then does nothing
    PostWeaponInt(WeaponMsg::LogicEntityCreated, int32_t(GetTaskId()));
    m_MaxDistance = ZNDataFiniteFloatOr("Weapon.Girder.MaxDistance", 150.0f);
    // Written this way round it also catches a value that is not a number. A negative distance
    // would swap the limits in ClampAxis; 0 pins the ghost to the start.
    if (!(m_MaxDistance >= 0.0f))
        m_MaxDistance = 0.0f;
    CameraDirections();
    WorldPoints();
    m_State = kStart;
}

void GirderKitLogicEntity::CleanUp()
{
    m_Sphere.Release();
    GetWeaponWorld().SetInputOverride(nullptr);
    GetWeaponWorld().SetCamera("Default");
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
    BaseWeaponLogicEntity::CleanUp();
}

void GirderKitLogicEntity::Delete()
{
    m_State = kWaiting;
    BaseWeaponLogicEntity::Delete();
}

void GirderKitLogicEntity::FinishFiring()
{
    SetFireState(kFireIdle);
    SetFired(false);
    m_RelayHandle = 0;
    (void)ZNSetDataInt("Grib.WeaponDisableMovement", 0); // the Grib may move again
    PostWeaponMessage(WeaponMsg::WeaponDelete);
}

void GirderKitLogicEntity::BeginFireWeapon()
{
    if (m_State != kFinished)
        return;
    PostWeaponMessage(WeaponMsg::DecrementInventory);
    const GribPotContainer* pot = nullptr;
    // Declared outside the condition so that the record stays held while pot points into it.
    ZefPtr<XDataResource> potResource;
    if (ZefSucceeded(ZNGetDataResource("GribPot", &potResource)))
        pot = GetWeaponProperties<GribPotContainer>(potResource);
    const bool multiple =
        (pot != nullptr && pot->GetGirdersDontEndTurn()) || WeaponDataInt("Girder.AllowMultiple", 0) != 0;
    // When several girders are allowed the turn goes on: the item is spent, but there is no delay,
    // no firing state and no launch.
    if (!multiple) {
        SetActiveTeamWeaponDelay(kInventoryId, 1);
        SetFireState(kFireFiring);
        PostWeaponMessage(WeaponMsg::LaunchPayload);
    }
}

bool GirderKitLogicEntity::IsRed() const
{
    // Reads the settled flags, so a half-done test round does not show. More than kMatchLimit - 1
    // is the same limit as total >= kMatchLimit in Place.
    return m_bLandBlocked || m_bObjectBlocked || WeaponDataInt("Girder.TotalNumberPlaced", 0) > kMatchLimit - 1;
}

int32_t GirderKitLogicEntity::Update(uint32_t)
{
    if (IsWeaponGameOver())
        return 20;
    (void)ZNSetDataVector("Girder.Velocity", m_Velocity); // the ghost graphic's hint only
    // One stage per update spreads the sweeps over three of them. Keys are read only in kWaiting,
    // so a held key moves the ghost at most once in four updates: one step, then the phases A, B
    // and C.
    switch (m_State) {
    case kStart:
        Begin();
        break;
    case kWaiting:
        InputStep();
        break;
    case kTestA:
        m_bLandBlockedNow = false;
        m_bObjectBlockedNow = false;
        m_bTouching = false;
        m_bUnderWater = false;
        m_EdgeHits = 0;
        PhaseA();
        m_State = kTestB;
        break;
    case kTestB:
        PhaseB();
        m_State = kTestC;
        break;
    case kTestC:
        PhaseC();
        Decide();
        m_State = kWaiting;
        break;
    default:
        break;
    }
    return 20;
}

void GirderKitLogicEntity::Begin()
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    m_Start = grib != nullptr ? grib->GetPosition() : XVector3{0.0f, 0.0f, 0.0f};
    const float heading = grib != nullptr ? grib->GetOrientation().y : 0.0f;
    float s = 0.0f, c = 0.0f;
    ZefDetSinCos(heading, s, c);
    const XVector3 f{s, 0.0f, c};
    // Starts 40 units in front of the Grib at eye height: heading 0 gives f = (0, 0, 1), so the
    // ghost is 40 further along z. m_Start itself stays the centre of the box that Decide clamps
    // to.
    m_Ghost = m_Start + XVector3{0.0f, ZNDataFiniteFloatOr("Grib.EyeLevelOffset", 0.0f), 0.0f} + f * kGhostDistance;
    m_Previous = m_Ghost;
    m_Candidate = m_Ghost;
    (void)ZNSetDataVector("Girder.Position", m_Ghost); // as above
    (void)ZNSetDataVector("Girder.Velocity", f * kGhostDistance);
    GetWeaponWorld().SetCamera("GirderCam");
    WorldPoints();
    CameraDirections();
    // The starting spot goes through the same tests as a move, so the flags are settled before the
    // first key is read.
    m_State = kTestA;
}

void GirderKitLogicEntity::InputStep()
{
    if (m_Placed < m_Allowed) {
        m_CandidateVelocity = XVector3{0.0f, 0.0f, 0.0f};
        m_Candidate = m_Ghost;
        if (m_Input & kRaise) {
            m_CandidateVelocity.y = kStep;
            m_Candidate.y = m_Ghost.y + 6.0f;
        }
        if (m_Input & kLower) {
            m_CandidateVelocity.y = -kStep;
            m_Candidate.y = m_Ghost.y - 6.0f;
        }
        const struct
        {
            uint32_t Bit;
            const XVector3* Axis;
            float Sign;
        } moves[] = {{kForward, &m_Forward, kStep},
                     {kBackward, &m_Forward, -kStep},
                     {kLeft, &m_Side, -kStep},
                     {kRight, &m_Side, kStep}};
        // Each move overwrites x and z instead of adding to them, so the last held key in the
        // table wins: forward with left goes left only. Height is separate, so raise with forward
        // moves both ways.
        for (const auto& move : moves) {
            if ((m_Input & move.Bit) == 0)
                continue;
            m_CandidateVelocity.x = move.Axis->x * move.Sign;
            m_CandidateVelocity.z = move.Axis->z * move.Sign;
            m_Candidate.x = m_Ghost.x + 20.0f * m_CandidateVelocity.x;
            m_Candidate.z = m_Ghost.z + 20.0f * m_CandidateVelocity.z;
        }
        if (m_Input != 0) {
            WorldPoints();
            CameraDirections();
            m_State = kTestA;
        }
    }
}

void GirderKitLogicEntity::WorldPoints()
{
    // The girder's yaw and pitch stay 0 and the small girder has scale 1: plain offsets.
    for (int i = 0; i < 12; ++i)
        m_World[i] = m_Candidate + kLocalPoints[i];
}

void GirderKitLogicEntity::CameraDirections()
{
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    ZNLogicalCameraState camera;
    if (cameras != nullptr && cameras->GetCurrentCameraState(&camera)) {
        XVector3 forward = camera.TargetPosition - camera.Position;
        forward.y = 0.0f;
        // A camera looking straight down has no horizontal direction; the last m_Forward is then
        // kept, as it is when there is no camera.
        if (forward.LengthSquared() != 0.0f) {
            forward.Normalise();
            m_Forward = forward;
        }
    }
    m_Side = XVector3{-m_Forward.z, 0.0f, m_Forward.x};
}

void GirderKitLogicEntity::SweepEdge(const XVector3& a, const XVector3& b)
{
    const XVector3 d = b - a;
    const float length = std::sqrt(d.LengthSquared());
    m_LastDirection = length > 0.0f ? d * (1.0f / length) : XVector3{0.0f, 0.1f, 0.0f};
    // A unit direction and length + 1 steps cover the edge: a length of 60 gives 61 steps. A
    // HitStep below that count means land was met. Both values stay in members because
    // SweepObjects uses them again.
    m_LastSteps = uint32_t(length) + 1;
    TrajectorySweep(a, m_LastDirection, XVector3{0.0f, 0.0f, 0.0f}, m_LastSteps, true, 0, 0);
    if (GetLandCollisionQuery().HitStep < m_LastSteps) {
        ++m_EdgeHits;
        m_bLandBlockedNow = true;
    }
}

void GirderKitLogicEntity::SweepObjects(const XVector3& from)
{
    m_Sphere.SetPosition(from);
    // Follows the direction and step count of the last sweep, so the order of calls in a phase
    // matters: after PhaseA's edges that is 61 steps toward -x, after PhaseB's 41 steps straight
    // up.
    m_Sphere.BeginSweepQuery(m_LastDirection, m_LastSteps);
    if (CollisionObjectHandle::NextQueryResult() != kNoCollisionObject)
        m_bObjectBlockedNow = true;
    // The query is closed whether or not something was found; one hit is enough to block.
    CollisionObjectHandle::EndQuery();
}

void GirderKitLogicEntity::PhaseA()
{
    const XVector3* g = m_World;
    const float top = m_Candidate.y + std::fabs(g[4].y - g[0].y) * 0.5f;
    // The top is 20 above the centre, so with water at 50 a girder centred at 30 counts as under
    // water and one at 31 does not. Decide refuses this even where overlap is allowed.
    if (top <= m_WaterLevel) {
        m_bLandBlockedNow = true;
        m_bTouching = true;
        m_bUnderWater = true;
        m_bOverlapAllowed = m_bOverlapAllowed || m_bFresh;
    }
    // Too high is treated like touching land: the move is refused unless overlap is allowed, as it
    // is while m_bFresh holds.
    if (top > m_Ceiling) {
        m_bLandBlockedNow = true;
        m_bTouching = true;
        m_bOverlapAllowed = m_bOverlapAllowed || m_bFresh;
    }
    SweepEdge(g[0], g[1]);
    SweepEdge(g[1], g[2]);
    SweepEdge(g[2], g[3]);
    SweepEdge(g[3], g[0]);
    SweepObjects(g[8]);
}

void GirderKitLogicEntity::PhaseB()
{
    const XVector3* g = m_World;
    // Corner 4 + i lies right below corner i, so these are the four upright edges. Their hits add
    // to the count begun in PhaseA.
    for (int i = 0; i < 4; ++i)
        SweepEdge(g[4 + i], g[i]);
    SweepObjects(g[9]);
}

void GirderKitLogicEntity::PhaseC()
{
    const XVector3* g = m_World;
    // Ten steps of 0.1 probe one unit upward from the centre, which tells whether the middle of
    // the girder is inside land.
    TrajectorySweep(m_Candidate, XVector3{0.0f, 0.1f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 10, true, 0, 0);
    m_LastDirection = XVector3{0.0f, 0.1f, 0.0f};
    m_LastSteps = 10;
    if (GetLandCollisionQuery().HitStep < 10) {
        m_bTouching = true;
        SweepEdge(g[4], g[5]);
        SweepEdge(g[5], g[6]);
        SweepEdge(g[6], g[7]);
        SweepEdge(g[7], g[4]);
        // The top, upright and bottom edges make 12, so this asks for at least 10 hits: a girder
        // that is almost wholly buried may move on through the land. Without the bottom edges the
        // count could not pass 8.
        if (m_EdgeHits > 9 || m_bFresh)
            m_bOverlapAllowed = true;
    }
    SweepObjects(g[10]);
    SweepObjects(g[11]);
}

void GirderKitLogicEntity::Decide()
{
    m_bLandBlocked = m_bLandBlockedNow;
    m_bObjectBlocked = m_bObjectBlockedNow;
    m_Previous = m_Ghost;
    m_Candidate = ClampToCube(m_Candidate, m_Start, m_MaxDistance);
    // Land on an edge or an object in the way does not stop the ghost; it makes IsRed true and
    // blocks Place. A move is refused for a centre in land or a top above the ceiling without
    // permission to overlap, and for water in either case.
    const bool acceptable = (!m_bTouching || m_bOverlapAllowed) && !m_bUnderWater;
    if (!acceptable) {
        m_Candidate = m_Ghost;
        m_Previous = m_Ghost;
        m_CandidateVelocity = XVector3{0.0f, 0.0f, 0.0f};
        m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
        m_bTouching = false;
        Gong();
    } else {
        m_Ghost = m_Candidate;
        m_Velocity = m_CandidateVelocity;
        m_MoveTime = WeaponNow();
        (void)ZNSetDataVector("Girder.Position", m_Ghost); // the ghost graphic's hint only
    }
    // Permission to overlap ends with the first spot that is not touching, and with a refused
    // move. After that the phases have to grant it again.
    if (!m_bTouching)
        m_bOverlapAllowed = false;
    // While m_bFresh holds, the phases grant overlap, so a ghost that starts inside land can be
    // steered out. The first round with no land hit and a height within the limits ends that.
    if (!m_bLandBlocked) {
        m_bFresh = false;
        (void)ZNSetDataInt("Girder.Camera.Occlude", 1); // as above
    }
}

void GirderKitLogicEntity::Gong()
{
    ++m_Gongs;
    GetWeaponWorld().PlaySoundAt("Gong", m_Ghost);
}

void GirderKitLogicEntity::Place()
{
    if (m_Placed >= m_Allowed)
        return;
    const int32_t total = WeaponDataInt("Girder.TotalNumberPlaced", 0);
    LandscapeLogicEntity* landscape = GetLandscape();
    // Outside kWaiting a test round is still running and the flags belong to an earlier spot, so
    // the press is turned down with the sound.
    if (m_State != kWaiting || m_bLandBlocked || m_bObjectBlocked || total >= kMatchLimit || landscape == nullptr) {
        Gong();
        return;
    }
    // The landscape refuses a piece past its frame or voxel id limits (one log line): such a
    // girder is not placed and costs nothing.
    const uint32_t framesBefore = GetLandFrameCount();
    uint16_t spawnId = 0;
    (void)GetLandMessageId(gMsgLandSpawnPiece, &spawnId); // unregistered: nobody places it, the count tells
    LandSpawnPieceMessage spawn(spawnId, "Girder.TemplateSmall", m_Ghost, XVector3{0.0f, 0.0f, 0.0f}, 0, 0);
    (void)ZefSendTaskMessage(&spawn, landscape->GetTaskId(), false); // the frame count tells
    // The count is read straight after the send, so the landscape has to add the piece within that
    // call. Nothing is spent or counted before this check has passed.
    if (GetLandFrameCount() <= framesBefore) {
        Gong();
        return;
    }
    ZefPtr<XDataResource> resource;
    if (BindWeaponProperties("kUtilityGirder", &resource))
        if (const BaseWeaponContainer* properties = GetWeaponProperties<BaseWeaponContainer>(resource))
            GetWeaponWorld().StartRumble(properties->GetRumbleLight(), properties->GetRumbleHeavy(), m_Ghost);
    (void)ZNSetDataInt("Girder.Camera.Occlude", 0); // the camera's hint only
    GetWeaponWorld().PlaySoundAt("GirderPlace", m_Ghost);
    (void)ZNSetDataInt("Girder.TotalNumberPlaced", total + 1); // no match value: nothing counted
    ++m_Placed;
    m_State = kFinished;
    SetFired(false);
    Fire();
    EndFireWeapon();
}
