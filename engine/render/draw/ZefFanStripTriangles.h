#pragma once
// Triangle fans and strips as one list of triangles. A driver that copies client arrays at every
// draw call (Mesa's software rasterisers do, with several allocations each time) then pays once
// for a whole set instead of once for each of its fans or strips, which for a land of small fans
// was most of a frame.
#include <cstdint>
#include <vector>

// Where a set's vertex numbers come from: an index array of 1- or 2-byte entries, or (size 0)
// the vertices themselves, one after another from the first.
struct ZefVertexNumbers
{
    const void* Indices = nullptr;
    uint32_t IndexSize = 0;
};

// Appends the triangles of count fans (lengths[i] vertices each, taken in turn from the source)
// to out, three vertex numbers a triangle, in the order and winding OpenGL draws the fans in.
// A fan of fewer than three vertices adds no triangle but still uses its vertices up.
void ZefAppendFanTriangles(ZefVertexNumbers source, const uint16_t* lengths, uint32_t count,
                           std::vector<uint32_t>* out);

// The same for strips: every other triangle swaps its first two vertices, as OpenGL's strips do,
// so each keeps the strip's winding and its last vertex.
void ZefAppendStripTriangles(ZefVertexNumbers source, const uint16_t* lengths, uint32_t count,
                             std::vector<uint32_t>* out);
