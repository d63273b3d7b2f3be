// The landscape's collision half: the broad phases over the frame bound hierarchy, the per-frame
// sweep drivers of the land queries, and the sphere test (LandscapeLogicEntity's static members).
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFrameBuckets.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandHeightmapCollision.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kCandidateWords = kMaxLandFrames / 32;
// A pool whose region covers more buckets than this is not gathered (its paths run their own
// broad phases).
constexpr uint32_t kPoolBuckets = 64;

// The broad phases' search tree over the frame records of the bound hierarchy: a binary tree of
// boxes, split at the median of the longest axis, stored flat in pre-order with the size of each
// sub-tree. A level's own hierarchy is often flat (a generated level is a list of frames), so a
// walk of it visits every frame; the tree visits about log2 of them per frame found. Every node
// holds its frames' boxes and their spheres, so a test that fails on a node would fail on each
// frame below it: the frames found are the frames whose own records pass, in any order (the bit
// set keeps frame-list order).
struct TreeNode
{
    XVector3 Minimum;
    XVector3 Maximum;
    XVector3 Centre; // of the sphere holding the frames' spheres
    float Radius;
    uint32_t Size;  // nodes in the sub-tree, this one included
    uint32_t Frame; // a leaf's frame; kInnerNode for the others
};
constexpr uint32_t kInnerNode = 0xFFFFFFFF;

class SearchTree
{
public:
    const std::vector<TreeNode>& Nodes()
    {
        if (m_Version != GetLandBoundsVersion() || !m_Built)
            Build();
        return m_Nodes;
    }
    // The leaf of a frame the tree holds (after Nodes()).
    const TreeNode& Leaf(uint32_t frame) const { return m_Nodes[m_LeafNode[frame]]; }
    bool HoldsFrame(uint32_t frame) const
    {
        return frame < m_LeafNode.size() && m_LeafNode[frame] < m_Nodes.size() &&
               m_Nodes[m_LeafNode[frame]].Frame == frame;
    }
    // The same frames' boxes in buckets over the ground (after Nodes()).
    const LandFrameBuckets& Buckets() const { return m_Buckets; }

private:
    // The frame records with the frames they stand for: a leaf of the level's hierarchy is the
    // next frame of the list; a group stands for its frame count.
    void Build()
    {
        const LandscapeState& land = GetLandscapeState();
        m_Leaves.clear();
        uint32_t frame = 0;
        for (const LandBoundRecord& record : land.Bounds) {
            if (frame >= kMaxLandFrames)
                break;
            if (record.RecordCount > 1)
                continue;
            // The editor's empty slots have inverted boxes, and a record that is not finite fails
            // every test: neither can pass, and neither may reach the median's ordering.
            if (record.Minimum.x <= record.Maximum.x && IsFinite(record))
                m_Leaves.push_back({record.Minimum, record.Maximum, (record.Minimum + record.Maximum) * 0.5f,
                                    record.Radius, 1, frame});
            ++frame;
        }
        std::vector<LandFrameBuckets::Box> boxes;
        boxes.reserve(m_Leaves.size());
        for (const TreeNode& leaf : m_Leaves)
            boxes.push_back({leaf.Minimum, leaf.Maximum, leaf.Frame});
        m_Buckets.Build(boxes);
        m_Nodes.clear();
        m_Nodes.reserve(m_Leaves.size() * 2);
        if (!m_Leaves.empty())
            Split(0, uint32_t(m_Leaves.size()));
        m_LeafNode.assign(frame, 0);
        for (uint32_t at = 0; at < m_Nodes.size(); ++at)
            if (m_Nodes[at].Frame != kInnerNode)
                m_LeafNode[m_Nodes[at].Frame] = at;
        m_Version = GetLandBoundsVersion();
        m_Built = true;
    }

    void Split(uint32_t first, uint32_t end)
    {
        const uint32_t at = uint32_t(m_Nodes.size());
        if (end - first == 1) {
            m_Nodes.push_back(m_Leaves[first]);
            return;
        }
        TreeNode node = m_Leaves[first];
        XVector3 low = node.Centre, high = node.Centre;
        for (uint32_t i = first; i < end; ++i) {
            const TreeNode& leaf = m_Leaves[i];
            node.Minimum = Min(node.Minimum, leaf.Minimum);
            node.Maximum = Max(node.Maximum, leaf.Maximum);
            low = Min(low, leaf.Centre);
            high = Max(high, leaf.Centre);
        }
        node.Centre = (node.Minimum + node.Maximum) * 0.5f;
        node.Radius = 0.0f;
        for (uint32_t i = first; i < end; ++i)
            node.Radius = std::max(node.Radius, (m_Leaves[i].Centre - node.Centre).Length() + m_Leaves[i].Radius);
        // Rounding, here and in the tests against the path, must not make the node's sphere miss
        // what a frame's own sphere reaches: it is widened by a share of its size and of its
        // distance from the origin, the scale of the tests' rounding.
        const float far = std::max({std::fabs(node.Centre.x), std::fabs(node.Centre.y), std::fabs(node.Centre.z)});
        node.Radius = node.Radius * 1.001f + far * 1e-4f;
        node.Frame = kInnerNode;
        m_Nodes.push_back(node);
        const XVector3 extent = high - low;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
        const uint32_t middle = first + (end - first) / 2;
        // Ties in position keep frame order, so the tree is the same on every machine.
        std::nth_element(m_Leaves.begin() + first, m_Leaves.begin() + middle, m_Leaves.begin() + end,
                         [axis](const TreeNode& a, const TreeNode& b) {
                             const float ca = axis == 0 ? a.Centre.x : (axis == 1 ? a.Centre.y : a.Centre.z);
                             const float cb = axis == 0 ? b.Centre.x : (axis == 1 ? b.Centre.y : b.Centre.z);
                             return ca < cb || (ca == cb && a.Frame < b.Frame);
                         });
        Split(first, middle);
        Split(middle, end);
        m_Nodes[at].Size = uint32_t(m_Nodes.size()) - at;
    }

    static bool IsFinite(const LandBoundRecord& r)
    {
        return std::isfinite(r.Minimum.x) && std::isfinite(r.Minimum.y) && std::isfinite(r.Minimum.z) &&
               std::isfinite(r.Maximum.x) && std::isfinite(r.Maximum.y) && std::isfinite(r.Maximum.z) &&
               std::isfinite(r.Radius);
    }
    static XVector3 Min(const XVector3& a, const XVector3& b)
    {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    }
    static XVector3 Max(const XVector3& a, const XVector3& b)
    {
        return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    }

    std::vector<TreeNode> m_Leaves;
    std::vector<TreeNode> m_Nodes;
    std::vector<uint32_t> m_LeafNode; // per frame
    LandFrameBuckets m_Buckets;
    uint32_t m_Version = 0;
    bool m_Built = false;
};

SearchTree gTree;

// Sets the bit of every frame whose record passes the test, skipping sub-trees that fail it.
template <class Test> void WalkBounds(const Test& passes)
{
    uint32_t* words = GetLandscapeState().CandidateFrames;
    std::fill(words, words + kCandidateWords, 0u);
    const std::vector<TreeNode>& nodes = gTree.Nodes();
    const size_t count = nodes.size();
    for (size_t at = 0; at < count;) {
        const TreeNode& node = nodes[at];
        if (!passes(node)) {
            at += node.Size;
            continue;
        }
        if (node.Frame != kInnerNode)
            words[node.Frame >> 5] |= 1u << (node.Frame & 31);
        ++at;
    }
}

bool BoxReaches(const TreeNode& record, const XVector3& centre, float reach)
{
    return record.Minimum.x - centre.x < reach && centre.x - record.Maximum.x < reach &&
           record.Minimum.y - centre.y < reach && centre.y - record.Maximum.y < reach &&
           record.Minimum.z - centre.z < reach && centre.z - record.Maximum.z < reach;
}

// Whether a node of the tree may hold a frame that the current query's path, widened by the
// margin, reaches.
class PathReach
{
public:
    explicit PathReach(float margin) : m_Margin(margin)
    {
        const LandCollisionQuery& q = gLandCollisionQuery;
        m_Start = q.Start;
        m_Reach = q.PathRadius + margin;
        m_Plane = q.PlaneNormal;
        m_Curved = m_Plane.x != 0.0f || m_Plane.y != 0.0f || m_Plane.z != 0.0f;
        // Only a straight path is tested against its line.
        m_Direction = {0, 0, 0};
        if (!m_Curved) {
            m_Direction = q.Velocity.LengthSquared() > 0.0f ? q.Velocity : q.Acceleration;
            m_Direction.Normalise();
        }
    }

    bool operator()(const TreeNode& record) const
    {
        if (!BoxReaches(record, m_Start, m_Reach))
            return false;
        if (m_Curved && !(m_Reach > 0.0f))
            return true;
        const XVector3 c = record.Centre - m_Start;
        const float widened = m_Margin + record.Radius;
        if (m_Curved) {
            // The node's sphere reaches the plane of the path.
            const float distance = XVector3::Dot(c, m_Plane);
            return -widened < distance && distance < widened;
        }
        // The node's sphere reaches the line of the path.
        const float along = XVector3::Dot(c, m_Direction);
        return along * along + widened * widened > c.LengthSquared();
    }

private:
    XVector3 m_Start, m_Plane, m_Direction;
    float m_Reach, m_Margin;
    bool m_Curved;
};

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
    WalkBounds(PathReach(margin));
}

void LandscapeLogicEntity::GatherFramePool(const XVector3& startLow, const XVector3& startHigh, const XVector3& wayLow,
                                           const XVector3& wayHigh, float room, LandFramePool* pool)
{
    pool->Valid = false;
    pool->Count = 0;
    (void)gTree.Nodes();
    const LandFrameBuckets& buckets = gTree.Buckets();
    // The frames near the region every start's way may cover, each once.
    uint32_t near[kCandidateWords] = {};
    uint32_t firstWord = kCandidateWords, lastWord = 0;
    const XVector3 roomVector = {room, room, room};
    const bool found = buckets.ForEachNear(startLow + wayLow - roomVector, startHigh + wayHigh + roomVector,
                                           kPoolBuckets, [&](uint32_t frame) {
                                               const uint32_t word = frame >> 5;
                                               near[word] |= 1u << (frame & 31);
                                               firstWord = std::min(firstWord, word);
                                               lastWord = std::max(lastWord, word);
                                           });
    if (!found)
        return;
    for (uint32_t word = firstWord; word <= lastWord && word < kCandidateWords; ++word)
        for (uint32_t bits = near[word]; bits != 0; bits &= bits - 1) {
            const uint32_t frame = word * 32 + uint32_t(__builtin_ctz(bits));
            const LandFrameBuckets::Box& box = buckets.Widened(frame);
            // The starts from which the group's way may meet the box.
            const XVector3 low = box.Minimum - wayHigh - roomVector, high = box.Maximum - wayLow + roomVector;
            if (high.x < startLow.x || high.y < startLow.y || high.z < startLow.z || low.x > startHigh.x ||
                low.y > startHigh.y || low.z > startHigh.z)
                continue;
            if (pool->Count == LandFramePool::kCapacity)
                return;
            pool->Frames[pool->Count] = uint16_t(frame);
            pool->StartMinimum[pool->Count] = low;
            pool->StartMaximum[pool->Count] = high;
            ++pool->Count;
        }
    pool->BoundsVersion = GetLandBoundsVersion();
    pool->Valid = true;
}

void LandscapeLogicEntity::SphereBroadPhase(const XVector3& centre, float radius)
{
    WalkBounds([&](const TreeNode& record) { return BoxReaches(record, centre, radius); });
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

uint64_t LandscapeLogicEntity::PoolFramesOfPath(const LandFramePool& pool)
{
    gTree.Nodes();
    const XVector3& start = gLandCollisionQuery.Start;
    // A frame whose box the path's way keeps clear of holds none of its samples: only the others
    // take the test of its own broad phase, which the walk of the hierarchy would pass (a node
    // holds its leaves' boxes and spheres).
    std::optional<PathReach> passes;
    uint64_t kept = 0;
    for (uint32_t i = 0; i < pool.Count && i < LandFramePool::kCapacity; ++i) {
        const XVector3& low = pool.StartMinimum[i];
        const XVector3& high = pool.StartMaximum[i];
        if (start.x < low.x || start.y < low.y || start.z < low.z || start.x > high.x || start.y > high.y ||
            start.z > high.z)
            continue;
        const uint32_t frame = pool.Frames[i];
        if (!gTree.HoldsFrame(frame))
            continue;
        if (!passes)
            passes.emplace(0.0f);
        if ((*passes)(gTree.Leaf(frame)))
            kept |= uint64_t(1) << i;
    }
    return kept;
}

void LandscapeLogicEntity::MarkPoolCandidates(const LandFramePool& pool, uint64_t poolFrames)
{
    LandscapeState& land = GetLandscapeState();
    std::fill(land.CandidateFrames, land.CandidateFrames + kCandidateWords, 0u);
    for (uint64_t bits = poolFrames; bits != 0; bits &= bits - 1) {
        const uint32_t frame = pool.Frames[__builtin_ctzll(bits)];
        land.CandidateFrames[frame >> 5] |= 1u << (frame & 31);
    }
}

void LandscapeLogicEntity::SweepFramesTrajectoryAmong(const LandFramePool& pool)
{
    gTree.Nodes();
    if (!pool.Valid || pool.BoundsVersion != GetLandBoundsVersion()) {
        SweepFramesTrajectory();
        return;
    }
    const uint64_t kept = PoolFramesOfPath(pool);
    MarkPoolCandidates(pool, kept);
    const LandscapeState& land = GetLandscapeState();
    const uint32_t frames = std::min(uint32_t(land.Frames.size()), kMaxLandFrames);
    // Pool entries are in frame-list order: past the list's end, every later one is too.
    for (uint64_t bits = kept; bits != 0 && pool.Frames[__builtin_ctzll(bits)] < frames; bits &= bits - 1) {
        LandFramePseudoEntity& frame = *land.Frames[pool.Frames[__builtin_ctzll(bits)]];
        if (frame.IsActive())
            (void)frame.SweepTrajectory();
    }
}

void LandscapeLogicEntity::SweepFramesTrajectoryGroup(const LandFramePool& pool, LandGroupPath* paths, uint32_t count)
{
    uint64_t reached = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (paths[i].Swept)
            reached |= paths[i].PoolFrames;
    const LandscapeState& land = GetLandscapeState();
    const uint32_t frames = std::min(uint32_t(land.Frames.size()), kMaxLandFrames);
    for (uint64_t bits = reached; bits != 0; bits &= bits - 1) {
        const uint32_t entry = uint32_t(__builtin_ctzll(bits));
        if (pool.Frames[entry] >= frames)
            break;
        LandFramePseudoEntity& frame = *land.Frames[pool.Frames[entry]];
        if (frame.IsActive())
            frame.SweepTrajectoryGroup(paths, count, entry);
    }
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
