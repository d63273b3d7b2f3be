#pragma once
// XOglStateCache: the OpenGL state the draw action tracks for one context. Handlers say what they
// want (client arrays, texture targets per unit, the current colour); the draw action's flush
// turns the difference to what is enabled into OpenGL calls just before each draw call, so a
// state is sent only when it changes.
#include <cstdint>

struct XOglStateCache
{
    // Client arrays in the order GL_VERTEX_ARRAY + i: vertex, normal, colour, index, texture
    // coordinates, edge flag.
    static constexpr int kVertexArray = 0;
    static constexpr int kNormalArray = 1;
    static constexpr int kColorArray = 2;
    // Per-unit bits: the texture targets, then the unit's texture-coordinate array.
    static constexpr uint8_t kTarget1D = 0x01;
    static constexpr uint8_t kTarget2D = 0x02;
    static constexpr uint8_t kTarget3D = 0x04;
    static constexpr uint8_t kTargetCube = 0x08;
    static constexpr uint8_t kTargetMask = 0x0F;
    static constexpr uint8_t kTexCoordArray = 0x10;
    static constexpr int kMaxUnits = 8;

    uint8_t EnabledArrays[6] = {};
    uint8_t EnabledTargets[kMaxUnits] = {};
    uint8_t WantedArrays[6] = {};
    uint8_t WantedTargets[kMaxUnits] = {};
    float Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t ActiveUnit = 0;
    uint32_t ActiveClientUnit = 0;
    uint32_t UnitCount = 1;
    uint32_t UnitsInUse = 1;

    // Wanting a target clears the other targets of the unit the way the texture handlers need.
    void WantTarget(uint32_t unit, uint8_t target)
    {
        static constexpr uint8_t keep[9] = {0, 0xF1, 0xF2, 0, 0xF4, 0, 0, 0, 0xF8};
        WantedTargets[unit] = uint8_t((WantedTargets[unit] & keep[target]) | target);
    }
    void ClearTargets(uint32_t unit) { WantedTargets[unit] &= 0xF0; }
};

// The cache of the context made current last; null when none is current.
XOglStateCache* ZefGetCurrentStateCache();
void ZefSetCurrentStateCache(XOglStateCache* cache);
