// The landscape's collision half: the broad phases over the frame bound hierarchy, the per-frame
// sweep drivers of the land queries, and the sphere test (LandscapeLogicEntity's static members).
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandHeightmapCollision.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"

#include <algorithm>

namespace {

constexpr uint32_t kCandidateWords = kMaxLandFrames / 32;

// Walks the flat pre-order hierarchy: a record that fails the test skips its sub-tree and its
// frames; a frame record (a leaf) that passes sets its frame's bit. A leaf always stands for one
// frame (the editor's empty slots included).
template <class Test> void WalkBounds(const Test& passes)
{
    LandscapeState& land = GetLandscapeState();
    uint32_t* words = land.CandidateFrames;
    std::fill(words, words + kCandidateWords, 0u);
    const LandBoundRecord* records = land.Bounds.data();
    const size_t count = land.Bounds.size();
    uint32_t frame = 0;
    for (size_t node = 0; node < count && frame < kMaxLandFrames;) {
        const LandBoundRecord& record = records[node];
        const bool leaf = record.RecordCount <= 1;
        if (passes(record)) {
            if (leaf)
                words[frame >> 5] |= 1u << (frame & 31);
            frame += leaf ? 1 : 0;
            ++node;
        } else {
            frame += leaf ? 1 : record.FrameCount;
            node += leaf ? 1 : record.RecordCount;
        }
    }
}

bool BoxReaches(const LandBoundRecord& record, const XVector3& centre, float reach)
{
    return record.Minimum.x - centre.x < reach && centre.x - record.Maximum.x < reach &&
           record.Minimum.y - centre.y < reach && centre.y - record.Maximum.y < reach &&
           record.Minimum.z - centre.z < reach && centre.z - record.Maximum.z < reach;
}

// Calls visit(frame, candidate number) for every candidate frame of the list, in list order.
template <class Visit> void ForEachCandidate(const Visit& visit)
{
    const LandscapeState& land = GetLandscapeState();
    const uint32_t frames = std::min(uint32_t(land.Frames.size()), kMaxLandFrames);
    uint32_t number = 0;
    for (uint32_t word = 0; word * 32 < frames; ++word)
        for (uint32_t bits = land.CandidateFrames[word]; bits != 0; bits &= bits - 1) {
            const uint32_t index = word * 32 + uint32_t(__builtin_ctz(bits));
            if (index >= frames)
                return;
            visit(*land.Frames[index], number++);
        }
}

} // namespace

bool LandscapeLogicEntity::IsCandidateFrame(uint32_t index)
{
    return index < kMaxLandFrames && ((GetLandscapeState().CandidateFrames[index >> 5] >> (index & 31)) & 1u) != 0;
}

void LandscapeLogicEntity::SweepBroadPhase(float margin)
{
    const LandCollisionQuery& q = gLandCollisionQuery;
    const XVector3 start = q.Start;
    const float reach = q.PathRadius + margin;
    const XVector3& plane = q.PlaneNormal;
    const bool curved = plane.x != 0.0f || plane.y != 0.0f || plane.z != 0.0f;
    XVector3 direction = q.Velocity.LengthSquared() > 0.0f ? q.Velocity : q.Acceleration;
    direction.Normalise();
    WalkBounds([&](const LandBoundRecord& record) {
        if (!BoxReaches(record, start, reach))
            return false;
        if (curved && !(reach > 0.0f))
            return true;
        const XVector3 c = (record.Minimum + record.Maximum) * 0.5f - start;
        const float widened = margin + record.Radius;
        if (curved) {
            // The node's sphere reaches the plane of the path.
            const float distance = XVector3::Dot(c, plane);
            return -widened < distance && distance < widened;
        }
        // The node's sphere reaches the line of the path.
        const float along = XVector3::Dot(c, direction);
        return along * along + widened * widened > c.LengthSquared();
    });
}

void LandscapeLogicEntity::SphereBroadPhase(const XVector3& centre, float radius)
{
    WalkBounds([&](const LandBoundRecord& record) { return BoxReaches(record, centre, radius); });
}

void LandscapeLogicEntity::ComputeFrameDirections()
{
    XVector3* directions = GetLandscapeState().SweepDirections;
    ForEachCandidate([&](LandFramePseudoEntity& frame, uint32_t number) { frame.LocalDirection(&directions[number]); });
}

void LandscapeLogicEntity::SweepFramesTrajectory()
{
    SweepBroadPhase(0.0f);
    ForEachCandidate([](LandFramePseudoEntity& frame, uint32_t) {
        if (frame.IsActive())
            (void)frame.SweepTrajectory();
    });
}

void LandscapeLogicEntity::SweepFramesSegment()
{
    SweepBroadPhase(0.0f);
    ComputeFrameDirections();
    const XVector3* directions = GetLandscapeState().SweepDirections;
    ForEachCandidate([&](LandFramePseudoEntity& frame, uint32_t number) {
        if (frame.IsActive())
            (void)frame.SweepSegment(directions[number]);
    });
}

void LandscapeLogicEntity::SweepFramesSegmentCoarse()
{
    SweepBroadPhase(0.0f);
    ComputeFrameDirections();
    const XVector3* directions = GetLandscapeState().SweepDirections;
    ForEachCandidate([&](LandFramePseudoEntity& frame, uint32_t number) {
        if (frame.IsActive())
            (void)frame.SweepSegmentCoarse(directions[number]);
    });
}

bool LandscapeLogicEntity::SphereHitsLand(const XVector3& centre, float radius)
{
    (void)ZNSetDataInt("Land.Changed", 0);
    SphereBroadPhase(centre, radius);
    if (LandHeightmapCollision* heightmap = GetLandHeightmapCollision())
        if (heightmap->TouchesSphere(centre, radius))
            return true;
    bool hit = false;
    ForEachCandidate([&](LandFramePseudoEntity& frame, uint32_t) {
        if (!hit && frame.IsActive())
            hit = frame.DetectSphereCollision(centre.x, centre.y, centre.z, radius);
    });
    return hit;
}
