#pragma once
// Element access to the vertex data sets the conversion actions copy between: which kind a set
// is, its element size, resizing its element array, and copying one element across sets of the
// same kind, every index checked.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class XContainer;

enum ZefVertexSetKindCode : uint32_t
{
    kVertexSetOther = 0,
    kVertexSetCoord3f = 1,
    kVertexSetColor4f = 2,
    kVertexSetColor4ub = 3,
    kVertexSetNormal3f = 4,
    kVertexSetTexCoord2f = 5,
    kVertexSetWeights = 6,
};

struct ZefVertexSetInfo
{
    ZefPtr<XContainer> Set;
    uint32_t ElementSize = 0;
    uint32_t ElementStride = 0;
    uint32_t Kind = kVertexSetOther;
};

// The kind and element size of a set (kVertexSetOther, sizes 0, for any other class or null).
ZefVertexSetInfo ZefVertexSetKind(XContainer* set);
// The number of elements the set holds.
uint32_t ZefVertexSetCount(const ZefVertexSetInfo& info);
// The set's element array resized to n elements, writable; null for another kind or no memory.
uint8_t* ZefVertexSetResize(const ZefVertexSetInfo& info, uint32_t n);
// Element j of the source into element i of the destination (same kind and element size);
// E_INVALIDARG for an index outside either array or sets of different kinds.
ZefResult ZefVertexSetCopyElement(const ZefVertexSetInfo& destination, uint32_t i, const ZefVertexSetInfo& source,
                                  uint32_t j);
