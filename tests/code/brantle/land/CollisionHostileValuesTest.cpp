// Values no world holds (NaN, infinities, numbers past any level) handed to every public collision
// query: each gives a defined answer. The land sweeps report no hit and leave a finite record; the
// point sets hit nothing; the collision table's queries end, with finite times inside their limits;
// the solvers refuse; the vector helpers give finite vectors.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const float kHostile[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          3e38f,
                          -3e38f,
                          1e20f,
                          2e9f,
                          5e8f}; // within the sweeps' limit: swept, far from everything

std::string Describe(float value)
{
    return std::to_string(value);
}

bool Finite(const XVector3& v)
{
    return IsFiniteVector(v);
}

// Every vector and time of the record is finite.
::testing::AssertionResult RecordIsFinite()
{
    const LandCollisionQuery& q = GetLandCollisionQuery();
    const XVector3* vectors[] = {&q.Start,    &q.Velocity,         &q.Acceleration,      &q.PlaneNormal,
                                 &q.HitPoint, &q.FreeGridPosition, &q.SolidGridPosition, &q.HitVelocity};
    for (const XVector3* v : vectors)
        if (!Finite(*v))
            return ::testing::AssertionFailure() << "a vector of the record is not finite";
    if (!std::isfinite(q.PathRadius) || !std::isfinite(q.TimeScale) || !std::isfinite(q.HitTime))
        return ::testing::AssertionFailure()
               << "radius " << q.PathRadius << ", time scale " << q.TimeScale << ", hit time " << q.HitTime;
    return ::testing::AssertionSuccess();
}

class CollisionHostileValues : public LandFixture
{
protected:
    CollisionHostileValues()
    {
        CollisionManagerService::Reset();
        ZefPtr<LandFrameStore> block = MakeStore("Block", 4, 4, 4, 1);
        block->m_Scale = {2, 2, 2};
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {block.Get()});
        EXPECT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
        m_Sphere.CreateAt({0, 20, 0}, 3.0f, kCollisionCrate, kCollisionCrate);
    }
    ~CollisionHostileValues() override { CollisionManagerService::Reset(); }

    // The vectors to try for one hostile value: in one component, and in all three.
    static std::vector<XVector3> Vectors(float value)
    {
        return {{value, 1, 1}, {1, value, 1}, {1, 1, value}, {value, value, value}, {value, -value, value}};
    }

    CollisionObjectHandle m_Sphere;
};

TEST_F(CollisionHostileValues, LandSweepsReportNoHitAndKeepTheirRecordFinite)
{
    const LandCollisionQuery& q = GetLandCollisionQuery();
    const XVector3 above = {1, 30, 1}, down = {0, -1, 0}, gravity = {0, -0.01f, 0};
    for (const float value : kHostile)
        for (const XVector3& h : Vectors(value)) {
            const std::string name = "value " + Describe(value);
            struct Path
            {
                XVector3 Start, Velocity, Acceleration;
            };
            for (const Path& p : {Path{h, down, gravity}, Path{above, h, gravity}, Path{above, down, h}}) {
                TrajectorySweep(p.Start, p.Velocity, p.Acceleration, 50, true, kCollisionCrate, 0);
                EXPECT_FALSE(q.IsHit(50)) << name;
                EXPECT_TRUE(RecordIsFinite()) << name;
                EXPECT_TRUE(Finite(GetLandContactNormal())) << name;
                PrepareTrajectorySweep(p.Start, p.Velocity, p.Acceleration, 50, 1.0f, true, 0, 0);
                EXPECT_TRUE(RecordIsFinite()) << name;
            }
            // Every sweep of the segment's end lies past any world, whatever its start.
            EXPECT_FALSE(SweepSegment(h, down, kCollisionCrate, 0)) << name;
            EXPECT_TRUE(RecordIsFinite()) << name;
            EXPECT_FALSE(SweepSegmentCoarse(above, h, kCollisionCrate, 0)) << name;
            EXPECT_TRUE(RecordIsFinite()) << name;
            BeginSegmentQuery(h, h);
            EXPECT_FALSE(q.IsHit(kSegmentSteps)) << name;
        }
    // A margin that is not a number widens nothing and finds no frame; an infinite one finds all.
    for (const float margin : kHostile) {
        PrepareTrajectorySweep(above, down, gravity, 50, margin, true, 0, 0);
        EXPECT_TRUE(RecordIsFinite());
        EXPECT_EQ(LandscapeLogicEntity::IsCandidateFrame(0), margin > 0.0f) << "margin " << margin;
    }
}

TEST_F(CollisionHostileValues, PointTestsSphereTestsAndPointSetsFindNothing)
{
    const LandFramePseudoEntity* frame = GetLandFrame(0);
    CollisionPointSet hull;
    hull.InitGribHull();
    for (const float value : kHostile) {
        const std::string name = "value " + Describe(value);
        for (const XVector3& h : Vectors(value)) {
            XVector3 grid = h;
            EXPECT_FALSE(frame->PointInLand(grid)) << name;
            EXPECT_FALSE(LandscapeLogicEntity::SphereHitsLand(h, 1.0f)) << name;
            EXPECT_FALSE(frame->DetectSphereCollision(h.x, h.y, h.z, 1.0f)) << name;
            EXPECT_FALSE(hull.Sweep(h, {0, -0.5f, 0}, {0, 0, 0}, 40, 0xFF)) << name;
            EXPECT_FALSE(hull.Sweep({1, 30, 1}, h, {0, 0, 0}, 40, 0xFF)) << name;
            EXPECT_FALSE(hull.Sweep({1, 30, 1}, {0, -0.5f, 0}, h, 40, 0xFF)) << name;
            EXPECT_EQ(hull.GetHitCount(), 0) << name;
            EXPECT_EQ(hull.GetContactFrame(kFirstHitPoint), -1) << name;
            XVector3 normal;
            hull.GetContactResponse(&normal, kFirstHitPoint, nullptr);
            EXPECT_TRUE(Finite(normal)) << name;
            // A link moved out of every world meets no land.
            EXPECT_TRUE(hull.LinksClear(h.x, h.y, h.z)) << name;
            EXPECT_TRUE(RecordIsFinite()) << name;
        }
        // A sphere of a radius that is not finite holds nothing; any larger than a voxel holds the
        // block's centre.
        EXPECT_EQ(LandscapeLogicEntity::SphereHitsLand({0, 0, 0}, value), value > 1.0f && std::isfinite(value)) << name;
    }
    EXPECT_FALSE(frame->PointInVoxelShape(0xFFFFFFFFu, 0, 0, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(frame->PointInVoxelShape(0, 0xFFFFFFFFu, 0, 0.5f, 0.5f, 0.5f));
}

TEST_F(CollisionHostileValues, TheCollisionTableAnswersWithFiniteTimesWithinItsLimits)
{
    CollisionObjectHandle mover;
    mover.CreateAt({0, 0, 40}, 1.0f, kCollisionGrib, kCollisionCrate);
    for (const float value : kHostile) {
        const std::string name = "value " + Describe(value);
        for (const XVector3& h : Vectors(value)) {
            struct Query
            {
                XVector3 Start, Velocity, Acceleration;
            };
            for (const Query& p :
                 {Query{h, {0, 0.1f, 0}, {0, -0.001f, 0}}, Query{{0, 0, 0}, h, {0, -0.001f, 0}},
                  Query{{0, 0, 0}, {0, 0.1f, 0}, h}, Query{h, {0, 0, 0}, {0, 0, 0}}, Query{{0, 0, 0}, h, {0, 0, 0}}}) {
                CollisionManagerService::BeginPointTrajectoryQuery(p.Start, kCollisionCrate, p.Velocity, p.Acceleration,
                                                                   500, kNoCollisionOwner);
                int results = 0;
                for (uint16_t i = CollisionObjectHandle::NextQueryResult(); i != kNoCollisionObject && results < 10;
                     i = CollisionObjectHandle::NextQueryResult(), ++results) {
                    EXPECT_LE(CollisionManagerService::GetQueryHitTime(), 500u) << name;
                    EXPECT_TRUE(std::isfinite(CollisionManagerService::GetQuery().HitTime)) << name;
                }
                EXPECT_LE(results, 1) << name;
                CollisionObjectHandle::EndQuery();
            }
            const uint16_t first = mover.FindFirstSweepHit(h, 500, kNoCollisionOwner);
            if (first != kNoCollisionObject) {
                EXPECT_LE(CollisionManagerService::GetQueryHitTime(), 500u) << name;
                EXPECT_TRUE(std::isfinite(CollisionManagerService::GetQuery().HitTime)) << name;
            }
            // Pushed from where no world is: nothing overlaps, and the position stays as given.
            XVector3 position = h, normal = {0, 1, 0};
            uint16_t object = 0;
            EXPECT_FALSE(mover.PushOutOfObjects({0, 0, 0}, &position, &normal, &object, true)) << name;
            EXPECT_EQ(object, kNoCollisionObject) << name;
            EXPECT_FALSE(mover.PushOutOfObjectsVertically({0, 0, 0}, &position, &normal, &object, false)) << name;
            float time = -1.0f;
            struct Fall
            {
                XVector3 Position;
                float Height;
                XVector3 Velocity, Acceleration;
            };
            for (const Fall& f :
                 {Fall{h, 0.0f, {0, -1, 0}, {0, -0.01f, 0}}, Fall{{0, 10, 0}, value, {0, -1, 0}, {0, -0.01f, 0}},
                  Fall{{0, 10, 0}, 0.0f, h, {0, -0.01f, 0}}, Fall{{0, 10, 0}, 0.0f, {0, -1, 0}, h}}) {
                time = -1.0f;
                if (SolveBallisticTimeToHeight(&time, f.Position, f.Height, f.Velocity, f.Acceleration)) {
                    EXPECT_TRUE(std::isfinite(time) && time >= 0.0f) << name << ": " << time;
                } else {
                    EXPECT_EQ(time, -1.0f) << name;
                }
            }
        }
        // A sphere placed or sized out of every world pushes nothing to infinity.
        for (const XVector3& centre : {XVector3{value, 0, 0}, XVector3{0, 0, 38}}) {
            CollisionObjectHandle wild;
            wild.CreateAt(centre, value, kCollisionCrate, kCollisionCrate);
            XVector3 position = {0, 0, 40}, normal = {0, 1, 0};
            uint16_t object = 0;
            (void)mover.PushOutOfObjects({0, 0, 40}, &position, &normal, &object, true);
            EXPECT_TRUE(Finite(position) && Finite(normal)) << name;
            position = {0, 0, 40};
            (void)mover.PushOutOfObjectsVertically({0, 0, 40}, &position, &normal, &object, true);
            EXPECT_TRUE(Finite(position)) << name;
            wild.Release();
        }
    }
}

TEST_F(CollisionHostileValues, TheVectorHelpersGiveFiniteVectors)
{
    for (const float value : kHostile) {
        const std::string name = "value " + Describe(value);
        for (const XVector3& h : Vectors(value)) {
            XVector3 v = h;
            ReflectOffSurface(&v, {0, 1, 0}, 0.3f, 1.0f, 0.01f);
            EXPECT_TRUE(Finite(v)) << name;
            v = {1, -1, 0};
            ReflectOffSurface(&v, h, 0.3f, 1.0f, 0.01f);
            EXPECT_TRUE(Finite(v)) << name;
            v = {1, -1, 0};
            ReflectOffSurface(&v, {0, 1, 0}, value, value, value);
            EXPECT_TRUE(Finite(v)) << name;
            EXPECT_TRUE(std::isfinite(YawFromDirection(h))) << name;
            XVector3 out;
            PerpendicularVector(h, &out);
            EXPECT_TRUE(Finite(out)) << name;
        }
        XVector3 facing;
        DirectionFromYaw(value, &facing);
        EXPECT_TRUE(Finite(facing)) << name;
    }
}

// A sphere given a negative radius is of no size: squared, the sum of the radii would make it
// reach as far as a sphere of that size the other way.
TEST_F(CollisionHostileValues, ASphereOfNegativeRadiusReachesNoFurtherThanOneOfNoSize)
{
    CollisionObjectHandle target;
    target.CreateAt({10, 0, 40}, 8.0f, kCollisionGrib, 0);
    target.SetOwner(TaskId(7)); // a sphere of no owner is skipped by the first-hit search
    for (const float radius : {-50.0f, -8.5f, -1.0f, -3e38f}) {
        const std::string name = "radius " + Describe(radius);
        CollisionObjectHandle probe;
        probe.CreateAt({0, 0, 40}, radius, 0, kCollisionGrib);
        int found = 0;
        probe.BeginOverlapQuery();
        for (uint16_t i = CollisionObjectHandle::NextQueryResult(); i != kNoCollisionObject && found < 10;
             i = CollisionObjectHandle::NextQueryResult())
            ++found;
        CollisionObjectHandle::EndQuery();
        EXPECT_EQ(found, 0) << name;
        probe.BeginSweepQuery({0.001f, 0, 0}, 100);
        for (uint16_t i = CollisionObjectHandle::NextQueryResult(); i != kNoCollisionObject && found < 10;
             i = CollisionObjectHandle::NextQueryResult())
            ++found;
        CollisionObjectHandle::EndQuery();
        EXPECT_EQ(found, 0) << name;
        // At no size it meets the target once its centre is inside.
        EXPECT_EQ(probe.FindFirstSweepHit({0.1f, 0, 0}, 100, kNoCollisionOwner), target.GetIndex()) << name;
        probe.Release();
    }
    target.Release();
}

} // namespace
