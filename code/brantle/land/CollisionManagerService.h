#pragma once
// The program-wide table of collision spheres and its one current query. Game objects that other
// moving things must hit or avoid (Gribs, crates, oil drums, grave stones, triggers, telepads,
// sentry guns, payloads, bubbles, land pieces, decorations' exclusion zones) each hold spheres
// through a CollisionObjectHandle. A query finds a sphere only when the query's mask shares a bit
// with the sphere's category; category 0 hides a sphere from every query.
//
// Query kinds: overlap (which spheres overlap a sphere), linear sweep (which spheres a sphere
// meets moving in a straight line), ballistic point sweep (which spheres a point meets under
// constant acceleration). Calling order: a Begin, then CollisionObjectHandle::NextQueryResult
// until kNoCollisionObject (results come in table order, not time order), reading the hit time,
// contact and record after each, then CollisionObjectHandle::EndQuery. Queries do not nest: a
// Begin while another query is open is a fault that debug builds report (callers snapshot their
// hits, end the query, then act on them).
//
// A query tests only the spheres a coarse grid over the ground plane puts near its path (see
// CollisionGrid), in table order, so its cost follows what lies near it rather than the table's
// size; the results are the whole table scan's.
//
// The table and the query are statics that work with or without the service; the service only
// empties them when the game's tasks clean up. Queries allocate memory only while the table and
// the grid's lists grow. Main thread only.
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

constexpr uint16_t kNoCollisionObject = 0xFFFF;
// Owners of spheres that no task owns, and the owner no sphere has (a handle's own queries).
constexpr TaskId kNoCollisionOwner = -1;
constexpr TaskId kAnyCollisionOwner = -2;

// Category bits set by the owners (the table gives them no meaning).
enum CollisionCategory : uint32_t
{
    kCollisionGrib = 0x1,
    kCollisionCrate = 0x2,
    kCollisionCrateKind1 = 0x4,
    kCollisionPayload = 0x8,
    kCollisionOilDrum = 0x10,
    kCollisionCrateKind3 = 0x20,
    kCollisionTrigger = 0x40,
    kCollisionGraveStone = 0x400,
    kCollisionSentryGun = 0x800,
    kCollisionTelepad = 0x8000,
    kCollisionLandPiece = 0x10000,
};

struct CollisionObject
{
    XVector3 Position;
    float Radius;
    uint32_t Category;
    TaskId Owner;
};

enum class CollisionQueryKind : uint8_t
{
    Overlap,
    LinearSweep,
    BallisticPoint,
};

// The current query. Callers read HitTime, LastResult and EndsInside after a result.
struct CollisionObjectQuery
{
    CollisionQueryKind Kind = CollisionQueryKind::Overlap;
    uint16_t IgnoredObject = kNoCollisionObject;
    TaskId IgnoredOwner = kNoCollisionOwner;
    uint32_t Mask = 0;
    XVector3 Start = {0, 0, 0};
    XVector3 Velocity = {0, 0, 0};
    XVector3 Acceleration = {0, 0, 0};
    float Radius = 0.0f;
    // In the caller's unit of time.
    uint32_t TimeLimit = 0;
    uint16_t Cursor = 0;
    uint16_t LastResult = kNoCollisionObject;
    float HitTime = 0.0f;
    uint32_t HitStep = 0;
    // After a linear-sweep hit: the spheres still overlap at the time limit.
    uint8_t EndsInside = 0;
    // Overlap hits: the query centre minus the sphere's centre.
    XVector3 Contact = {0, 0, 0};
    // The ballistic sweep's unit plane normal (zero when the path is straight).
    XVector3 PlaneNormal = {0, 0, 0};
    float PlaneNormalLengthSquared = 0.0f;
    // Between a Begin and EndQuery.
    bool Open = false;
};

class CollisionManagerService : public Service
{
    ZEF_DECLARE_CLASS(CollisionManagerService, Service, "{2309AC9F-D181-4A28-A014-840812CE6D7C}")
public:
    CollisionManagerService();
    ~CollisionManagerService() override;

    // Never updated.
    int32_t Update(uint32_t timeMs) override;
    // Clean-up empties the table and resets the query.
    ZefResult HandleMessage(TaskMessage* message) override;
    // The first service made, while it lives.
    static CollisionManagerService* Get();

    // A fresh object of the category (position, radius 0, owner -1) or the most recently
    // released one (category set, radius 0, position and owner as left). kNoCollisionObject,
    // with one log line, when the table holds 65,535 objects. (Named apart from the CreateObject
    // that every registered class has.)
    static uint16_t CreateCollisionObject(uint32_t category);
    // Category 0, 10,000 units down, index reused by the next CreateObject. An index that is
    // not a live object changes nothing.
    static void ReleaseObject(uint16_t index);
    // The record (an empty one of category 0 for an index out of range).
    static const CollisionObject& GetObject(uint16_t index);
    // The record to change (nullptr for an index that is not a live object). Queries read the
    // object's place again after this call: write through the pointer before the next query.
    static CollisionObject* EditObject(uint16_t index);
    // A live object (made and not released).
    static bool IsLiveObject(uint16_t index);
    static uint32_t GetObjectCount();
    // Bumped whenever the table is emptied; handles made before refer to nothing.
    static uint32_t GetGeneration();
    // Empties the table and the free stack and resets the query.
    static void Reset();

    // Starts a query for a point (radius 0) from start, ignoring spheres of ownerToSkip: zero
    // velocity tests the start point, zero acceleration a straight sweep, otherwise a ballistic
    // sweep, up to the time limit (a crossing at the limit itself counts). A ballistic hit's time
    // lies inside the sphere, at most a 256th of the limit after the path enters it.
    static void BeginPointTrajectoryQuery(const XVector3& start, uint32_t mask, const XVector3& velocity,
                                          const XVector3& acceleration, uint32_t timeLimit, TaskId ownerToSkip);
    // The integer hit time of the last result.
    static uint32_t GetQueryHitTime();
    // From the last hit sphere's centre to the query's centre at the hit time (not normalised).
    static XVector3 GetQueryContactNormal();
    static const CollisionObjectQuery& GetQuery();
    static CollisionObjectQuery& EditQuery();
    // Opens a query (reporting one still open, in debug builds), and closes it.
    static void OpenQuery();
    static void CloseQuery();
    // How many queries were opened while another was open since the last call (in every build);
    // the count starts again at 0.
    static uint32_t TakeNestedQueryCount();
    // The next object the current query finds (CollisionObjectHandle::NextQueryResult).
    static uint16_t FindNextResult();
    // Queries go through the grid of object places (the default) or scan the whole table; both
    // give the same results. For the tests and benchmarks that compare the two.
    static void SetIndexedQueries(bool indexed);
};

// The time at which the y coordinate of p + v t + a t^2 / 2 reaches height: the later crossing
// when there are two ahead. False (time untouched) when it never does.
bool SolveBallisticTimeToHeight(float* time, const XVector3& position, float height, const XVector3& velocity,
                                const XVector3& acceleration);
