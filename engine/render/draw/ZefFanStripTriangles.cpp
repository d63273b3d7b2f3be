/*
 * Cuts runs of fan or strip vertices into separate triangles while a running position moves
 * through the source. Both append functions reserve room first, then read vertex numbers through
 * one helper that hides the entry width. Neither checks bounds, so an index array must already
 * hold the sum of the lengths.
 */
#include "engine/render/draw/ZefFanStripTriangles.h"

namespace {

uint32_t VertexNumber(ZefVertexNumbers source, uint64_t at)
{
    if (source.IndexSize == 1)
        return static_cast<const uint8_t*>(source.Indices)[at];
    if (source.IndexSize == 2)
        return static_cast<const uint16_t*>(source.Indices)[at];
    return uint32_t(at);
}

uint64_t TriangleCount(const uint16_t* lengths, uint32_t count)
{
    uint64_t triangles = 0;
    // The test against 3 keeps lengths 0 and 1 from wrapping below zero; lengths 5, 2, 4 give 3 +
    // 0 + 2 = 5.
    for (uint32_t i = 0; i < count; ++i)
        triangles += lengths[i] >= 3 ? lengths[i] - 2u : 0u;
    return triangles;
}

} // namespace

void ZefAppendFanTriangles(ZefVertexNumbers source, const uint16_t* lengths, uint32_t count, std::vector<uint32_t>* out)
{
    out->reserve(out->size() + 3 * TriangleCount(lengths, count));
    uint64_t first = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = lengths[i];
        // A shorter fan skips this read, as first may already stand at the array's end.
        const uint32_t centre = length >= 3 ? VertexNumber(source, first) : 0;
        for (uint32_t k = 2; k < length; ++k) {
            out->push_back(centre);
            out->push_back(VertexNumber(source, first + k - 1));
            out->push_back(VertexNumber(source, first + k));
        }
        first += length;
    }
}

void ZefAppendStripTriangles(ZefVertexNumbers source, const uint16_t* lengths, uint32_t count,
                             std::vector<uint32_t>* out)
{
    out->reserve(out->size() + 3 * TriangleCount(lengths, count));
    uint64_t first = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = lengths[i];
        for (uint32_t k = 0; k + 2 < length; ++k) {
            const uint32_t a = VertexNumber(source, first + k);
            const uint32_t b = VertexNumber(source, first + k + 1);
            // Vertices 0 1 2 3 give 0 1 2, then 2 1 3; k restarts with each strip, so the swap
            // does too.
            out->push_back(k % 2 == 0 ? a : b);
            out->push_back(k % 2 == 0 ? b : a);
            out->push_back(VertexNumber(source, first + k + 2));
        }
        first += length;
    }
}
