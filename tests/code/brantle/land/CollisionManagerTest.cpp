// The table of collision spheres: objects and their reuse, the three query kinds (the ballistic
// one against a brute-force walk of random paths), push-outs, the time to a height, nested
// queries and the service's clean-up.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "tests/code/brantle/land/GeneratedLand.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class CollisionTable : public ::testing::Test
{
protected:
    CollisionTable() { CollisionManagerService::Reset(); }
    ~CollisionTable() override { CollisionManagerService::Reset(); }

    static CollisionObjectHandle Sphere(const XVector3& centre, float radius, uint32_t category = kCollisionCrate,
                                        uint32_t mask = kCollisionCrate)
    {
        CollisionObjectHandle handle;
        handle.CreateAt(centre, radius, category, mask);
        return handle;
    }

    // Every result of the current query, ended.
    static std::vector<uint16_t> Results()
    {
        std::vector<uint16_t> found;
        for (uint16_t i = CollisionObjectHandle::NextQueryResult(); i != kNoCollisionObject;
             i = CollisionObjectHandle::NextQueryResult())
            found.push_back(i);
        CollisionObjectHandle::EndQuery();
        return found;
    }
};

TEST_F(CollisionTable, ReleasedObjectsDropOutOfSightAndAreReusedLastFirst)
{
    CollisionObjectHandle a = Sphere({1, 2, 3}, 1.0f), b = Sphere({5, 2, 3}, 1.0f);
    EXPECT_EQ(a.GetIndex(), 0);
    EXPECT_EQ(b.GetIndex(), 1);
    a.SetOwner(42);
    const uint16_t index = a.GetIndex();
    a.Release();
    EXPECT_FALSE(a.IsValid());
    const CollisionObject& released = CollisionManagerService::GetObject(index);
    EXPECT_EQ(released.Category, 0u);
    EXPECT_TRUE(released.Position.IsNear({1, 2 - 10000.0f, 3}, 0.0f));
    // A second release, through the handle or the table, changes nothing.
    a.Release();
    CollisionManagerService::ReleaseObject(index);
    CollisionManagerService::ReleaseObject(999);
    // The last freed index comes back first, once, with its old owner until it is set.
    const uint16_t again = CollisionManagerService::CreateCollisionObject(kCollisionGrib);
    EXPECT_EQ(again, index);
    EXPECT_EQ(CollisionManagerService::GetObject(again).Owner, 42);
    EXPECT_EQ(CollisionManagerService::GetObject(again).Radius, 0.0f);
    EXPECT_EQ(CollisionManagerService::CreateCollisionObject(kCollisionGrib), 2);
    // Out of range reads an empty record.
    EXPECT_EQ(CollisionManagerService::GetObject(kNoCollisionObject).Category, 0u);
}

TEST_F(CollisionTable, QueriesFindOnlyMaskedCategoriesAndNeverTheirOwnSphere)
{
    CollisionObjectHandle self = Sphere({0, 0, 0}, 2.0f, kCollisionGrib, kCollisionCrate | kCollisionGrib);
    CollisionObjectHandle crate = Sphere({3, 0, 0}, 1.5f, kCollisionCrate);
    CollisionObjectHandle drum = Sphere({-3, 0, 0}, 1.5f, kCollisionOilDrum);
    CollisionObjectHandle touching = Sphere({0, 4, 0}, 2.0f, kCollisionGrib);
    self.BeginOverlapQuery();
    // Touching exactly is no overlap.
    EXPECT_EQ(Results(), std::vector<uint16_t>{crate.GetIndex()});
    EXPECT_TRUE(CollisionManagerService::GetQueryContactNormal().IsNear({-3, 0, 0}, 0.0f));
    self.SetQueryMask(kCollisionPayload);
    self.BeginOverlapQuery();
    EXPECT_TRUE(Results().empty());
    // An empty table, and a handle that holds nothing, find nothing.
    CollisionObjectHandle none;
    none.SetQueryMask(~0u);
    none.BeginOverlapQuery();
    EXPECT_TRUE(Results().empty());
    (void)drum;
    (void)touching;
}

TEST_F(CollisionTable, ASweepStartingInsideHitsAtZeroAndSaysWhetherItStaysInside)
{
    CollisionObjectHandle mover = Sphere({0, 0, 0}, 1.0f, 0, kCollisionCrate);
    CollisionObjectHandle wall = Sphere({1.5f, 0, 0}, 1.0f);
    CollisionObjectHandle ahead = Sphere({20, 0, 0}, 1.0f);
    mover.BeginSweepQuery({1, 0, 0}, 10);
    ASSERT_EQ(CollisionObjectHandle::NextQueryResult(), wall.GetIndex());
    EXPECT_EQ(CollisionManagerService::GetQueryHitTime(), 0u);
    EXPECT_EQ(CollisionManagerService::GetQuery().EndsInside, 0);
    // Not reached within the limit (18 is not below 10).
    EXPECT_EQ(CollisionObjectHandle::NextQueryResult(), kNoCollisionObject);
    CollisionObjectHandle::EndQuery();
    mover.BeginSweepQuery({0.01f, 0, 0}, 10);
    ASSERT_EQ(CollisionObjectHandle::NextQueryResult(), wall.GetIndex());
    EXPECT_EQ(CollisionManagerService::GetQuery().EndsInside, 1);
    CollisionObjectHandle::EndQuery();
    mover.BeginSweepQuery({1, 0, 0}, 30);
    EXPECT_EQ(Results(), (std::vector<uint16_t>{wall.GetIndex(), ahead.GetIndex()}));
    EXPECT_NEAR(CollisionManagerService::GetQuery().HitTime, 18.0f, 1e-5f);
    EXPECT_TRUE(CollisionManagerService::GetQueryContactNormal().IsNear({-2, 0, 0}, 1e-5f));
    // Moving away from an overlap still overlaps at the start; a sphere behind is not met.
    mover.BeginSweepQuery({-1, 0, 0}, 30);
    EXPECT_EQ(Results(), std::vector<uint16_t>{wall.GetIndex()});
    EXPECT_EQ(CollisionManagerService::GetQuery().HitStep, 0u);
}

TEST_F(CollisionTable, TheFirstSweepHitTakesTheLowerIndexOnATieAndSkipsAnOwner)
{
    CollisionObjectHandle mover = Sphere({0, 0, 0}, 1.0f, 0, kCollisionCrate);
    CollisionObjectHandle far = Sphere({10, 0, 0}, 1.0f);
    CollisionObjectHandle tieA = Sphere({5.2f, 1, 0}, 1.0f);
    CollisionObjectHandle tieB = Sphere({5.2f, -1, 0}, 1.0f);
    EXPECT_EQ(mover.FindFirstSweepHit({1, 0, 0}, 100, kAnyCollisionOwner), tieA.GetIndex());
    EXPECT_EQ(CollisionManagerService::GetQuery().HitStep, 3u);
    EXPECT_FALSE(CollisionManagerService::GetQuery().Open);
    tieA.SetOwner(9);
    EXPECT_EQ(mover.FindFirstSweepHit({1, 0, 0}, 100, 9), tieB.GetIndex());
    EXPECT_EQ(mover.FindFirstSweepHit({-1, 0, 0}, 100, 9), kNoCollisionObject);
    EXPECT_EQ(CollisionManagerService::GetQuery().HitStep, 100u);
    (void)far;
}

TEST_F(CollisionTable, APointAtRestTestsItsStartAndOneFallingStraightMeetsWhatIsBelow)
{
    CollisionObjectHandle holder = Sphere({0, 0, 0}, 1.0f);
    CollisionObjectHandle below = Sphere({0, -10, 0}, 1.0f);
    CollisionObjectHandle beside = Sphere({1.5f, -10, 0}, 1.0f);
    CollisionManagerService::BeginPointTrajectoryQuery({0, 0.5f, 0}, kCollisionCrate, {0, 0, 0}, {0, -1, 0}, 100,
                                                       kAnyCollisionOwner);
    EXPECT_EQ(Results(), std::vector<uint16_t>{holder.GetIndex()});
    // Velocity along the acceleration: a straight fall, meeting the sphere below at 9.5 units
    // down (0.1 t + 0.5 t^2 = 9.5), but not the one beside the line.
    CollisionManagerService::BeginPointTrajectoryQuery({0, 0.5f, 0}, kCollisionCrate, {0, -0.1f, 0}, {0, -1, 0}, 100,
                                                       kAnyCollisionOwner);
    ASSERT_EQ(CollisionObjectHandle::NextQueryResult(), holder.GetIndex());
    EXPECT_EQ(CollisionManagerService::GetQuery().HitTime, 0.0f);
    ASSERT_EQ(CollisionObjectHandle::NextQueryResult(), below.GetIndex());
    EXPECT_NEAR(CollisionManagerService::GetQuery().HitTime, -0.1f + std::sqrt(0.01f + 19.0f), 1e-4f);
    EXPECT_EQ(Results(), std::vector<uint16_t>{});
    // Thrown up first: the sphere above is met on the way up, not on the way down.
    CollisionObjectHandle above = Sphere({0, 20, 0}, 1.0f);
    CollisionManagerService::BeginPointTrajectoryQuery({0, 2, 0}, kCollisionCrate, {0, 1, 0}, {0, -0.02f, 0}, 100,
                                                       kAnyCollisionOwner);
    EXPECT_EQ(Results(), std::vector<uint16_t>{above.GetIndex()});
    EXPECT_NEAR(CollisionManagerService::GetQuery().HitTime, 50.0f - std::sqrt(2500.0f - 1700.0f), 1e-3f);
    (void)beside;
    // Zero acceleration sweeps straight.
    CollisionManagerService::BeginPointTrajectoryQuery({0, 5, 0}, kCollisionCrate, {0, -1, 0}, {0, 0, 0}, 100,
                                                       kAnyCollisionOwner);
    EXPECT_EQ(Results(), (std::vector<uint16_t>{holder.GetIndex(), below.GetIndex()}));
}

// The ballistic point sweep against a dense walk: for each of 1,000 random paths and 40 random
// spheres, the sweep's time must be the start of a contact (a time inside the sphere, at most a
// 256th of the limit after the path enters it), with only short contacts (under an eighth of the
// limit) passed over before it; a sphere it misses may only be grazed.
TEST_F(CollisionTable, TheBallisticPointSweepAgreesWithADenseWalk)
{
    GeneratedRandom random(3);
    constexpr int kSpheres = 40;
    std::vector<CollisionObjectHandle> spheres;
    for (int i = 0; i < kSpheres; ++i)
        spheres.push_back(Sphere({random.Uniform(-100, 100), random.Uniform(-60, 60), random.Uniform(-100, 100)},
                                 random.Uniform(1, 25)));
    int hits = 0, failures = 0;
    for (int path = 0; path < 1000; ++path) {
        const XVector3 start = {random.Uniform(-120, 120), random.Uniform(-60, 100), random.Uniform(-120, 120)};
        // Towards a sphere, more or less, so most paths pass near some.
        XVector3 velocity = spheres[random.Below(kSpheres)].GetObject().Position - start;
        velocity.Normalise();
        velocity += XVector3{random.Uniform(-0.3f, 0.3f), random.Uniform(-0.2f, 0.6f), random.Uniform(-0.3f, 0.3f)};
        const XVector3 acceleration = {random.Uniform(-0.004f, 0.004f), -random.Uniform(0.0f, 0.02f),
                                       random.Uniform(-0.004f, 0.004f)};
        const uint32_t limit = 50 + random.Below(400);
        const float t1 = float(limit);
        std::vector<float> found(kSpheres, -1.0f);
        CollisionManagerService::BeginPointTrajectoryQuery(start, kCollisionCrate, velocity, acceleration, limit,
                                                           kAnyCollisionOwner);
        for (uint16_t i = CollisionObjectHandle::NextQueryResult(); i != kNoCollisionObject;
             i = CollisionObjectHandle::NextQueryResult())
            found[i] = CollisionManagerService::GetQuery().HitTime;
        CollisionObjectHandle::EndQuery();
        for (int s = 0; s < kSpheres; ++s) {
            const CollisionObject& o = spheres[size_t(s)].GetObject();
            const auto inside = [&](float t) {
                const XVector3 p = start + velocity * t + acceleration * (t * t * 0.5f);
                return (p - o.Position).LengthSquared() <= o.Radius * o.Radius;
            };
            // Contacts longer than an eighth of the limit, and where the first contact begins.
            const float dense = t1 / 4096.0f;
            float firstLong = -1.0f, firstAny = -1.0f, entered = -1.0f;
            for (float t = 0.0f; t <= t1; t += dense) {
                const bool in = inside(t);
                if (in && entered < 0.0f)
                    entered = t;
                if (in && firstAny < 0.0f)
                    firstAny = t;
                if ((!in || t + dense > t1) && entered >= 0.0f) {
                    if (t - entered >= t1 / 8.0f && firstLong < 0.0f)
                        firstLong = entered;
                    entered = -1.0f;
                }
            }
            const float hit = found[size_t(s)];
            bool ok;
            if (hit < 0.0f) {
                ok = firstLong < 0.0f;
            } else {
                ++hits;
                ok = inside(hit) && firstAny >= 0.0f && hit >= firstAny - dense &&
                     (firstLong < 0.0f || hit <= firstLong + t1 / 256.0f + dense);
            }
            if (!ok && ++failures <= 5)
                ADD_FAILURE() << "path " << path << " sphere " << s << ": hit " << hit << ", first contact " << firstAny
                              << ", first long contact " << firstLong;
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(hits, 500);
}

TEST_F(CollisionTable, PushingOutLeavesTheSphereTouchingOneOrTwoAndFallsBackAtThree)
{
    const XVector3 fallback = {100, 100, 100};
    CollisionObjectHandle mover = Sphere({0, 0, 0}, 1.0f, 0, kCollisionCrate);
    CollisionObjectHandle a = Sphere({0, 0, 0}, 2.0f);
    XVector3 position = {1.0f, -1.0f, 0.0f}, normal = {0, 0, 0};
    uint16_t first = 0;
    // One overlap: out along the line from its centre, touching it (position is the bottom).
    ASSERT_TRUE(mover.PushOutOfObjects(fallback, &position, &normal, &first, false));
    EXPECT_EQ(first, a.GetIndex());
    EXPECT_TRUE(normal.IsNear({1, 0, 0}, 1e-6f));
    EXPECT_TRUE(position.IsNear({3, -1, 0}, 1e-5f));
    EXPECT_FALSE(CollisionManagerService::GetQuery().Open);
    // Two: onto the ring of points touching both.
    CollisionObjectHandle b = Sphere({4, 0, 0}, 2.0f);
    position = {2.0f, 0.5f, 0.0f};
    ASSERT_TRUE(mover.PushOutOfObjects(fallback, &position, &normal, &first, true));
    EXPECT_NEAR((position - a.GetObject().Position).Length(), 3.0f, 1e-4f);
    EXPECT_NEAR((position - b.GetObject().Position).Length(), 3.0f, 1e-4f);
    EXPECT_TRUE(normal.IsNear({0, 1, 0}, 1e-5f)) << normal.x << " " << normal.y;
    // No point touches both when one swallows the other, nor can a point on the line of their
    // centres be moved round it: the first push stands.
    CollisionObjectHandle huge = Sphere({1, 0, 0}, 30.0f);
    b.SetCategory(0);
    position = {0.5f, 0.2f, 0.0f};
    ASSERT_TRUE(mover.PushOutOfObjects(fallback, &position, &normal, &first, true));
    EXPECT_NEAR((position - a.GetObject().Position).Length(), 3.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(normal.x));
    huge.SetCategory(0);
    b.SetCategory(kCollisionCrate);
    position = {2.0f, 0.0f, 0.0f};
    ASSERT_TRUE(mover.PushOutOfObjects(fallback, &position, &normal, &first, true));
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(normal.x));
    // A centre exactly on another's centre goes straight up.
    b.SetCategory(0);
    position = {0, 0, 0};
    ASSERT_TRUE(mover.PushOutOfObjects(fallback, &position, &normal, &first, true));
    EXPECT_TRUE(normal.IsNear({0, 1, 0}, 0.0f));
    EXPECT_TRUE(position.IsNear({0, 3, 0}, 1e-6f));
    // Three: the fallback, exactly.
    b.SetCategory(kCollisionCrate);
    [[maybe_unused]] const CollisionObjectHandle third = Sphere({2, 2, 0}, 2.0f);
    position = {2.0f, 0.5f, 0.0f};
    ASSERT_TRUE(mover.PushOutOfObjects(fallback, &position, &normal, &first, false));
    EXPECT_TRUE(position.IsNear(fallback, 0.0f));
    EXPECT_FALSE(CollisionManagerService::GetQuery().Open);
    // Nothing overlapping: nothing moves.
    position = {50.1f, 0.3f, 0.0f};
    EXPECT_FALSE(mover.PushOutOfObjects(fallback, &position, &normal, &first, false));
    EXPECT_TRUE(position.IsNear({50.1f, 0.3f, 0.0f}, 0.0f));
    EXPECT_EQ(first, kNoCollisionObject);
}

TEST_F(CollisionTable, PushingOutVerticallyLiftsOrDropsButNotBoth)
{
    const XVector3 fallback = {100, 100, 100};
    CollisionObjectHandle mover = Sphere({0, 0, 0}, 1.0f, 0, kCollisionCrate);
    CollisionObjectHandle floor = Sphere({0.6f, -1, 0}, 1.0f);
    XVector3 position = {0, -0.5f, 0}, normal = {7, 7, 7};
    uint16_t first = 0;
    ASSERT_TRUE(mover.PushOutOfObjectsVertically(fallback, &position, &normal, &first, false));
    // On top: the centre 2 from the floor's, above it.
    EXPECT_NEAR(position.y + 1.0f, -1.0f + std::sqrt(4.0f - 0.36f), 1e-5f);
    EXPECT_TRUE(normal.IsNear({7, 7, 7}, 0.0f));
    CollisionObjectHandle ceiling = Sphere({0, 2.2f, 0}, 1.0f);
    position = {0, 0.0f, 0};
    ASSERT_TRUE(mover.PushOutOfObjectsVertically(fallback, &position, &normal, &first, true));
    EXPECT_TRUE(position.IsNear(fallback, 0.0f));
    (void)floor;
    (void)ceiling;
}

TEST_F(CollisionTable, TheTimeToAHeightIsTheLaterCrossingOrNone)
{
    float t = -7.0f;
    // Thrown up through the height: the later (descending) crossing.
    ASSERT_TRUE(SolveBallisticTimeToHeight(&t, {0, 0, 0}, 5.0f, {0, 1, 0}, {0, -0.02f, 0}));
    EXPECT_NEAR(t, 94.72136f, 1e-3f);
    // Falling at constant speed.
    ASSERT_TRUE(SolveBallisticTimeToHeight(&t, {0, 10, 0}, 4.0f, {0, -2, 0}, {0, 0, 0}));
    EXPECT_FLOAT_EQ(t, 3.0f);
    // Level or rising without acceleration, never reaching, or already past: false, t kept.
    t = -7.0f;
    EXPECT_FALSE(SolveBallisticTimeToHeight(&t, {0, 10, 0}, 4.0f, {0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(SolveBallisticTimeToHeight(&t, {0, 10, 0}, 4.0f, {0, 1, 0}, {0, 0, 0}));
    EXPECT_FALSE(SolveBallisticTimeToHeight(&t, {0, 0, 0}, 50.0f, {0, 0.1f, 0}, {0, -0.001f, 0}));
    EXPECT_FALSE(SolveBallisticTimeToHeight(&t, {0, 10, 0}, 5.0f, {0, 1, 0}, {0, 0.001f, 0}));
    EXPECT_EQ(t, -7.0f);
}

TEST_F(CollisionTable, ABeginWhileAQueryIsOpenIsReportedAndCleanUpEmptiesTheTable)
{
    CollisionObjectHandle a = Sphere({0, 0, 0}, 1.0f), b = Sphere({1, 0, 0}, 1.0f);
    KernelLogCapture log;
    a.BeginOverlapQuery();
    EXPECT_EQ(CollisionObjectHandle::NextQueryResult(), b.GetIndex());
    b.BeginOverlapQuery();
#ifndef NDEBUG
    EXPECT_NE(log.m_Text.find("a query began while another was still open"), std::string::npos);
#endif
    CollisionObjectHandle::EndQuery();
    log.m_Text.clear();
    b.BeginOverlapQuery();
    CollisionObjectHandle::EndQuery();
    EXPECT_EQ(log.m_Text, "");

    ZefPtr<CollisionManagerService> service(
        static_cast<CollisionManagerService*>(CollisionManagerService::sClass.CreateInstance()));
    ASSERT_TRUE(service);
    EXPECT_EQ(CollisionManagerService::Get(), service.Get());
    EXPECT_EQ(service->Update(0), kTaskNoMoreUpdates);
    TaskMessage cleanUp(kMsgCleanUp);
    (void)service->HandleMessage(&cleanUp);
    EXPECT_EQ(CollisionManagerService::GetObjectCount(), 0u);
    // Handles from before refer to nothing, even when their index is handed out again.
    CollisionObjectHandle fresh = Sphere({0, 0, 0}, 1.0f);
    EXPECT_EQ(fresh.GetIndex(), 0);
    EXPECT_FALSE(a.IsValid());
    a.Release();
    a.SetPosition({9, 9, 9});
    EXPECT_TRUE(fresh.IsValid());
    EXPECT_TRUE(fresh.GetObject().Position.IsNear({0, 0, 0}, 0.0f));
    service.Reset();
    EXPECT_EQ(CollisionManagerService::Get(), nullptr);
}

TEST_F(CollisionTable, AFullTableMakesNoMoreObjects)
{
    KernelLogCapture log;
    for (uint32_t i = 0; i < 0xFFFF; ++i)
        ASSERT_NE(CollisionManagerService::CreateCollisionObject(kCollisionCrate), kNoCollisionObject);
    EXPECT_EQ(CollisionManagerService::CreateCollisionObject(kCollisionCrate), kNoCollisionObject);
    EXPECT_NE(log.m_Text.find("the collision table is full"), std::string::npos);
    CollisionObjectHandle none;
    none.Create();
    EXPECT_FALSE(none.IsValid());
    none.SetPosition({1, 1, 1});
    none.BeginSweepQuery({1, 0, 0}, 10);
    EXPECT_TRUE(Results().empty());
}

} // namespace
