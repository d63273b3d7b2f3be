#pragma once
// A generated level landscape for the collision tests and benchmarks: frames in a grid over the
// ground with random columns of voxels, some turned and leaning, some with scales that differ
// per axis, edge offsets, heightmaps or falloff, and some with child frames (so the bound
// hierarchy has groups). The same seed gives the same level everywhere: the numbers come from
// a generator of its own, not the C library's.
#include "code/brantle/land/LandFrameStore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

// A small deterministic generator (xorshift), floats from 24 random bits.
class GeneratedRandom
{
public:
    explicit GeneratedRandom(uint32_t seed) : m_State(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next()
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return m_State;
    }
    // In [low, high).
    float Uniform(float low, float high) { return low + (high - low) * (float(Next() >> 8) * (1.0f / 16777216.0f)); }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t m_State;
};

struct GeneratedLandShape
{
    uint32_t FramesX = 6, FramesZ = 5;
    uint32_t SizeX = 8, SizeY = 6, SizeZ = 8;
    float Scale = 6.0f;
    // Every frame plain: upright, in rows, one scale, no offsets, heightmap, falloff, holes or
    // child frames.
    bool Plain = false;
    uint32_t Seed = 1;
};

// Registers the classes once and silences error reports (benchmark programs).
void StartGeneratedLandQuietly();

// The level root (not built itself) holding the frames.
ZefPtr<LandFrameStore> MakeGeneratedLevel(const GeneratedLandShape& shape);
