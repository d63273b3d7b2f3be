#pragma once
// Throwing a lump of removed land: the debris blob entity (LandBlobBlastEntity) installs itself
// while it lives; without it (before the landscape's set-up, after its clean-up, or in tests)
// nothing is thrown. Pure decoration: nothing in the match depends on the blobs.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class LandDebrisSink
{
public:
    // position in the world, velocity in units per millisecond, texture = the debris texture
    // index (material x 6 + variant), smooth: the land is smooth (rounded blobs).
    virtual void SpawnDebris(const XVector3& position, const XVector3& velocity, uint32_t texture, bool smooth) = 0;

protected:
    ~LandDebrisSink() = default;
};

void SetLandDebrisSink(LandDebrisSink* sink);
LandDebrisSink* GetLandDebrisSink();
void SpawnLandDebris(const XVector3& position, const XVector3& velocity, uint32_t texture, bool smooth);
