/*
 * Sorts objects into hashed buckets by ground cell and category layer, and gathers from them the
 * candidates for a box. Changes are queued by index in MarkChanged, and Refresh drains the queue,
 * moving each object's entry to the bucket it now belongs in. Collect only reads the lists, so a
 * queued change stays invisible to it until Refresh has run. m_Bucket and m_Slot point back from
 * an object to its entry and must be updated with every move within the lists.
 */
#include "code/brantle/land/CollisionGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Centres further out than this from the origin go to the loose list (cell numbers stay small).
constexpr float kFarthestCentre = 1.0e8f;

bool CellOf(float x, float z, int32_t* cellX, int32_t* cellZ)
{
    // The negated comparisons also turn away NaN, which would pass a plain "too far" test and make
    // the integer conversion undefined.
    if (!(std::fabs(x) < kFarthestCentre) || !(std::fabs(z) < kFarthestCentre))
        return false;
    *cellX = int32_t(std::floor(x / CollisionGrid::kCellSize));
    *cellZ = int32_t(std::floor(z / CollisionGrid::kCellSize));
    return true;
}

} // namespace

uint32_t CollisionGrid::BucketOf(int32_t cellX, int32_t cellZ, uint32_t layer)
{
    // The products are unsigned, so they wrap harmlessly, negative cells included.
    const uint32_t h = uint32_t(cellX) * 0x9E3779B1u ^ uint32_t(cellZ) * 0x85EBCA77u ^ layer * 0xC2B2AE3Du;
    return (h ^ (h >> 15)) & (kBuckets - 1);
}

uint8_t CollisionGrid::LayerOf(uint32_t category)
{
    for (uint32_t layer = 0; layer < m_LayerCount; ++layer)
        if (m_LayerCategory[layer] == category)
            return uint8_t(layer);
    // The first 15 categories get layers 0 to 14; the sixteenth opens layer 15, which later ones
    // join.
    if (m_LayerCount < kLayers - 1) {
        m_LayerCategory[m_LayerCount] = category;
        return uint8_t(m_LayerCount++);
    }
    // The last layer takes every other category.
    m_LayerCount = kLayers;
    m_LayerCategory[kLayers - 1] |= category;
    return uint8_t(kLayers - 1);
}

void CollisionGrid::Clear()
{
    for (std::vector<Entry>& bucket : m_Buckets)
        bucket.clear();
    m_Bucket.clear();
    m_Slot.clear();
    // The back pointers and the queue go too, so an object is found again only after a new
    // MarkChanged and Refresh.
    m_Changed.clear();
    m_IsChanged.clear();
    m_LargestRadius = 0.0f;
    m_LayerCount = 0;
    std::fill(std::begin(m_LayerCategory), std::end(m_LayerCategory), 0u);
    std::fill(std::begin(m_LayerObjects), std::end(m_LayerObjects), 0u);
}

void CollisionGrid::MarkChanged(uint16_t index)
{
    if (index >= m_IsChanged.size()) {
        m_IsChanged.resize(size_t(index) + 1, 0);
        m_Bucket.resize(size_t(index) + 1, kNowhere);
        m_Slot.resize(size_t(index) + 1, 0);
    }
    // The flag keeps an index in the queue once, however often it is marked.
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
    // Must precede the overwrite below, which loses the removed entry's layer. Loose entries are
    // not counted.
    if (bucket != kLoose)
        --m_LayerObjects[list[slot].Layer];
    // The last entry fills the gap and its slot is corrected; if it is the removed one, both lines
    // change nothing that matters.
    list[slot] = list.back();
    m_Slot[list[slot].Index] = slot;
    list.pop_back();
    m_Bucket[index] = kNowhere;
}

void CollisionGrid::Refresh(const std::vector<CollisionObject>& objects)
{
    for (const uint16_t index : m_Changed) {
        m_IsChanged[index] = 0;
        // The table has shrunk past this index, so only its old entry is left to drop.
        if (index >= objects.size()) {
            Remove(index);
            continue;
        }
        const CollisionObject& object = objects[index];
        Entry entry = {0, 0, object.Category, index, 0};
        // A radius beyond a cell (or none that compares) would reach past the cells a query visits.
        const bool inCell = std::fabs(object.Radius) <= kCellSize &&
                            CellOf(object.Position.x, object.Position.z, &entry.CellX, &entry.CellZ);
        if (inCell)
            entry.Layer = LayerOf(object.Category);
        const uint32_t bucket = inCell ? BucketOf(entry.CellX, entry.CellZ, entry.Layer) : kLoose;
        if (inCell)
            m_LargestRadius = std::max(m_LargestRadius, std::fabs(object.Radius));
        // The layer is compared as well because two layers can hash to one bucket, and the
        // per-layer counts must then move.
        if (m_Bucket[index] == bucket && (!inCell || m_Buckets[bucket][m_Slot[index]].Layer == entry.Layer)) {
            m_Buckets[bucket][m_Slot[index]] = entry;
            continue;
        }
        // Removal comes first, since it may shorten the very list whose size gives the new slot.
        Remove(index);
        if (inCell)
            ++m_LayerObjects[entry.Layer];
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
    // With x from 100 to 300 and a largest radius of 20, the widened span 80 to 320 covers columns
    // 0 to 2.
    if (!CellOf(minX - r, minZ - r, &x0, &z0) || !CellOf(maxX + r, maxZ + r, &x1, &z1))
        return false;
    if (x1 < x0 || z1 < z0 || (int64_t(x1) - x0 + 1) * (int64_t(z1) - z0 + 1) > kMostCells)
        return false;
    // Every cell of every layer the mask can find. An object is taken only in the bucket read for
    // its own cell and layer, so a bucket that two of them share gives it once.
    for (uint32_t layer = 0; layer < m_LayerCount; ++layer) {
        if ((m_LayerCategory[layer] & mask) == 0 || m_LayerObjects[layer] == 0)
            continue;
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t z = z0; z <= z1; ++z)
                for (const Entry& e : m_Buckets[BucketOf(x, z, layer)])
                    if (e.CellX == x && e.CellZ == z && e.Layer == layer && (e.Category & mask) != 0)
                        out->push_back(e.Index);
    }
    for (const Entry& e : m_Buckets[kLoose])
        if ((e.Category & mask) != 0)
            out->push_back(e.Index);
    std::sort(out->begin(), out->end());
    return true;
}
