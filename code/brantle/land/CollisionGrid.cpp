#include "code/brantle/land/CollisionGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Centres further out than this from the origin go to the loose list (cell numbers stay small).
constexpr float kFarthestCentre = 1.0e8f;

bool CellOf(float x, float z, int32_t* cellX, int32_t* cellZ)
{
    if (!(std::fabs(x) < kFarthestCentre) || !(std::fabs(z) < kFarthestCentre))
        return false;
    *cellX = int32_t(std::floor(x / CollisionGrid::kCellSize));
    *cellZ = int32_t(std::floor(z / CollisionGrid::kCellSize));
    return true;
}

} // namespace

uint32_t CollisionGrid::BucketOf(int32_t cellX, int32_t cellZ)
{
    const uint32_t h = uint32_t(cellX) * 0x9E3779B1u ^ uint32_t(cellZ) * 0x85EBCA77u;
    return (h ^ (h >> 15)) & (kBuckets - 1);
}

void CollisionGrid::Clear()
{
    for (std::vector<Entry>& bucket : m_Buckets)
        bucket.clear();
    m_Bucket.clear();
    m_Slot.clear();
    m_Changed.clear();
    m_IsChanged.clear();
    m_LargestRadius = 0.0f;
}

void CollisionGrid::MarkChanged(uint16_t index)
{
    if (index >= m_IsChanged.size()) {
        m_IsChanged.resize(size_t(index) + 1, 0);
        m_Bucket.resize(size_t(index) + 1, kNowhere);
        m_Slot.resize(size_t(index) + 1, 0);
    }
    if (m_IsChanged[index] == 0) {
        m_IsChanged[index] = 1;
        m_Changed.push_back(index);
    }
}

void CollisionGrid::Remove(uint16_t index)
{
    const uint32_t bucket = m_Bucket[index];
    if (bucket == kNowhere)
        return;
    std::vector<Entry>& list = m_Buckets[bucket];
    const uint32_t slot = m_Slot[index];
    list[slot] = list.back();
    m_Slot[list[slot].Index] = slot;
    list.pop_back();
    m_Bucket[index] = kNowhere;
}

void CollisionGrid::Refresh(const std::vector<CollisionObject>& objects)
{
    for (const uint16_t index : m_Changed) {
        m_IsChanged[index] = 0;
        if (index >= objects.size()) {
            Remove(index);
            continue;
        }
        const CollisionObject& object = objects[index];
        Entry entry = {0, 0, object.Category, index};
        // A radius beyond a cell (or none that compares) would reach past the cells a query visits.
        const bool inCell = std::fabs(object.Radius) <= kCellSize &&
                            CellOf(object.Position.x, object.Position.z, &entry.CellX, &entry.CellZ);
        const uint32_t bucket = inCell ? BucketOf(entry.CellX, entry.CellZ) : kLoose;
        if (inCell)
            m_LargestRadius = std::max(m_LargestRadius, std::fabs(object.Radius));
        if (m_Bucket[index] == bucket) {
            m_Buckets[bucket][m_Slot[index]] = entry;
            continue;
        }
        Remove(index);
        m_Bucket[index] = bucket;
        m_Slot[index] = uint32_t(m_Buckets[bucket].size());
        m_Buckets[bucket].push_back(entry);
    }
    m_Changed.clear();
}

bool CollisionGrid::Collect(float minX, float maxX, float minZ, float maxZ, uint32_t mask,
                            std::vector<uint16_t>* out) const
{
    out->clear();
    int32_t x0, z0, x1, z1;
    const float r = m_LargestRadius;
    if (!CellOf(minX - r, minZ - r, &x0, &z0) || !CellOf(maxX + r, maxZ + r, &x1, &z1))
        return false;
    if (x1 < x0 || z1 < z0 || (int64_t(x1) - x0 + 1) * (int64_t(z1) - z0 + 1) > kMostCells)
        return false;
    // Two cells of the box may share a bucket, which is read once (each object is in one bucket).
    uint32_t seen[kMostCells];
    uint32_t seenCount = 0;
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t z = z0; z <= z1; ++z) {
            const uint32_t bucket = BucketOf(x, z);
            if (std::find(seen, seen + seenCount, bucket) != seen + seenCount)
                continue;
            seen[seenCount++] = bucket;
            for (const Entry& e : m_Buckets[bucket])
                if ((e.Category & mask) != 0 && e.CellX >= x0 && e.CellX <= x1 && e.CellZ >= z0 && e.CellZ <= z1)
                    out->push_back(e.Index);
        }
    }
    for (const Entry& e : m_Buckets[kLoose])
        if ((e.Category & mask) != 0)
            out->push_back(e.Index);
    std::sort(out->begin(), out->end());
    return true;
}
