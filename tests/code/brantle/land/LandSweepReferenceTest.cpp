// The ballistic and segment sweeps (segments of up to 6,000 units among them) against a
// brute-force reference on random paths over a generated level. The reference walks the whole
// path of every frame densely (a sixteenth of the smallest sample step), with the same point
// test but none of the sweeps' broad phase, box crossings, step-back or stretch logic, and lists
// each frame's contacts: when the path enters the frame's land and for how long it stays.
//
// The sweeps sample at most every half voxel edge, so a contact shorter than that (a graze of a
// corner) may slip between two samples; any longer one may not. So a sweep's hit must lie at the
// start of one of the reference's contacts (refined ballistic hits within a thirty-second of the
// sample step before it, segment hits within one step and one sample step), and no contact longer
// than a sample step may begin before it; a sweep that finds nothing leaves only grazes behind.
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandPointTest.h"
#include "code/brantle/land/LandscapeState.h"
#include "tests/code/brantle/land/GeneratedLand.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kNever = std::numeric_limits<float>::infinity();

struct Contact
{
    float Start;
    float Length;
    float Step; // the frame's largest sample step
};

struct ReferenceFrame
{
    const LandFramePseudoEntity* Frame;
    XVector3 Centre;
    float Radius;
    float Step;
    // The frame's own point test, read from the frame once: the land does not change while the
    // reference walks, and reading it again at every sample took a third of the walk.
    mutable LandPointTestFrame Test;
    bool Loaded;
};

// A path p(t) = start + velocity t + acceleration t^2 / 2 moving at most one unit per unit of t.
struct Path
{
    XVector3 Start, Velocity, Acceleration;
    float End;
    XVector3 At(float t) const { return Start + Velocity * t + Acceleration * (t * t * 0.5f); }
};

class Reference
{
public:
    Reference()
    {
        for (uint32_t i = 0; i < GetLandFrameCount(); ++i) {
            const LandFramePseudoEntity* frame = GetLandFrame(i);
            if (frame == nullptr || !frame->IsActive())
                continue;
            XVector3 low, high;
            frame->GetWorldBounds(&low, &high);
            const float step = frame->GetFrame()->m_MinLandScale * 0.5f;
            ReferenceFrame reference{frame, (low + high) * 0.5f, (high - low).Length() * 0.5f + 0.01f, step, {}, false};
            reference.Loaded = reference.Test.Load(*frame);
            m_Frames.push_back(reference);
            m_Dense = std::min(m_Dense, step / 16.0f);
        }
    }

    // The contacts of every frame up to its first one longer than its sample step.
    std::vector<Contact> Scan(const Path& path) const
    {
        std::vector<Contact> contacts;
        float solid = kNever;
        for (const ReferenceFrame& frame : m_Frames)
            ScanFrame(frame, path, &solid, &contacts);
        return contacts;
    }

    // Contacts too short for the dense walk that a sweep's sample happened to land in: the path
    // from a time on, walked a thousand times more finely through one frame, when no contact
    // begins near that time already.
    void ScanFinely(const Path& path, uint32_t frameIndex, float from, float step, std::vector<Contact>* contacts) const
    {
        for (const Contact& c : *contacts)
            if (c.Start >= from - c.Step - 1.0f && c.Start <= from + 1.0f)
                return;
        const float fine = step / 4096.0f;
        for (const ReferenceFrame& frame : m_Frames) {
            if (frame.Frame->GetIndex() != frameIndex)
                continue;
            float start = kNever;
            for (float t = std::max(from, 0.0f); t <= from + step && t <= path.End; t += fine) {
                const bool in = Inside(frame, path.At(t));
                if (in && start == kNever)
                    start = t;
                if (!in && start != kNever) {
                    contacts->push_back({start, t - start, frame.Step});
                    return;
                }
            }
        }
    }

    float GetLargestStep() const
    {
        float step = 0.0f;
        for (const ReferenceFrame& frame : m_Frames)
            step = std::max(step, frame.Step);
        return step;
    }

private:
    bool Inside(const ReferenceFrame& frame, const XVector3& world) const
    {
        const LandFrame& f = *frame.Frame->GetFrame();
        XVector3 grid;
        grid.TransformPoint(world, f.m_InvTransform);
        grid += f.m_CentreOffset;
        return frame.Loaded && frame.Test.PointInLand(grid);
    }

    void ScanFrame(const ReferenceFrame& frame, const Path& path, float* solid, std::vector<Contact>* contacts) const
    {
        bool inside = false;
        float start = 0.0f, lastOutside = -1.0f;
        for (float t = 0.0f; t <= path.End && t <= *solid;) {
            const XVector3 p = path.At(t);
            const float distance = (p - frame.Centre).Length();
            bool in = false;
            float next = t + m_Dense;
            if (distance > frame.Radius) {
                // Nothing of the frame is nearer than this: the path is no faster than 1.
                next = t + std::max(distance - frame.Radius, m_Dense);
            } else {
                in = Inside(frame, p);
            }
            if (in && !inside) {
                start = t;
                if (lastOutside >= 0.0f) {
                    float low = lastOutside, high = t;
                    for (int i = 0; i < 16; ++i) {
                        const float mid = (low + high) * 0.5f;
                        (Inside(frame, path.At(mid)) ? high : low) = mid;
                    }
                    start = high;
                }
            } else if (!in && inside) {
                const float length = t - start;
                contacts->push_back({start, length, frame.Step});
                if (length >= frame.Step + 2.0f * m_Dense) {
                    *solid = std::min(*solid, start);
                    return;
                }
            }
            inside = in;
            if (!in)
                lastOutside = t;
            // The end itself is a sample too.
            if (t < path.End && next > path.End)
                next = path.End;
            else if (!(next > t))
                break;
            t = next;
        }
        // A contact the path's end cuts short is as long as what is left of the path.
        if (inside) {
            const float length = path.End - start;
            contacts->push_back({start, length, frame.Step});
            if (length >= frame.Step + 2.0f * m_Dense)
                *solid = std::min(*solid, start);
        }
    }

    std::vector<ReferenceFrame> m_Frames;
    float m_Dense = kNever;
};

struct Tally
{
    int Paths = 0, Hits = 0, GrazeHits = 0, GrazesPassed = 0, Failures = 0;
};

// How far a sweep's hit may lie from the start of the contact it found: before it by a share of
// the sample step (the hit is the last free time found) plus a fixed amount (segments report
// whole steps); after it by a share of the sample step of a contact it passed over (a segment
// searches each frame only up to the best hit so far, without a last sample there).
struct Tolerance
{
    float BeforePerStep;
    float BeforeFixed;
    float AfterPerStep;
};

// Checks one sweep's hit (scaled time, or kNever) against the reference's contacts.
void Compare(const std::vector<Contact>& contacts, float hit, float slack, const Tolerance& tolerance, Tally* tally,
             const char* what, int path)
{
    ++tally->Paths;
    // The latest the sweep may report: no longer contact may begin before it.
    float latest = kNever;
    for (const Contact& c : contacts)
        if (c.Length >= c.Step + slack)
            latest = std::min(latest, c.Start + c.Step * tolerance.AfterPerStep + slack);
    bool ok;
    if (hit == kNever) {
        ok = latest == kNever;
        if (ok && !contacts.empty())
            ++tally->GrazesPassed;
    } else {
        ++tally->Hits;
        const Contact* matched = nullptr;
        for (const Contact& c : contacts)
            if (hit <= c.Start + slack &&
                hit >= c.Start - c.Step * tolerance.BeforePerStep - tolerance.BeforeFixed - slack)
                matched = &c;
        ok = matched != nullptr && hit <= latest;
        if (ok && matched->Length < matched->Step + slack)
            ++tally->GrazeHits;
    }
    if (!ok && ++tally->Failures <= 5) {
        std::string list;
        for (const Contact& c : contacts)
            list += " [" + std::to_string(c.Start) + " +" + std::to_string(c.Length) + " step " +
                    std::to_string(c.Step) + "]";
        ADD_FAILURE() << what << " " << path << ": hit at " << hit << ", reference contacts:" << list;
    }
}

class LandSweepReference : public LandFixture
{
protected:
    void SetUp() override
    {
        GeneratedLandShape shape;
        shape.Seed = 7;
        ZefPtr<LandFrameStore> level = MakeGeneratedLevel(shape);
        ASSERT_EQ(m_Land->BuildLand(level.Get(), false, nullptr, 0), S_OK);
        const LandscapeState& land = GetLandscapeState();
        m_Low = land.BuildMinimum;
        m_High = land.BuildMaximum;
    }

    XVector3 RandomPoint(GeneratedRandom& random, float margin, float above) const
    {
        return {random.Uniform(m_Low.x - margin, m_High.x + margin), random.Uniform(m_Low.y, m_High.y + above),
                random.Uniform(m_Low.z - margin, m_High.z + margin)};
    }

    // A world point inside a random solid voxel, or a random point when the frame has none.
    XVector3 PointInsideLand(GeneratedRandom& random) const
    {
        const LandFramePseudoEntity* frame = GetLandFrame(random.Below(GetLandFrameCount()));
        const LandFrame& f = *frame->GetFrame();
        for (int tries = 0; tries < 50; ++tries) {
            const uint32_t x = random.Below(f.m_XSize), y = random.Below(f.m_YSize), z = random.Below(f.m_ZSize);
            XVector3 grid = frame->GetVoxelCentre(x, y, z) + f.m_CentreOffset;
            XVector3 probe = grid;
            if (!frame->PointInLand(probe))
                continue;
            XVector3 world;
            world.TransformPoint(frame->GetVoxelCentre(x, y, z), f.m_Transform);
            return world;
        }
        return RandomPoint(random, 0.0f, 0.0f);
    }

    XVector3 m_Low = {0, 0, 0}, m_High = {0, 0, 0};
};

constexpr int kPaths = 10000;

TEST_F(LandSweepReference, BallisticSweepsFindTheFirstContactOfTenThousandRandomPaths)
{
    const Reference reference;
    const LandCollisionQuery& q = GetLandCollisionQuery();
    GeneratedRandom random(11);
    Tally tally;
    for (int i = 0; i < kPaths; ++i) {
        const int kind = i % 5;
        const XVector3 start = kind == 4 ? PointInsideLand(random) : RandomPoint(random, 40.0f, 120.0f);
        XVector3 direction = RandomPoint(random, 0.0f, 0.0f) - start;
        direction += XVector3{random.Uniform(-20, 20), random.Uniform(-20, 20), random.Uniform(-20, 20)};
        direction.Normalise();
        const XVector3 velocity = direction * random.Uniform(0.05f, 3.0f);
        XVector3 acceleration = {0, 0, 0};
        if (kind == 0 || kind == 4)
            acceleration = {0.0f, -random.Uniform(0.0005f, 0.02f), 0.0f};
        else if (kind == 1)
            acceleration = {random.Uniform(-0.01f, 0.01f), random.Uniform(-0.02f, 0.01f),
                            random.Uniform(-0.01f, 0.01f)};
        const uint32_t steps = 10 + random.Below(800);
        const bool refine = random.Below(5) != 0;
        TrajectorySweep(start, velocity, acceleration, steps, refine, 0, 0);
        const float scale = q.TimeScale;
        const Path path = {start, q.Velocity, q.Acceleration, float(steps) * scale};
        const float hit = q.IsHit(steps) ? q.HitTime * scale : kNever;
        const float slack = 2e-3f + 4e-6f * path.End;
        std::vector<Contact> contacts = reference.Scan(path);
        if (hit != kNever)
            reference.ScanFinely(path, q.HitFrame, hit - slack, reference.GetLargestStep(), &contacts);
        Compare(contacts, hit, slack, {refine ? 1.0f / 32.0f : 1.0f, 0.0f, 0.0f}, &tally, "ballistic path", i);
    }
    std::printf("%d of %d hit, %d of them at grazes; %d grazes passed\n", tally.Hits, tally.Paths, tally.GrazeHits,
                tally.GrazesPassed);
    RecordProperty("Hits", tally.Hits);
    RecordProperty("HitsOnGrazes", tally.GrazeHits);
    RecordProperty("GrazesPassed", tally.GrazesPassed);
    EXPECT_EQ(tally.Failures, 0);
    // Most paths meet the land; few graze a corner or a lone voxel.
    EXPECT_GT(tally.Hits, kPaths / 2);
    EXPECT_LT(tally.GrazesPassed + tally.GrazeHits, kPaths / 20);
}

TEST_F(LandSweepReference, SegmentSweepsFindTheFirstContactOfTenThousandRandomSegments)
{
    const Reference reference;
    const LandCollisionQuery& q = GetLandCollisionQuery();
    GeneratedRandom random(12);
    Tally tally;
    for (int i = 0; i < kPaths; ++i) {
        const XVector3 start = i % 5 == 4 ? PointInsideLand(random) : RandomPoint(random, 40.0f, 120.0f);
        const XVector3 segment = (RandomPoint(random, 20.0f, 0.0f) - start) * random.Uniform(0.3f, 2.0f);
        const bool hit = SweepSegment(start, segment, 0, 0);
        // A segment's step is a thousandth of it; scaled time is step time.
        const Path path = {start, q.Velocity, {0, 0, 0}, float(kSegmentSteps + 1)};
        const float slack = 2e-3f + 4e-6f * path.End;
        std::vector<Contact> contacts = reference.Scan(path);
        if (hit)
            reference.ScanFinely(path, q.HitFrame, q.HitTime - slack, 1.0f + reference.GetLargestStep(), &contacts);
        Compare(contacts, hit ? q.HitTime : kNever, slack, {1.0f, 1.0f, 1.0f}, &tally, "segment", i);
    }
    std::printf("%d of %d hit, %d of them at grazes; %d grazes passed\n", tally.Hits, tally.Paths, tally.GrazeHits,
                tally.GrazesPassed);
    RecordProperty("Hits", tally.Hits);
    RecordProperty("HitsOnGrazes", tally.GrazeHits);
    RecordProperty("GrazesPassed", tally.GrazesPassed);
    EXPECT_EQ(tally.Failures, 0);
    EXPECT_GT(tally.Hits, kPaths / 2);
    EXPECT_LT(tally.GrazesPassed + tally.GrazeHits, kPaths / 20);
}

TEST_F(LandSweepReference, LongSegmentsFindTheFirstContactOfTwoThousandRandomSegments)
{
    // Segments of 1,000 to 6,000 units, whose thousandth steps are up to a voxel edge long: timed
    // here in units of length, so that the reference walks them at its own density.
    const Reference reference;
    const LandCollisionQuery& q = GetLandCollisionQuery();
    GeneratedRandom random(14);
    Tally tally;
    constexpr int kLongSegments = 2000;
    for (int i = 0; i < kLongSegments; ++i) {
        const XVector3 start = RandomPoint(random, 40.0f, 120.0f);
        XVector3 direction = RandomPoint(random, 20.0f, 0.0f) - start;
        direction.Normalise();
        const float length = random.Uniform(1000.0f, 6000.0f);
        const bool hit = SweepSegment(start, direction * length, 0, 0);
        const float unit = length / float(kSegmentSteps);
        const Path path = {start, direction, {0, 0, 0}, unit * float(kSegmentSteps + 1)};
        const float slack = 2e-3f + 4e-6f * path.End;
        std::vector<Contact> contacts = reference.Scan(path);
        if (hit)
            reference.ScanFinely(path, q.HitFrame, q.HitTime * unit - slack, unit + reference.GetLargestStep(),
                                 &contacts);
        Compare(contacts, hit ? q.HitTime * unit : kNever, slack, {1.0f, unit, 1.0f}, &tally, "long segment", i);
    }
    std::printf("%d of %d hit, %d of them at grazes; %d grazes passed\n", tally.Hits, tally.Paths, tally.GrazeHits,
                tally.GrazesPassed);
    EXPECT_EQ(tally.Failures, 0);
    EXPECT_GT(tally.Hits, kLongSegments / 2);
    EXPECT_LT(tally.GrazesPassed + tally.GrazeHits, kLongSegments / 20);
}

} // namespace

TEST_F(LandSweepReference, APointSetSweepsEachPointAsASweepOfItsOwn)
{
    // The set's points share one broad phase; each must still get the bits its own sweep gives.
    CollisionPointSet hull;
    hull.InitGribHull();
    const LandCollisionQuery& q = GetLandCollisionQuery();
    GeneratedRandom random(13);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const XVector3 position = RandomPoint(random, 10.0f, 30.0f);
        XVector3 velocity = {random.Uniform(-2, 2), random.Uniform(-2, 1), random.Uniform(-2, 2)};
        if (i % 4 == 0)
            velocity = {0, velocity.y, 0}; // a straight fall
        const XVector3 acceleration = {0, i % 8 == 1 ? 0.0f : -random.Uniform(0.0005f, 0.01f), 0};
        const uint32_t steps = 1 + random.Below(200);
        hull.Sweep(position, velocity, acceleration, steps, 0xFF);
        for (uint8_t p = 0; p < hull.GetPointCount(); ++p) {
            const bool hit = hull.IsPointHit(p);
            const float time = hull.GetHitTime(p);
            const XVector3 contact = hull.GetContactPoint(p);
            const int32_t frame = hull.GetContactFrame(p), voxel = hull.GetContactVoxel(p);
            TrajectorySweep(position + hull.GetPoint(p), velocity, acceleration, steps, true, 0, 0);
            ASSERT_EQ(hit, q.IsHit(steps)) << "path " << i << " point " << int(p);
            hits += hit ? 1 : 0;
            if (!hit)
                continue;
            EXPECT_EQ(std::memcmp(&time, &q.HitTime, sizeof time), 0) << "path " << i << " point " << int(p);
            EXPECT_EQ(std::memcmp(&contact, &q.HitPoint, sizeof contact), 0) << "path " << i << " point " << int(p);
            EXPECT_EQ(frame, int32_t(q.HitFrame));
            EXPECT_EQ(voxel, int32_t(q.HitVoxel));
        }
    }
    EXPECT_GT(hits, 1000);
}
