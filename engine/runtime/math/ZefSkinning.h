#pragma once
// Software skinning: each vertex is the weighted sum of its position (or normal) transformed by
// each of its bones' matrices (row vectors; rows 0-2 and the translation row 3 are read).
// A vertex's influences are consecutive: n weights, and in the palette forms n byte indices.
//
// All three check their arguments before writing anything: null arrays (with vertices to do),
// fewer than one influence, strides below 12 bytes or not a multiple of 4, and bone indices
// outside the palette or naming a null matrix give E_POINTER / E_INVALIDARG and one report.
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>
#include <cstdint>

struct XMatrix4;
struct XVector3;

// Direct form: every vertex has its own `influences` weights; the `influences` matrix pointers are
// one list shared by every vertex. Zero weights after the first are skipped.
ZefResult ZefSkinPositions(size_t count, const XVector3* positions, int influences, const float* weights,
                           const XMatrix4* const* matrices, XVector3* out);

// Palette form for positions, with byte strides between input and between output vectors.
// Weights whose bit pattern is 0 are skipped (after the first).
ZefResult ZefSkinPositionsPalette(size_t count, const uint8_t* boneIndices, const XMatrix4* const* palette,
                                  size_t paletteCount, const void* positions, int influences, const float* weights,
                                  void* out, size_t inputStride, size_t outputStride);

// Palette form for normals: rows 0-2 only, the sum renormalised with the table-driven inverse
// square root and one Newton step (unit length within about 0.2%).
ZefResult ZefSkinNormalsPalette(size_t count, void* out, const uint8_t* boneIndices, const XMatrix4* const* palette,
                                size_t paletteCount, const void* normals, int influences, const float* weights,
                                size_t inputStride, size_t outputStride);
