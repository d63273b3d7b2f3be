#pragma once
// Which land chunks may shade which: the test for one pair of chunk spheres, and every chunk's
// list of the chunks it shades. The lists are found through a grid laid across the sun's
// direction (only spheres whose shadows can meet are tested), so a land of evenly spread chunks
// costs about n, not n^2; they hold exactly what testing every ordered pair would give.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

struct ShadowSphere
{
    XVector3 Centre; // relative to the land centre
    float Radius = 0.0f;
    uint32_t Frame = 0;
    bool CastsShadows = false;
    bool HasLight = false;
    uint8_t LightIndex = 0;
    XVector3 Light; // the shared point light, relative to the land centre
};

// Whether sphere x may shade sphere y (x != y): by the sun along `light` (y's sphere meets the
// cylinder x's sphere sweeps away from the light), or by a point light both carry (y's sphere
// meets x's carried out to y's distance from the light).
bool SphereShades(const ShadowSphere& x, const ShadowSphere& y, const XVector3& light);

// Fills listStart (one per sphere, + 1) and list (each caster's shaded spheres in ascending order)
// for `light`, a unit vector. A sphere that casts no shadow has an empty list. When the lists
// reach maxEntries they are cut there (every later list empty) and the answer is false.
bool ListShadedSpheres(const std::vector<ShadowSphere>& spheres, const XVector3& light, uint32_t maxEntries,
                       std::vector<uint32_t>& listStart, std::vector<uint16_t>& list);
