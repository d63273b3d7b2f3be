#pragma once
// LandFrameBuckets: the frames' world boxes sorted into square buckets over the ground plane
// (x and z), for broad phases over a region that is small beside the level (the paths of one
// body's points over a tick): the frames of the buckets the region covers, found without a walk
// of the bound hierarchy. A box spanning many buckets is kept in one list that every search reads
// instead. Each box is widened by far more than the rounding of a point's way into the frame's
// grid and of the box's own corners, so that a test against it keeps every frame a sample could
// lie in.
#include "engine/runtime/math/XVector3.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class LandFrameBuckets
{
public:
    struct Box
    {
        XVector3 Minimum, Maximum;
        uint32_t Frame;
    };

    // From finite boxes that are not inverted, of frames below 65,536.
    void Build(const std::vector<Box>& boxes);
    // Calls visit(frame) for every frame whose bucket the x and z range [low, high] covers, and
    // for the frames of the wide list (some more than once); false, visiting none, when the range
    // covers more than maxBuckets buckets or is not finite.
    template <class Visit>
    bool ForEachNear(const XVector3& low, const XVector3& high, uint32_t maxBuckets, const Visit& visit) const;
    // The widened box of a frame the buckets hold (one that ForEachNear visits).
    const Box& Widened(uint32_t frame) const { return m_Boxes[m_Slot[frame]]; }

private:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;

    bool BucketRange(float low, float high, float origin, uint32_t count, uint32_t* first, uint32_t* last) const;

    std::vector<Box> m_Boxes;     // widened
    std::vector<uint32_t> m_Slot; // per frame: its box, or kNoSlot
    float m_OriginX = 0.0f, m_OriginZ = 0.0f, m_InverseBucket = 0.0f;
    uint32_t m_BucketsX = 0, m_BucketsZ = 0;
    std::vector<uint32_t> m_BucketStart; // per bucket, + 1: its first entry
    std::vector<uint16_t> m_Entries;
    std::vector<uint16_t> m_Wide;
};

inline bool LandFrameBuckets::BucketRange(float low, float high, float origin, uint32_t count, uint32_t* first,
                                          uint32_t* last) const
{
    const float a = (low - origin) * m_InverseBucket, b = (high - origin) * m_InverseBucket;
    if (!(a <= b) || !(a > -1e9f) || !(b < 1e9f))
        return false;
    // Past either edge the edge bucket stands for the rest: no box lies beyond it.
    const float top = float(count - 1);
    *first = a > 0.0f ? uint32_t(std::min(a, top)) : 0u;
    *last = b > 0.0f ? uint32_t(std::min(b, top)) : 0u;
    return true;
}

template <class Visit>
bool LandFrameBuckets::ForEachNear(const XVector3& low, const XVector3& high, uint32_t maxBuckets,
                                   const Visit& visit) const
{
    if (m_BucketsX == 0)
        return true;
    uint32_t x0, x1, z0, z1;
    if (!BucketRange(low.x, high.x, m_OriginX, m_BucketsX, &x0, &x1) ||
        !BucketRange(low.z, high.z, m_OriginZ, m_BucketsZ, &z0, &z1) ||
        uint64_t(x1 - x0 + 1) * uint64_t(z1 - z0 + 1) > maxBuckets)
        return false;
    for (const uint16_t frame : m_Wide)
        visit(uint32_t(frame));
    for (uint32_t z = z0; z <= z1; ++z) {
        const uint32_t row = z * m_BucketsX;
        for (uint32_t at = m_BucketStart[row + x0], end = m_BucketStart[row + x1 + 1]; at < end; ++at)
            visit(uint32_t(m_Entries[at]));
    }
    return true;
}
