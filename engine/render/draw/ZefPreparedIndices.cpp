/*
 * Works out how many vertex numbers a set of primitives takes, and reads the arrays only once they
 * are known to hold enough. Lengths are checked before they are summed, and the sum is checked
 * before the indices are scanned or turned into triangles. A failed check returns early with its
 * flag false and the later results at their defaults.
 */
#include "engine/render/draw/ZefPreparedIndices.h"

#include <algorithm>

namespace {

bool HasLengths(ZefPrimitiveShape shape)
{
    return shape == ZefPrimitiveShape::LineStrips || shape == ZefPrimitiveShape::TriangleStrips ||
           shape == ZefPrimitiveShape::TriangleFans;
}

uint64_t PerPrimitive(ZefPrimitiveShape shape)
{
    switch (shape) {
    case ZefPrimitiveShape::Lines:
        return 2;
    case ZefPrimitiveShape::Triangles:
        return 3;
    default:
        return 1;
    }
}

template <class T> uint32_t LargestOf(const void* indices, uint64_t count)
{
    const T* p = static_cast<const T*>(indices);
    uint32_t largest = 0;
    for (uint64_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, p[i]);
    return largest;
}

} // namespace

ZefPreparedIndices ZefPrepareIndices(ZefPrimitiveShape shape, ZefVertexNumbers source, uint32_t indexCount,
                                     const uint16_t* lengths, uint32_t lengthCount, uint32_t primitives)
{
    ZefPreparedIndices out;
    if (HasLengths(shape)) {
        // Zero primitives pass even with null lengths, since nothing is read then.
        if (lengthCount < primitives || (primitives > 0 && lengths == nullptr)) {
            out.LengthsCover = false;
            return out;
        }
        for (uint32_t i = 0; i < primitives; ++i)
            out.Used += lengths[i];
    } else {
        // PerPrimitive returns 64 bits so this product cannot wrap: 3 * 2000000000 gives
        // 6000000000.
        out.Used = PerPrimitive(shape) * primitives;
    }
    const bool indexed = source.IndexSize != 0;
    if (indexed) {
        out.IndicesCover = source.Indices != nullptr && out.Used <= indexCount;
        if (!out.IndicesCover)
            return out;
        out.Largest = source.IndexSize == 1 ? LargestOf<uint8_t>(source.Indices, out.Used)
                                            : LargestOf<uint16_t>(source.Indices, out.Used);
    }
    // Vertices without an index array come here too, with Largest still 0; the highest one taken
    // is then Used - 1.
    if (shape == ZefPrimitiveShape::TriangleFans)
        ZefAppendFanTriangles(source, lengths, primitives, &out.Triangles);
    else if (shape == ZefPrimitiveShape::TriangleStrips)
        ZefAppendStripTriangles(source, lengths, primitives, &out.Triangles);
    return out;
}
