// The land queries' edge cases: hits at the start, the sampling steps, the smoothed voxel shape,
// contact normals, ties between frames, the heightmap and collision spheres, degenerate and
// refused paths, the broad phase and the sphere test.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandHeightmapCollision.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSolid = 1;

class LandCollision : public LandFixture
{
protected:
    ~LandCollision() override
    {
        SetLandHeightmapCollision(nullptr);
        CollisionManagerService::Reset();
        GetLandCollisionQuery().ShadowCastersOnly = 0;
    }

    // A frame of size^3 voxels of the given scale at a position, every voxel solid unless the
    // voxels are listed (x, y, z triples).
    static ZefPtr<LandFrameStore> Frame(uint32_t size, float scale, const XVector3& position,
                                        const std::vector<uint32_t>& voxels = {})
    {
        ZefPtr<LandFrameStore> store = MakeStore("Frame", size, size, size, voxels.empty() ? kSolid : 0);
        store->m_Scale = {scale, scale, scale};
        store->m_Position = position;
        uint32_t* words = store->m_Voxels.Edit(size * size * size);
        for (size_t i = 0; i + 2 < voxels.size(); i += 3)
            words[voxels[i + 1] + size * (voxels[i] + size * voxels[i + 2])] = kSolid;
        return store;
    }

    void BuildFrames(const std::vector<LandFrameStore*>& frames)
    {
        ZefPtr<LandFrameStore> root = MakeRoot("Level", frames);
        ASSERT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
    }

    // The world point of a grid point of a frame.
    static XVector3 World(uint32_t frame, const XVector3& grid)
    {
        const LandFrame& f = *GetLandFrame(frame)->GetFrame();
        XVector3 world;
        world.TransformPoint(grid - f.m_CentreOffset, f.m_Transform);
        return world;
    }

    const LandCollisionQuery& Query() const { return GetLandCollisionQuery(); }
};

TEST_F(LandCollision, APathThatStartsInsideLandHitsAtTimeZero)
{
    ZefPtr<LandFrameStore> block = Frame(4, 2.0f, {0, 0, 0});
    BuildFrames({block.Get()});
    TrajectorySweep({0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, -0.01f, 0}, 100, true, 0, 0);
    EXPECT_TRUE(Query().IsHit(100));
    EXPECT_EQ(Query().HitStep, 0u);
    EXPECT_EQ(Query().HitTime, 0.0f);
    EXPECT_EQ(Query().HitFrame, 0);
}

TEST_F(LandCollision, ASegmentSamplesAFixedNumberOfItsThousandSteps)
{
    // One solid voxel in a corner; the segments cross the empty rest of the frame's box.
    ZefPtr<LandFrameStore> sparse = Frame(4, 2.0f, {0, 0, 0}, {0, 0, 0});
    BuildFrames({sparse.Get()});
    // Half the voxel edge, 1 unit: a 1,000-unit segment samples every unit of the 8-unit box,
    // a 10-unit one every hundredth of a unit.
    gLandSweepStatistics.Samples = 0;
    EXPECT_FALSE(SweepSegment({-500.0f, 3.0f, 3.0f}, {1000.0f, 0, 0}, 0, 0));
    const uint64_t longSamples = gLandSweepStatistics.Samples;
    gLandSweepStatistics.Samples = 0;
    EXPECT_FALSE(SweepSegment({-5.0f, 3.0f, 3.0f}, {10.0f, 0, 0}, 0, 0));
    const uint64_t shortSamples = gLandSweepStatistics.Samples;
    EXPECT_NEAR(double(longSamples), 8.0, 1.0);
    EXPECT_NEAR(double(shortSamples), 800.0, 1.0);
    EXPECT_EQ(Query().HitStep, kSegmentSteps + 1);
    EXPECT_EQ(Query().HitTime, float(kSegmentSteps + 1));
}

TEST_F(LandCollision, APathShorterThanASampleStepIsSampledFourTimesUpToItsEnd)
{
    // One solid voxel, world [-4, -2] on each axis, in a frame whose box is [-4, 4].
    ZefPtr<LandFrameStore> sparse = Frame(4, 2.0f, {0, 0, 0}, {0, 0, 0});
    BuildFrames({sparse.Get()});
    // One step of one unit: T = 1 against a sample step of 1, so samples at 0, 0.49, 0.98 and 1.
    gLandSweepStatistics.Samples = 0;
    TrajectorySweep({3, 3.9f, 3}, {0, -1.0f, 0}, {0, 0, 0}, 1, true, 0, 0);
    EXPECT_EQ(gLandSweepStatistics.Samples, 4u);
    EXPECT_FALSE(Query().IsHit(1));
    // Only the last sample, at the end itself, finds the voxel's top 0.005 below it; the hit is
    // refined to just above the top.
    TrajectorySweep({-3, -1.005f, -3}, {0, -1.0f, 0}, {0, 0, 0}, 1, true, 0, 0);
    ASSERT_TRUE(Query().IsHit(1));
    EXPECT_NEAR(Query().HitTime, 0.995f, 0.49f / 32.0f);
    EXPECT_LE(Query().HitTime, 0.995f);
}

TEST_F(LandCollision, ALoneVoxelLosesItsCornersAndFallsOffTowardsThem)
{
    ZefPtr<LandFrameStore> lone = Frame(3, 1.0f, {0, 0, 0}, {1, 1, 1});
    ZefPtr<LandFrameStore> pair = Frame(3, 1.0f, {50, 0, 0}, {0, 1, 1, 1, 1, 1});
    ZefPtr<LandFrameStore> falloff = Frame(3, 1.0f, {100, 0, 0}, {1, 1, 1, 1, 0, 1});
    falloff->m_EdgeFalloff = true;
    BuildFrames({lone.Get(), pair.Get(), falloff.Get()});
    const LandFramePseudoEntity* loneFrame = GetLandFrame(0);
    // No other voxel meets the corner: fx + fz < 0.5 is cut off.
    EXPECT_FALSE(loneFrame->PointInVoxelShape(1, 1, 1, 0.2f, 0.5f, 0.2f));
    EXPECT_TRUE(loneFrame->PointInVoxelShape(1, 1, 1, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(loneFrame->PointInVoxelShape(1, 1, 1, 0.9f, 0.5f, 0.8f));
    // A neighbour at -x meets the corners at x = 0.
    EXPECT_TRUE(GetLandFrame(1)->PointInVoxelShape(1, 1, 1, 0.2f, 0.5f, 0.2f));
    EXPECT_FALSE(GetLandFrame(1)->PointInVoxelShape(1, 1, 1, 0.9f, 0.5f, 0.8f));
    // With falloff, the lone top of the upper voxel sits at 0.6 of its height in the middle and
    // at the edge midpoints; the voxel under it is covered and full.
    const LandFramePseudoEntity* falling = GetLandFrame(2);
    EXPECT_TRUE(falling->PointInVoxelShape(1, 1, 1, 0.5f, 0.59f, 0.5f));
    EXPECT_FALSE(falling->PointInVoxelShape(1, 1, 1, 0.5f, 0.61f, 0.5f));
    EXPECT_TRUE(falling->PointInVoxelShape(1, 1, 1, 0.5f, 0.59f, 0.05f));
    EXPECT_FALSE(falling->PointInVoxelShape(1, 1, 1, 0.5f, 0.61f, 0.05f));
    EXPECT_TRUE(falling->PointInVoxelShape(1, 0, 1, 0.5f, 0.99f, 0.5f));
    // Empty voxels and voxels outside the frame are never inside.
    EXPECT_FALSE(falling->PointInVoxelShape(0, 0, 0, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(falling->PointInVoxelShape(7, 0, 0, 0.5f, 0.5f, 0.5f));
}

TEST_F(LandCollision, AnUndeformedFrameOfScaleTwoGivesFaceNormalsOfAFiveThousandth)
{
    ZefPtr<LandFrameStore> block = Frame(4, 2.0f, {0, 0, 0});
    BuildFrames({block.Get()});
    const XVector3 top = World(0, {2.3f, 4.0f, 1.7f}), side = World(0, {4.0f, 2.2f, 1.4f});
    struct Case
    {
        const char* Name;
        XVector3 Start, Velocity, Expected;
        bool Segment;
    };
    const Case cases[] = {
        {"from above, ballistic", top + XVector3{0, 5, 0}, {0, -0.5f, 0}, {0, 0.005f, 0}, false},
        {"from above, segment", top + XVector3{0, 5, 0}, {0, -10, 0}, {0, 0.005f, 0}, true},
        {"through +x, ballistic", side + XVector3{5, 0, 0}, {-0.5f, 0, 0}, {0.005f, 0, 0}, false},
        {"through +x, segment", side + XVector3{5, 0, 0}, {-10, 0, 0}, {0.005f, 0, 0}, true},
        {"from below at a slant", World(0, {1.5f, -2.0f, 2.5f}), {0.1f, 0.5f, 0.05f}, {0, -0.005f, 0}, false},
    };
    for (const Case& c : cases) {
        if (c.Segment)
            ASSERT_TRUE(SweepSegment(c.Start, c.Velocity, 0, 0)) << c.Name;
        else
            TrajectorySweep(c.Start, c.Velocity, {0, 0, 0}, 100, true, 0, 0);
        ASSERT_TRUE(Query().IsHit(c.Segment ? kSegmentSteps : 100)) << c.Name;
        const XVector3 n = GetLandContactNormal();
        EXPECT_TRUE(n.IsNear(c.Expected, 1e-7f)) << c.Name << ": " << n.x << " " << n.y << " " << n.z;
        EXPECT_EQ(Query().NormalValid, 1) << c.Name;
    }
}

TEST_F(LandCollision, AChamferAndAFalloffTopGiveNormalsOutOfTheirSurfaces)
{
    ZefPtr<LandFrameStore> lone = Frame(3, 2.0f, {0, 0, 0}, {1, 1, 1});
    ZefPtr<LandFrameStore> soft = Frame(3, 2.0f, {50, 0, 0}, {1, 1, 1});
    soft->m_EdgeFalloff = true;
    BuildFrames({lone.Get(), soft.Get()});
    // Into the cut corner (x, z low) of the lone voxel, diagonally: the normal leans out of it.
    const XVector3 corner = World(0, {1.1f, 1.5f, 1.1f});
    TrajectorySweep(corner + XVector3{-3, 0, -3}, {0.05f, 0, 0.05f}, {0, 0, 0}, 200, true, 0, 0);
    ASSERT_TRUE(Query().IsHit(200));
    XVector3 n = GetLandContactNormal();
    n.Normalise();
    EXPECT_TRUE(n.IsNear({-0.70710678f, 0.0f, -0.70710678f}, 1e-5f)) << n.x << " " << n.y << " " << n.z;
    // Down onto the fallen-off top of the soft one: straight up.
    TrajectorySweep(World(1, {1.5f, 3.0f, 1.5f}), {0, -0.05f, 0}, {0, 0, 0}, 200, true, 0, 0);
    ASSERT_TRUE(Query().IsHit(200));
    EXPECT_EQ(Query().HitFrame, 1);
    EXPECT_NEAR(Query().HitPoint.y, World(1, {1.5f, 1.6f, 1.5f}).y, 0.05f);
    n = GetLandContactNormal();
    n.Normalise();
    EXPECT_TRUE(n.IsNear({0, 1, 0}, 1e-5f)) << n.x << " " << n.y << " " << n.z;
}

TEST_F(LandCollision, EqualTimesKeepTheEarlierFrameAndEarlierHitsReplaceLaterOnes)
{
    ZefPtr<LandFrameStore> first = Frame(4, 2.0f, {0, 0, 0});
    ZefPtr<LandFrameStore> twin = Frame(4, 2.0f, {0, 0, 0});
    BuildFrames({first.Get(), twin.Get()});
    TrajectorySweep({1, 30, 1}, {0, -1, 0}, {0, 0, 0}, 100, true, 0, 0);
    ASSERT_TRUE(Query().IsHit(100));
    EXPECT_EQ(Query().HitFrame, 0);
    EXPECT_EQ(Query().HitVoxel, GetLandFrame(0)->GetBaseVoxelId() + 3 + 4 * (2 + 4 * 2));
    // A frame later in the list that the path meets first takes the hit.
    m_Land->ClearLand();
    ZefPtr<LandFrameStore> lower = Frame(4, 2.0f, {0, 0, 0});
    ZefPtr<LandFrameStore> nearer = Frame(4, 2.0f, {0, 20, 0});
    BuildFrames({lower.Get(), nearer.Get()});
    TrajectorySweep({1, 30, 1}, {0, -1, 0}, {0, 0, 0}, 100, true, 0, 0);
    ASSERT_TRUE(Query().IsHit(100));
    EXPECT_EQ(Query().HitFrame, 1);
    EXPECT_NEAR(Query().HitTime, 6.0f, 1.0f / 32.0f);
    // The horizon shrank to just past the hit.
    EXPECT_EQ(Query().StepHorizon, Query().HitStep + 1);
}

// A terrain that records what it was asked and answers with a hit at a given step time.
class FakeHeightmap final : public LandHeightmapCollision
{
public:
    bool SweepTrajectory() override
    {
        LandCollisionQuery& q = GetLandCollisionQuery();
        m_SawStep = q.HitStep;
        if (uint32_t(m_HitTime) >= q.HitStep)
            return true;
        q.HitStep = uint32_t(m_HitTime);
        q.HitTime = m_HitTime;
        q.HitFrame = kHeightmapFrameIndex;
        return true;
    }
    void ComputeNormal() override
    {
        ++m_Normals;
        GetLandCollisionQuery().SetNormal({0, 0, 1});
    }
    bool TouchesSphere(const XVector3&, float) override { return m_Touches; }

    float m_HitTime = 1e9f;
    uint32_t m_SawStep = 0;
    int m_Normals = 0;
    bool m_Touches = false;
};

TEST_F(LandCollision, TheHeightmapAndCollisionSpheresReplaceOnlyHitsOfALaterStep)
{
    ZefPtr<LandFrameStore> block = Frame(4, 2.0f, {0, 0, 0});
    BuildFrames({block.Get()});
    FakeHeightmap terrain;
    SetLandHeightmapCollision(&terrain);
    // The frame's top at 4, 10.7 steps below the start: a terrain hit at 10.2 is the same step.
    const XVector3 start = {1, 14.7f, 1}, velocity = {0, -1, 0};
    terrain.m_HitTime = 10.2f;
    TrajectorySweep(start, velocity, {0, 0, 0}, 100, true, 0, 0);
    EXPECT_EQ(terrain.m_SawStep, 10u);
    EXPECT_EQ(Query().HitFrame, 0);
    terrain.m_HitTime = 9.5f;
    TrajectorySweep(start, velocity, {0, 0, 0}, 100, true, 0, 0);
    EXPECT_EQ(Query().HitFrame, kHeightmapFrameIndex);
    EXPECT_EQ(Query().HitStep, 9u);
    EXPECT_TRUE(GetLandContactNormal().IsNear({0, 0, 1}, 0.0f));
    terrain.m_HitTime = 1e9f;

    // A sphere met at 10.2 does not replace the land at 10.7; one met at 9.5 does.
    CollisionObjectHandle sphere;
    sphere.CreateAt({1, 14.7f - 11.2f, 1}, 1.0f, kCollisionCrate, 0);
    TrajectorySweep(start, velocity, {0, 0, 0}, 100, true, kCollisionCrate, 0);
    EXPECT_EQ(Query().HitIsObject, 0);
    EXPECT_EQ(Query().HitFrame, 0);
    sphere.SetPositionAndRadius({1, 14.7f - 10.5f, 1}, 1.0f);
    TrajectorySweep(start, velocity, {0, 0, 0}, 100, true, kCollisionCrate, 0);
    EXPECT_EQ(Query().HitIsObject, 1);
    EXPECT_EQ(Query().NormalValid, 1);
    EXPECT_EQ(Query().HitStep, 9u);
    EXPECT_NEAR(Query().HitPoint.y, 14.7f - 9.5f, 1e-3f);
    EXPECT_TRUE(Query().ContactNormal.IsNear({0, 1, 0}, 1e-3f));
    // Its owner's own sweeps pass through it; other masks do not see it.
    sphere.SetOwner(77);
    TrajectorySweep(start, velocity, {0, 0, 0}, 100, true, kCollisionCrate, 77);
    EXPECT_EQ(Query().HitIsObject, 0);
    TrajectorySweep(start, velocity, {0, 0, 0}, 100, true, kCollisionGrib, 0);
    EXPECT_EQ(Query().HitIsObject, 0);
    sphere.Release();
}

// Where the line start + direction d, 0 <= d <= length, first enters a frame's land, walked every
// twentieth of a unit (bisected to a millionth of that) with the frames' own point test; -1 when
// it enters none. *frameHit is the frame entered.
float DenseFirstContact(const XVector3& start, const XVector3& direction, float length, uint32_t* frameHit)
{
    constexpr float kDense = 0.05f;
    float best = -1.0f;
    for (uint32_t i = 0; i < GetLandFrameCount(); ++i) {
        const LandFramePseudoEntity* frame = GetLandFrame(i);
        const LandFrame& f = *frame->GetFrame();
        XVector3 low, high;
        frame->GetWorldBounds(&low, &high);
        const XVector3 centre = (low + high) * 0.5f;
        const float radius = (high - low).Length() * 0.5f + 1.0f;
        const auto inside = [&](float d) {
            XVector3 grid;
            grid.TransformPoint(start + direction * d, f.m_InvTransform);
            grid += f.m_CentreOffset;
            return frame->PointInLand(grid);
        };
        float outside = 0.0f;
        for (float d = 0.0f; d <= length;) {
            const float away = (start + direction * d - centre).Length() - radius;
            if (away > kDense) {
                outside = d;
                d += away;
                continue;
            }
            if (inside(d)) {
                float lo = outside, hi = d;
                for (int k = 0; d > 0.0f && k < 20; ++k) {
                    const float mid = (lo + hi) * 0.5f;
                    (inside(mid) ? hi : lo) = mid;
                }
                if (best < 0.0f || hi < best) {
                    best = hi;
                    *frameHit = i;
                }
                break;
            }
            outside = d;
            d += kDense;
        }
    }
    return best;
}

TEST_F(LandCollision, LongSteepSegmentsMeetThinGroundWhereADenseWalkDoes)
{
    // Two grounds one voxel (10 units) thick, 320 units square, the lower one 200 units down and
    // first in the frame list. Sample steps are at most half a voxel edge, 5 units, whatever the
    // length of the segment.
    std::vector<ZefPtr<LandFrameStore>> grounds;
    for (const float y : {-200.0f, 0.0f}) {
        grounds.push_back(MakeStore("Ground", 32, 1, 32, kSolid));
        grounds.back()->m_Scale = {10, 10, 10};
        grounds.back()->m_Position = {0, y, 0};
    }
    BuildFrames({grounds[0].Get(), grounds[1].Get()});
    constexpr uint32_t kUpper = 1;
    constexpr float kSampleStep = 5.0f;
    // Lines through a point of the upper ground's top, from steep to 50 degrees.
    const XVector3 tops[] = {World(kUpper, {16.3f, 1.0f, 15.7f}), World(kUpper, {5.55f, 1.0f, 27.2f}),
                             World(kUpper, {24.9f, 1.0f, 9.35f})};
    const XVector3 directions[] = {
        {0, -1, 0}, {0.2f, -1, 0.1f}, {-0.3f, -1, 0.45f}, {0.55f, -1, -0.5f}, {-0.8f, -1, -0.2f}};
    const float lengths[] = {100.0f, 1000.0f, 1500.0f, 3000.0f, 6000.0f, 20000.0f};
    const float shares[] = {0.31f, 0.5f, 0.83f};
    int cases = 0;
    for (const float length : lengths)
        for (XVector3 direction : directions)
            for (size_t at = 0; at < 3; ++at) {
                direction.Normalise();
                // The line meets the top a share of the way along the segment.
                const XVector3 start = tops[at] - direction * (length * shares[at]);
                const XVector3 segment = direction * length;
                uint32_t frame = 0;
                const float reference = DenseFirstContact(start, direction, length, &frame);
                const std::string name = "length " + std::to_string(length) + ", direction " +
                                         std::to_string(direction.x) + " " + std::to_string(direction.y) + " " +
                                         std::to_string(direction.z) + ", share " + std::to_string(shares[at]);
                ASSERT_GT(reference, 0.0f) << name;
                ASSERT_EQ(frame, kUpper) << name;
                ++cases;
                // A thousandth of the segment per step; rounding grows with the distances.
                const float stepLength = length / float(kSegmentSteps);
                const float slack = 0.01f + 2e-6f * length;
                for (const bool coarse : {false, true}) {
                    const bool hit =
                        coarse ? SweepSegmentCoarse(start, segment, 0, 0) : SweepSegment(start, segment, 0, 0);
                    const char* kind = coarse ? "coarse segment, " : "segment, ";
                    ASSERT_TRUE(hit) << kind << name << ": reference at " << reference;
                    EXPECT_EQ(Query().HitFrame, kUpper) << kind << name;
                    // The last free sample, at most a sample step before the contact, to the whole step.
                    const float reached = float(Query().HitStep) * stepLength;
                    EXPECT_LE(reached, reference + slack) << kind << name;
                    EXPECT_GE(reached, reference - kSampleStep - stepLength - slack) << kind << name;
                    const float point = (Query().HitPoint - start).Length();
                    EXPECT_LE(point, reference + slack) << kind << name;
                    EXPECT_GE(point, reference - kSampleStep - slack) << kind << name;
                }
                // The same line as a ballistic path of 1,000 steps, refined to a thirty-second of a
                // sample step.
                TrajectorySweep(start, segment * (1.0f / float(kSegmentSteps)), {0, 0, 0}, kSegmentSteps, true, 0, 0);
                ASSERT_TRUE(Query().IsHit(kSegmentSteps)) << "ballistic, " << name;
                EXPECT_EQ(Query().HitFrame, kUpper) << "ballistic, " << name;
                const float reached = Query().HitTime * stepLength;
                EXPECT_LE(reached, reference + slack) << "ballistic, " << name;
                EXPECT_GE(reached, reference - kSampleStep / 32.0f - slack) << "ballistic, " << name;
            }
    EXPECT_EQ(cases, 90);
}

TEST_F(LandCollision, ASegmentRecordsTheFrameItHitForItsNormal)
{
    ZefPtr<LandFrameStore> away = Frame(4, 2.0f, {100, 0, 0});
    ZefPtr<LandFrameStore> block = Frame(4, 2.0f, {0, 0, 0});
    BuildFrames({away.Get(), block.Get()});
    // The top, 10.37 units down a 20-unit segment: step 518.5, the last free sample's step 518.
    const XVector3 top = World(1, {1.5f, 4.0f, 2.5f});
    ASSERT_TRUE(SweepSegment(top + XVector3{0, 10.37f, 0}, {0, -20, 0}, 0, 0));
    EXPECT_EQ(Query().HitFrame, 1);
    EXPECT_EQ(Query().HitVoxel, GetLandFrame(1)->GetBaseVoxelId() + 3 + 4 * (1 + 4 * 2));
    EXPECT_EQ(Query().HitStep, 518u);
    EXPECT_TRUE(GetLandContactNormal().IsNear({0, 0.005f, 0}, 1e-7f));
    // The coarse sweep tests presence only, and records its frame too.
    ASSERT_TRUE(SweepSegmentCoarse(top + XVector3{0, 10.37f, 0}, {0, -20, 0}, 0, 0));
    EXPECT_EQ(Query().HitFrame, 1);
    EXPECT_EQ(Query().HitStep, 518u);
    EXPECT_TRUE(GetLandContactNormal().IsNear({0, 0.005f, 0}, 1e-7f));
}

TEST_F(LandCollision, APathAtRestTestsItsStartAndBadPathsAreRefused)
{
    ZefPtr<LandFrameStore> block = Frame(4, 2.0f, {0, 0, 0});
    BuildFrames({block.Get()});
    const LandCollisionQuery& q = Query();
    TrajectorySweep({1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 50, true, 0, 0);
    EXPECT_EQ(q.HitStep, 0u);
    EXPECT_EQ(q.TimeScale, 1.0f);
    EXPECT_EQ(q.PathRadius, 0.0f);
    TrajectorySweep({1, 10, 1}, {0, 0, 0}, {0, 0, 0}, 50, true, 0, 0);
    EXPECT_EQ(q.HitStep, 51u);
    // Zero steps search nothing; the most steps still leave room for "none".
    TrajectorySweep({1, 1, 1}, {0, -1, 0}, {0, 0, 0}, 0, true, 0, 0);
    EXPECT_FALSE(q.IsHit(0));
    TrajectorySweep({1, 10, 1}, {0, 0, 0}, {0, 0, 0}, 0xFFFFFFFFu, true, 0, 0);
    EXPECT_FALSE(q.IsHit(0xFFFFFFFFu));
    // A segment of no length tests its start.
    EXPECT_TRUE(SweepSegment({1, 1, 1}, {0, 0, 0}, 0, 0));
    EXPECT_EQ(q.HitStep, 0u);

    const float nan = std::nanf(""), inf = INFINITY;
    const XVector3 bad[] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, 2e9f}};
    m_Log.m_Text.clear();
    for (const XVector3& v : bad) {
        TrajectorySweep({1, 1, 1}, v, {0, 0, 0}, 50, true, 0, 0);
        EXPECT_FALSE(q.IsHit(50));
        EXPECT_TRUE(std::isfinite(q.PathRadius) && std::isfinite(q.TimeScale) && std::isfinite(q.Velocity.x));
        TrajectorySweep(v, {0, -1, 0}, {0, 0, 0}, 50, true, 0, 0);
        EXPECT_FALSE(q.IsHit(50));
        EXPECT_FALSE(SweepSegment(v, {0, -10, 0}, 0, 0));
    }
    EXPECT_NE(m_Log.m_Text.find("LandCollisionQuery: a ballistic path that leaves every world"), std::string::npos);
    // A path reaching past any world.
    TrajectorySweep({1, 10, 1}, {0, 0, 0}, {0, -1000, 0}, 100000, true, 0, 0);
    EXPECT_FALSE(q.IsHit(100000));
}

TEST_F(LandCollision, TheBroadPhaseSkipsFarFramesAndGroupsWhoseFramesAllWentAway)
{
    // A group of two empty frames (dropped) under an empty parent, then two real frames.
    ZefPtr<LandFrameStore> emptyParent = MakeStore("Empty", 2, 2, 2, 0);
    ZefPtr<LandFrameStore> emptyA = MakeStore("Empty", 2, 2, 2, 0), emptyB = MakeStore("Empty", 2, 2, 2, 0);
    (void)emptyParent->AddChild(emptyA.Get());
    (void)emptyParent->AddChild(emptyB.Get());
    ZefPtr<LandFrameStore> nearBlock = Frame(4, 2.0f, {0, 0, 0});
    ZefPtr<LandFrameStore> farBlock = Frame(4, 2.0f, {300, 0, 0});
    BuildFrames({emptyParent.Get(), nearBlock.Get(), farBlock.Get()});
    ASSERT_EQ(GetLandFrameCount(), 2u);
    TrajectorySweep({1, 30, 1}, {0, -1, 0}, {0, 0, 0}, 100, true, 0, 0);
    EXPECT_TRUE(LandscapeLogicEntity::IsCandidateFrame(0));
    EXPECT_FALSE(LandscapeLogicEntity::IsCandidateFrame(1));
    ASSERT_TRUE(Query().IsHit(100));
    EXPECT_EQ(Query().HitFrame, 0);
    TrajectorySweep({301, 30, 1}, {0, -1, 0}, {0, -0.001f, 0}, 100, true, 0, 0);
    EXPECT_FALSE(LandscapeLogicEntity::IsCandidateFrame(0));
    EXPECT_TRUE(LandscapeLogicEntity::IsCandidateFrame(1));
    EXPECT_EQ(Query().HitFrame, 1);
    // Inactive frames and, while only shadow casters count, frames that cast none, are not hit.
    GetLandFrame(1)->SetActive(false);
    TrajectorySweep({301, 30, 1}, {0, -1, 0}, {0, 0, 0}, 100, true, 0, 0);
    EXPECT_FALSE(Query().IsHit(100));
    GetLandFrame(1)->SetActive(true);
    GetLandFrame(1)->SetFlags(uint8_t(GetLandFrame(1)->GetFlags() & ~kLandFrameCastsShadows));
    GetLandCollisionQuery().ShadowCastersOnly = 1;
    TrajectorySweep({301, 30, 1}, {0, -1, 0}, {0, 0, 0}, 100, true, 0, 0);
    EXPECT_FALSE(Query().IsHit(100));
}

TEST_F(LandCollision, ASphereHitsLandWhenItHoldsASolidVoxelCentre)
{
    ZefPtr<LandFrameStore> sparse = Frame(4, 2.0f, {0, 0, 0}, {1, 1, 1});
    BuildFrames({sparse.Get()});
    const XVector3 centre = World(0, {1.5f, 1.5f, 1.5f});
    const LandFramePseudoEntity* frame = GetLandFrame(0);
    EXPECT_TRUE(frame->DetectSphereCollision(centre.x + 1.9f, centre.y, centre.z, 2.0f));
    EXPECT_FALSE(frame->DetectSphereCollision(centre.x + 2.1f, centre.y, centre.z, 2.0f));
    // A sphere of no size holds nothing, even at a voxel's centre.
    EXPECT_FALSE(frame->DetectSphereCollision(centre.x, centre.y, centre.z, 0.0f));
    EXPECT_FALSE(frame->DetectSphereCollision(centre.x, centre.y, centre.z, -1.0f));
    EXPECT_FALSE(frame->DetectSphereCollision(centre.x, centre.y, centre.z, std::nanf("")));
    EXPECT_TRUE(LandscapeLogicEntity::SphereHitsLand(centre, 0.5f));
    EXPECT_FALSE(LandscapeLogicEntity::SphereHitsLand(centre + XVector3{0, 5, 0}, 0.5f));
    CollisionObjectHandle ball;
    ball.CreateAt(centre + XVector3{0, 1.5f, 0}, 2.0f, kCollisionPayload, 0);
    EXPECT_TRUE(ball.TouchesLand());
    ball.SetPosition(centre + XVector3{0, 2.5f, 0});
    EXPECT_FALSE(ball.TouchesLand());
    // The terrain is asked first.
    FakeHeightmap terrain;
    terrain.m_Touches = true;
    SetLandHeightmapCollision(&terrain);
    EXPECT_TRUE(ball.TouchesLand());
    ball.Release();
}

} // namespace
