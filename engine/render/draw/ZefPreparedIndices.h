#pragma once
// What a geo-set's primitives take from its length and index arrays, worked out in one pass:
// the vertex numbers they use, whether the arrays hold them all, the largest index, and fans and
// strips as one triangle list. The draw action keeps the result with the set and works it out
// again only when one of the arrays or the primitive count changes, so a frame neither scans
// indices nor converts fans (see XOglDrawCache.h).
#include "engine/render/draw/ZefFanStripTriangles.h"

#include <cstdint>
#include <vector>

enum class ZefPrimitiveShape : uint8_t
{
    Points,
    Lines,
    Triangles,
    LineStrips,
    TriangleStrips,
    TriangleFans,
};

struct ZefPreparedIndices
{
    // The length array holds an entry for every primitive (shapes without lengths always do).
    bool LengthsCover = true;
    // Vertex numbers the primitives take, one after another from the first.
    uint64_t Used = 0;
    // Indexed: the index array holds the Used entries. Always true without an index array.
    bool IndicesCover = true;
    // Indexed and covered: the largest index among the Used entries (0 when none is used).
    uint32_t Largest = 0;
    // Strips and fans whose arrays cover them: the triangles OpenGL would draw, three vertex
    // numbers each, in its order and winding.
    std::vector<uint32_t> Triangles;
};

// source.IndexSize 0 numbers the vertices consecutively; otherwise the index array at
// source.Indices holds indexCount entries of source.IndexSize bytes (null: no index array, which
// covers nothing). lengths holds lengthCount entries; only the strip and fan shapes read it.
ZefPreparedIndices ZefPrepareIndices(ZefPrimitiveShape shape, ZefVertexNumbers source, uint32_t indexCount,
                                     const uint16_t* lengths, uint32_t lengthCount, uint32_t primitives);
