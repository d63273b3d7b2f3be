#pragma once
// Walks a frame's voxel material runs (RLEVoxelData): each run is one 32-bit word, the low 16
// bits its length in positions, the high 16 bits the material value. Positions cover a fixed
// 32 x 32 x YSize grid, x fastest, then z, then y (position = x + 32 z + 1024 y); the last run
// has length 0xFFFF and closes the sequence. A material value holds the first material in bits
// 0-5, the second in bits 8-13, and bits 7 and 15 set when the voxel above is solid.
//
// Positions past the runs read the last run's value; an array without a closing run (from a
// file) is read only as far as it goes.
#include <cstdint>

constexpr uint32_t kRunLengthMask = 0xFFFF;
constexpr uint32_t kClosingRunLength = 0xFFFF;

// The grid position of voxel (x, y, z).
constexpr uint32_t RunPosition(uint32_t x, uint32_t y, uint32_t z)
{
    return x + 32 * z + 1024 * y;
}

class RunLengthCursor
{
public:
    RunLengthCursor(const uint32_t* runs, uint32_t count) : m_Runs(runs), m_Count(count) {}

    // The value of the run that holds the position. Positions may only grow between calls; a
    // smaller one starts the walk again from the first run.
    uint16_t Advance(uint32_t position);

private:
    const uint32_t* m_Runs;
    uint32_t m_Count;
    uint32_t m_Run = 0;      // current run
    uint32_t m_RunStart = 0; // its first position
};

// One lookup from the start.
uint16_t LookupRunValue(const uint32_t* runs, uint32_t count, uint32_t position);
