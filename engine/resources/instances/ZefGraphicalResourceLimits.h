#pragma once
// The fixed sizes of the graphical resources: resource kinds, scene bins, render bins, sections
// and the name table. Shared by the manager, the descriptors and the instances.
#include <cstdint>

// The value a descriptor's GetKind and an instance's GetKind answer.
enum ZefResourceKind : uint32_t
{
    kResourceKindBitmap = 0,
    kResourceKindMesh = 1,
    kResourceKindCustom = 2,
    kResourceKindSpriteSet = 3,
    kResourceKindParticleSet = 4,
    kResourceKindText = 5,
    kResourceKindNull = 6,
    kResourceKindBase = 7, // the descriptor base class; no resource is of this kind
};
constexpr uint32_t kResourceKindCount = 7;

using SectionId = uint16_t;
using SceneBinIndex = uint8_t;

constexpr uint32_t kSceneBinCount = 70;
// Scene bin i draws through render bins 2i and 2i + 1; this one, past them all, is never drawn.
constexpr uint32_t kHiddenRenderBin = 2 * kSceneBinCount;
constexpr uint32_t kSectionCount = 455;
constexpr uint32_t kNameTableSize = 1920;
// Passed as the bin of a new instance: use the resource's default scene bin.
constexpr SceneBinIndex kDefaultSceneBin = 255;
