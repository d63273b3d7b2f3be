#pragma once
// The collision table's broad phase: a coarse grid over the ground plane (x and z) that hands a
// query the objects near its path, so that its cost follows what lies near it and not the size of
// the table. Objects sit in the column cell of their centre, in a layer of their category (each
// category its own, up to kLayers; the rest share the last); cells and layers hash into a fixed
// number of buckets, and a query reads only the layers its mask can find, so objects it never
// finds (a payload's sweep and the other payloads) cost it nothing however many there are. An object too large for a
// cell, or with a centre no cell can hold, is a candidate of every query. The table tells the grid which objects it may
// have changed (moved, resized, recategorised, made, released); the grid reads them again before its next answer.
//
// Candidates come out sorted by index and once each, so that the result order never depends on
// where an object sits in a bucket (the table's answers stay the plain scan's, in table order).
#include "code/brantle/land/CollisionManagerService.h"

#include <cstdint>
#include <vector>

class CollisionGrid
{
public:
    // The cells' edge, and the largest radius kept in a cell.
    static constexpr float kCellSize = 128.0f;

    // Forgets every object (the lists keep their memory).
    void Clear();
    // The object at index may have changed since the grid last read it.
    void MarkChanged(uint16_t index);
    // True while some object waits to be read again.
    bool HasChanges() const { return !m_Changed.empty(); }
    // Reads the changed objects again.
    void Refresh(const std::vector<CollisionObject>& objects);
    // The largest radius any object in a cell has had since the grid was cleared.
    float GetLargestRadius() const { return m_LargestRadius; }
    // The objects whose centre may lie in [minX, maxX] x [minZ, maxZ] widened by the largest
    // radius (and the ones no cell holds) whose category shares a bit with mask, in ascending index order. False
    // (nothing collected) when the box covers too many cells to be worth it: the caller scans.
    // Call after Refresh.
    bool Collect(float minX, float maxX, float minZ, float maxZ, uint32_t mask, std::vector<uint16_t>* out) const;

private:
    struct Entry
    {
        int32_t CellX, CellZ;
        uint32_t Category;
        uint16_t Index;
        uint8_t Layer;
    };
    // Bucket count (a power of two) and the widest box, in cells, worth collecting.
    static constexpr uint32_t kBuckets = 2048;
    static constexpr uint32_t kLayers = 16;
    static constexpr int64_t kMostCells = 64;
    // Where each object's entry is: its bucket (kLoose for the list of objects in no cell) and
    // its place in that list.
    static constexpr uint32_t kLoose = kBuckets;
    static constexpr uint32_t kNowhere = 0xFFFFFFFFu;

    static uint32_t BucketOf(int32_t cellX, int32_t cellZ, uint32_t layer);
    // The layer of a category (a new one while there are layers left).
    uint8_t LayerOf(uint32_t category);
    void Remove(uint16_t index);

    std::vector<std::vector<Entry>> m_Buckets = std::vector<std::vector<Entry>>(kBuckets + 1);
    std::vector<uint32_t> m_Bucket, m_Slot;
    std::vector<uint16_t> m_Changed;
    std::vector<uint8_t> m_IsChanged;
    // Per layer: the category it was made for (the last one's: every category it holds), and how
    // many objects in cells it holds.
    uint32_t m_LayerCategory[kLayers] = {};
    uint32_t m_LayerObjects[kLayers] = {};
    uint32_t m_LayerCount = 0;
    float m_LargestRadius = 0.0f;
};
