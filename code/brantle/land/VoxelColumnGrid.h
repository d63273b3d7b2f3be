#pragma once
// The layout of a frame's presence grid (BitArray) and second-texture corner grid
// (SecondTextureBitArray): three header words (width W, depth D, W x D + 3), then W x D columns
// of 32 bits, column index x + W z; bit y of a column is the voxel (or corner) at height y.
// Reads outside the grid (x >= W, z >= D, y >= 32) give 0, and so does every read of an array
// whose header does not match its length (a grid from a file is never trusted).
#include "engine/runtime/described/MField.h"

#include <cstdint>

class VoxelColumnGrid
{
public:
    static constexpr uint32_t kHeaderWords = 3;

    explicit VoxelColumnGrid(const MFieldArray<uint32_t>& array);

    // Makes the array a private grid of width x depth empty columns (reusing its block when it is
    // private and already that long); the columns, or null when no storage could be had.
    static uint32_t* Make(MFieldArray<uint32_t>& array, uint32_t width, uint32_t depth);
    // The columns of a well-formed grid, made private for writing; null otherwise.
    static uint32_t* EditColumns(MFieldArray<uint32_t>& array);

    bool IsValid() const { return m_Columns != nullptr; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetDepth() const { return m_Depth; }
    uint32_t GetColumn(uint32_t x, uint32_t z) const
    {
        return x < m_Width && z < m_Depth ? m_Columns[x + m_Width * z] : 0;
    }
    bool Test(uint32_t x, uint32_t y, uint32_t z) const { return y < 32 && ((GetColumn(x, z) >> y) & 1u); }

private:
    const uint32_t* m_Columns = nullptr;
    uint32_t m_Width = 0;
    uint32_t m_Depth = 0;
};
