#include "code/brantle/land/LandFrameBuckets.h"

#include <cmath>

namespace {

// A box spanning more buckets than this goes to the wide list.
constexpr uint32_t kWideBuckets = 16;
// The grid has at most this many buckets a side.
constexpr uint32_t kMostBucketsPerSide = 256;

float LandFrameBucketsLargest(const XVector3& a, const XVector3& b)
{
    return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
}

} // namespace

void LandFrameBuckets::Build(const std::vector<Box>& boxes)
{
    m_Boxes.clear();
    m_Slot.clear();
    m_BucketStart.clear();
    m_Entries.clear();
    m_Wide.clear();
    m_BucketsX = m_BucketsZ = 0;
    if (boxes.empty())
        return;
    XVector3 low = boxes[0].Minimum, high = boxes[0].Maximum;
    uint32_t frames = 0;
    for (const Box& box : boxes) {
        // Far more than the rounding of a point's way into the frame's grid and back, and of the
        // corners the box was made from: both grow with the distances from the origin.
        const float pad = LandFrameBucketsLargest(box.Minimum, box.Maximum) * 1e-4f + 1e-3f;
        const XVector3 widen = {pad, pad, pad};
        m_Boxes.push_back({box.Minimum - widen, box.Maximum + widen, box.Frame});
        const Box& b = m_Boxes.back();
        low = {std::min(low.x, b.Minimum.x), std::min(low.y, b.Minimum.y), std::min(low.z, b.Minimum.z)};
        high = {std::max(high.x, b.Maximum.x), std::max(high.y, b.Maximum.y), std::max(high.z, b.Maximum.z)};
        frames = std::max(frames, box.Frame + 1);
    }
    m_Slot.assign(frames, kNoSlot);
    for (uint32_t i = 0; i < m_Boxes.size(); ++i)
        m_Slot[m_Boxes[i].Frame] = i;

    // About one frame per bucket, at most kMostBucketsPerSide a side.
    const float width = high.x - low.x, depth = high.z - low.z;
    float bucket = std::sqrt(width * depth / float(m_Boxes.size()));
    bucket = std::max({bucket, width / float(kMostBucketsPerSide), depth / float(kMostBucketsPerSide)});
    if (!(bucket > 0.0f) || !std::isfinite(bucket))
        bucket = std::max({width, depth, 1.0f});
    m_OriginX = low.x;
    m_OriginZ = low.z;
    m_InverseBucket = 1.0f / bucket;
    m_BucketsX = std::min(uint32_t(width * m_InverseBucket) + 1, kMostBucketsPerSide);
    m_BucketsZ = std::min(uint32_t(depth * m_InverseBucket) + 1, kMostBucketsPerSide);

    // Each box's buckets, counted, then filled in.
    struct Range
    {
        uint32_t X0, X1, Z0, Z1;
    };
    std::vector<Range> ranges(m_Boxes.size());
    std::vector<uint32_t> counts(size_t(m_BucketsX) * m_BucketsZ + 1, 0);
    for (uint32_t i = 0; i < m_Boxes.size(); ++i) {
        const Box& b = m_Boxes[i];
        Range& r = ranges[i];
        (void)BucketRange(b.Minimum.x, b.Maximum.x, m_OriginX, m_BucketsX, &r.X0, &r.X1);
        (void)BucketRange(b.Minimum.z, b.Maximum.z, m_OriginZ, m_BucketsZ, &r.Z0, &r.Z1);
        if ((r.X1 - r.X0 + 1) * (r.Z1 - r.Z0 + 1) > kWideBuckets) {
            m_Wide.push_back(uint16_t(b.Frame));
            r.X0 = 1, r.X1 = 0; // no buckets
            continue;
        }
        for (uint32_t z = r.Z0; z <= r.Z1; ++z)
            for (uint32_t x = r.X0; x <= r.X1; ++x)
                ++counts[z * m_BucketsX + x];
    }
    m_BucketStart.assign(counts.size(), 0);
    for (size_t at = 1; at < counts.size(); ++at)
        m_BucketStart[at] = m_BucketStart[at - 1] + counts[at - 1];
    m_Entries.resize(m_BucketStart.back());
    std::vector<uint32_t> fill(m_BucketStart.begin(), m_BucketStart.end() - 1);
    for (uint32_t i = 0; i < m_Boxes.size(); ++i) {
        const Range& r = ranges[i];
        for (uint32_t z = r.Z0; z <= r.Z1 && r.X0 <= r.X1; ++z)
            for (uint32_t x = r.X0; x <= r.X1; ++x)
                m_Entries[fill[z * m_BucketsX + x]++] = uint16_t(m_Boxes[i].Frame);
    }
}
