// A point set's sweep shares one broad phase and each frame's set-up among its points; every point
// must still get, bit for bit, what a sweep of its own gives: hit time, contact point, normal,
// frame, voxel and the grid positions the normal is worked out from. Tens of thousands of random
// sets (the Grib hull, clusters of ten points, ten points scattered over thousands of units, and
// points or motions that leave every world) over levels of four kinds, among them one of 300
// small frames and one at the frame limit. A digest of every result is pinned as well: a change
// of the sweeps' inner order or broad phases, of the sets' or of the single sweeps', must not
// change one bit of them.
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeState.h"
#include "tests/code/brantle/land/GeneratedLand.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// What one point's sweep gives.
struct PointResult
{
    uint32_t Hit;
    float Time;
    XVector3 Contact;
    int32_t Frame, Voxel;
    XVector3 Free, Solid, HitVelocity, Normal;
};

bool SameBits(const PointResult& a, const PointResult& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class Digest
{
public:
    void Add(const void* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            m_Value = (m_Value ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
    }
    uint64_t Value() const { return m_Value; }

private:
    uint64_t m_Value = 1469598103934665603ull;
};

// The record of a single sweep that hit, as the set keeps it per point.
PointResult SingleResult(uint32_t steps)
{
    const LandCollisionQuery& q = GetLandCollisionQuery();
    PointResult r = {};
    if (!q.IsHit(steps))
        return r;
    r.Hit = 1;
    r.Time = q.HitTime;
    r.Contact = q.HitPoint;
    r.Frame = q.HitFrame;
    r.Voxel = q.HitVoxel;
    r.Free = q.FreeGridPosition;
    r.Solid = q.SolidGridPosition;
    r.HitVelocity = q.HitVelocity;
    XVector3 n = GetLandContactNormal();
    n.Normalise();
    r.Normal = n.LengthSquared() > 0.0f ? n : XVector3{0.0f, 1.0f, 0.0f};
    return r;
}

PointResult SetResult(CollisionPointSet& set, uint8_t point)
{
    PointResult r = {};
    if (!set.IsPointHit(point))
        return r;
    const LandCollisionQuery& q = GetLandCollisionQuery();
    r.Hit = 1;
    r.Time = set.GetHitTime(point);
    r.Contact = set.GetContactPoint(point);
    r.Frame = set.GetContactFrame(point);
    r.Voxel = set.GetContactVoxel(point);
    r.Free = q.FreeGridPosition;
    r.Solid = q.SolidGridPosition;
    r.HitVelocity = q.HitVelocity;
    set.GetContactResponse(&r.Normal, point);
    return r;
}

struct LevelCase
{
    const char* Name;
    GeneratedLandShape Shape;
    int Sets;
    uint64_t Digest;
};

GeneratedLandShape Shape(uint32_t framesX, uint32_t framesZ, uint32_t x, uint32_t y, uint32_t z, float scale,
                         uint32_t seed)
{
    GeneratedLandShape shape;
    shape.FramesX = framesX, shape.FramesZ = framesZ;
    shape.SizeX = x, shape.SizeY = y, shape.SizeZ = z;
    shape.Scale = scale;
    shape.Seed = seed;
    return shape;
}

class PointSetSweepEquivalence : public LandFixture
{
protected:
    // Sweeps the level's random sets; returns the digest of every result.
    uint64_t SweepSets(const LevelCase& level, int* failures, int* hits);
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

uint64_t PointSetSweepEquivalence::SweepSets(const LevelCase& level, int* failures, int* hits)
{
    const LandscapeState& land = GetLandscapeState();
    const XVector3 low = land.BuildMinimum, high = land.BuildMaximum;
    GeneratedRandom random(level.Shape.Seed * 31u + 5u);
    const auto inLevel = [&](float above) {
        return XVector3{random.Uniform(low.x - 20.0f, high.x + 20.0f), random.Uniform(low.y, high.y + above),
                        random.Uniform(low.z - 20.0f, high.z + 20.0f)};
    };
    CollisionPointSet hull;
    hull.InitGribHull();
    XVector3 points[kCollisionPointSlots];
    uint8_t data[kCollisionPointSlots] = {};
    Digest digest;
    for (int i = 0; i < level.Sets; ++i) {
        const int kind = i % 8;
        CollisionPointSet scattered;
        CollisionPointSet* set = &hull;
        if (kind >= 4) {
            // Ten points: a crate-sized cluster, or points thousands of units apart; now and then
            // one that leaves every world.
            const float spread = kind == 4 || kind == 5 ? 15.0f : 3000.0f;
            for (XVector3& p : points)
                p = {random.Uniform(-spread, spread), random.Uniform(-spread, spread) * 0.3f,
                     random.Uniform(-spread, spread)};
            if (kind == 7) {
                const float hostile[] = {kNaN, kInfinity, -kInfinity, 2e9f, 1e30f};
                points[random.Below(kCollisionPointSlots)].y = hostile[random.Below(5)];
            }
            scattered = CollisionPointSet(points, data, nullptr, uint8_t(kCollisionPointSlots), 0);
            set = &scattered;
        }
        const XVector3 position = inLevel(40.0f);
        XVector3 velocity;
        switch (random.Below(4)) {
        case 0: // a Grib's step or fall
            velocity = {random.Uniform(-0.2f, 0.2f), random.Uniform(-0.3f, 0.2f), random.Uniform(-0.2f, 0.2f)};
            break;
        case 1:
            velocity = {random.Uniform(-2, 2), random.Uniform(-2, 1), random.Uniform(-2, 2)};
            break;
        case 2: // a straight fall
            velocity = {0.0f, -random.Uniform(0.0f, 1.0f), 0.0f};
            break;
        default: // at rest, or a long throw
            velocity = random.Below(2) == 0
                           ? XVector3{0, 0, 0}
                           : XVector3{random.Uniform(-6, 6), random.Uniform(-3, 6), random.Uniform(-6, 6)};
        }
        XVector3 acceleration = {0.0f, random.Below(6) == 0 ? 0.0f : -random.Uniform(0.0005f, 0.01f), 0.0f};
        if (random.Below(10) == 0)
            acceleration = {random.Uniform(-0.01f, 0.01f), random.Uniform(-0.01f, 0.01f),
                            random.Uniform(-0.01f, 0.01f)};
        if (kind == 7 && random.Below(4) == 0)
            velocity.x = random.Below(2) == 0 ? kNaN : 3e9f;
        const uint32_t steps = random.Below(12) == 0 ? random.Below(3) : 1 + random.Below(random.Below(2) ? 40 : 400);
        const uint16_t mask = random.Below(3) == 0 ? uint16_t(random.Next() & 0x3FF) : uint16_t(0x3FF);

        set->Sweep(position, velocity, acceleration, steps, mask);
        PointResult results[kCollisionPointSlots] = {};
        for (uint8_t p = 0; p < set->GetPointCount(); ++p)
            results[p] = SetResult(*set, p);
        for (uint8_t p = 0; p < set->GetPointCount(); ++p) {
            if (((mask >> p) & 1u) == 0)
                continue;
            TrajectorySweep(position + set->GetPoint(p), velocity, acceleration, steps, true, 0, 0);
            const PointResult alone = SingleResult(steps);
            digest.Add(&results[p], sizeof results[p]);
            digest.Add(&alone, sizeof alone);
            *hits += int(alone.Hit);
            if (!SameBits(results[p], alone) && ++*failures <= 5)
                ADD_FAILURE() << level.Name << ": set " << i << " point " << int(p) << ": the set's sweep gives hit "
                              << results[p].Hit << " at " << results[p].Time << " (frame " << results[p].Frame
                              << ", voxel " << results[p].Voxel << "), its own sweep hit " << alone.Hit << " at "
                              << alone.Time << " (frame " << alone.Frame << ", voxel " << alone.Voxel << ")";
        }
    }
    return digest.Value();
}

TEST_F(PointSetSweepEquivalence, EveryPointOfARandomSetGetsTheBitsOfItsOwnSweep)
{
    const LevelCase levels[] = {
        // Turned, leaning and deformed frames with child frames.
        {"mixed frames", Shape(6, 5, 8, 6, 8, 6.0f, 7), 12000, 0x6c46478e756d2083},
        // The benchmark's levels: 300 small frames (450 with their children), and seven large ones.
        {"300 small frames", Shape(20, 15, 8, 3, 8, 10.0f, 5), 12000, 0xbe9320a0ec4f3b},
        {"7 large frames", Shape(7, 1, 32, 8, 32, 10.0f, 5), 8000, 0xeef20ab038440f43},
        // 1,080 frames offered: the first 1,024 are built, and a set's frames overflow any pool.
        {"frame limit", Shape(30, 24, 2, 2, 2, 3.0f, 3), 8000, 0x9d67591bf9f350f7},
    };
    for (const LevelCase& level : levels) {
        ZefPtr<LandFrameStore> root = MakeGeneratedLevel(level.Shape);
        ASSERT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK) << level.Name;
        int failures = 0, hits = 0;
        const uint64_t digest = SweepSets(level, &failures, &hits);
        EXPECT_EQ(failures, 0) << level.Name;
        // Many points meet the land.
        EXPECT_GT(hits, level.Sets / 2) << level.Name;
        EXPECT_EQ(digest, level.Digest) << level.Name << std::hex << ": digest 0x" << digest;
        m_Land->ClearLand();
    }
    EXPECT_EQ(GetLandFrameCount(), 0u);
}

TEST_F(PointSetSweepEquivalence, SetsFarOutSpreadWideOrFastGetTheBitsOfTheirPointsOwnSweeps)
{
    // Within the sweeps' limits but far from the level, points spread over millions of units, and
    // motions that cross the level in a step: what each point's own sweep gives, hit or not.
    ZefPtr<LandFrameStore> root = MakeGeneratedLevel(Shape(6, 5, 8, 6, 8, 6.0f, 7));
    ASSERT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
    const LandscapeState& land = GetLandscapeState();
    const XVector3 low = land.BuildMinimum, high = land.BuildMaximum;
    GeneratedRandom random(41);
    XVector3 points[kCollisionPointSlots];
    uint8_t data[kCollisionPointSlots] = {};
    const float offsets[] = {0.0f, 1e4f, 1e7f, 9e8f};
    const float spreads[] = {1.0f, 50.0f, 1e5f, 1e8f};
    const float speeds[] = {0.01f, 5.0f, 500.0f, 1e5f};
    int failures = 0, hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const float spread = spreads[random.Below(4)], offset = offsets[random.Below(4)];
        for (XVector3& p : points)
            p = {random.Uniform(-spread, spread), random.Uniform(-spread, spread), random.Uniform(-spread, spread)};
        CollisionPointSet set(points, data, nullptr, uint8_t(kCollisionPointSlots), 0);
        const XVector3 position = {random.Uniform(low.x, high.x) + random.Uniform(-offset, offset),
                                   random.Uniform(low.y, high.y + 40.0f) + random.Uniform(-offset, offset),
                                   random.Uniform(low.z, high.z) + random.Uniform(-offset, offset)};
        const float speed = speeds[random.Below(4)];
        const XVector3 velocity = {random.Uniform(-speed, speed), random.Uniform(-speed, speed),
                                   random.Uniform(-speed, speed)};
        const XVector3 acceleration = {random.Uniform(-0.01f, 0.01f), -random.Uniform(0.0f, 0.02f),
                                       random.Uniform(-0.01f, 0.01f)};
        const uint32_t steps = 1 + random.Below(random.Below(2) ? 50 : 5000);
        set.Sweep(position, velocity, acceleration, steps, 0x3FF);
        PointResult results[kCollisionPointSlots];
        for (uint8_t p = 0; p < kCollisionPointSlots; ++p)
            results[p] = SetResult(set, p);
        for (uint8_t p = 0; p < kCollisionPointSlots; ++p) {
            TrajectorySweep(position + points[p], velocity, acceleration, steps, true, 0, 0);
            const PointResult alone = SingleResult(steps);
            hits += int(alone.Hit);
            if (!SameBits(results[p], alone) && ++failures <= 5)
                ADD_FAILURE() << "set " << i << " point " << int(p) << ": the set's sweep gives hit " << results[p].Hit
                              << " at " << results[p].Time << ", its own sweep hit " << alone.Hit << " at "
                              << alone.Time;
        }
    }
    EXPECT_EQ(failures, 0);
    // Some points still meet the land.
    EXPECT_GT(hits, 100);
}

} // namespace
