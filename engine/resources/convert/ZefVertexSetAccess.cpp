#include "engine/resources/convert/ZefVertexSetAccess.h"

#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XWeightSet.h"

#include <cstring>

namespace {

// The set's element bytes for reading, and their total byte count.
const uint8_t* Elements(const ZefVertexSetInfo& info, uint64_t* bytes)
{
    XContainer* set = info.Set.Get();
    const uint8_t* data = nullptr;
    uint64_t count = 0, size = 0;
    switch (info.Kind) {
    case kVertexSetCoord3f: {
        const auto& a = static_cast<XCoord3fSet*>(set)->m_Coord;
        data = reinterpret_cast<const uint8_t*>(a.GetData()), count = a.GetCount(), size = sizeof(a[0]);
        break;
    }
    case kVertexSetColor4f: {
        const auto& a = static_cast<XColor4fSet*>(set)->m_Color;
        data = reinterpret_cast<const uint8_t*>(a.GetData()), count = a.GetCount(), size = sizeof(a[0]);
        break;
    }
    case kVertexSetColor4ub: {
        const auto& a = static_cast<XColor4ubSet*>(set)->m_Color;
        data = reinterpret_cast<const uint8_t*>(a.GetData()), count = a.GetCount(), size = sizeof(a[0]);
        break;
    }
    case kVertexSetNormal3f: {
        const auto& a = static_cast<XNormal3fSet*>(set)->m_Normal;
        data = reinterpret_cast<const uint8_t*>(a.GetData()), count = a.GetCount(), size = sizeof(a[0]);
        break;
    }
    case kVertexSetTexCoord2f: {
        const auto& a = static_cast<XTexCoord2fSet*>(set)->m_TexCoord;
        data = reinterpret_cast<const uint8_t*>(a.GetData()), count = a.GetCount(), size = sizeof(a[0]);
        break;
    }
    case kVertexSetWeights: {
        const auto& a = static_cast<XWeightSet*>(set)->m_Weight;
        data = reinterpret_cast<const uint8_t*>(a.GetData()), count = a.GetCount(), size = sizeof(float);
        break;
    }
    default:
        break;
    }
    *bytes = count * size;
    return data;
}

} // namespace

ZefVertexSetInfo ZefVertexSetKind(XContainer* set)
{
    ZefVertexSetInfo info;
    if (set == nullptr)
        return info;
    struct Row
    {
        ZefClass* Class;
        uint32_t Kind, Size;
    };
    const Row rows[] = {
        {&XCoord3fSet::sClass, kVertexSetCoord3f, sizeof(XVector3)},
        {&XColor4fSet::sClass, kVertexSetColor4f, sizeof(ZefColor4f)},
        {&XColor4ubSet::sClass, kVertexSetColor4ub, sizeof(ZefColor4ub)},
        {&XNormal3fSet::sClass, kVertexSetNormal3f, sizeof(XVector3)},
        {&XTexCoord2fSet::sClass, kVertexSetTexCoord2f, sizeof(ZefVec2f)},
        {&XWeightSet::sClass, kVertexSetWeights, 0},
    };
    for (const Row& row : rows)
        if (set->GetClass() == row.Class) {
            info.Set = set;
            info.Kind = row.Kind;
            info.ElementSize = row.Kind == kVertexSetWeights
                                   ? uint32_t(sizeof(float)) * static_cast<XWeightSet*>(set)->m_WeightCount
                                   : row.Size;
            info.ElementStride = info.ElementSize;
        }
    return info;
}

uint32_t ZefVertexSetCount(const ZefVertexSetInfo& info)
{
    uint64_t bytes = 0;
    Elements(info, &bytes);
    return info.ElementSize == 0 ? 0 : uint32_t(bytes / info.ElementSize);
}

uint8_t* ZefVertexSetResize(const ZefVertexSetInfo& info, uint32_t n)
{
    XContainer* set = info.Set.Get();
    switch (info.Kind) {
    case kVertexSetCoord3f:
        return reinterpret_cast<uint8_t*>(static_cast<XCoord3fSet*>(set)->m_Coord.Edit(n));
    case kVertexSetColor4f:
        return reinterpret_cast<uint8_t*>(static_cast<XColor4fSet*>(set)->m_Color.Edit(n));
    case kVertexSetColor4ub:
        return reinterpret_cast<uint8_t*>(static_cast<XColor4ubSet*>(set)->m_Color.Edit(n));
    case kVertexSetNormal3f:
        return reinterpret_cast<uint8_t*>(static_cast<XNormal3fSet*>(set)->m_Normal.Edit(n));
    case kVertexSetTexCoord2f:
        return reinterpret_cast<uint8_t*>(static_cast<XTexCoord2fSet*>(set)->m_TexCoord.Edit(n));
    case kVertexSetWeights: {
        auto* weights = static_cast<XWeightSet*>(set);
        const uint64_t values = uint64_t(n) * weights->m_WeightCount;
        if (values > UINT32_MAX)
            return nullptr;
        return reinterpret_cast<uint8_t*>(weights->m_Weight.Edit(uint32_t(values)));
    }
    default:
        return nullptr;
    }
}

ZefResult ZefVertexSetCopyElement(const ZefVertexSetInfo& destination, uint32_t i, const ZefVertexSetInfo& source,
                                  uint32_t j)
{
    if (destination.Kind == kVertexSetOther || destination.Kind != source.Kind ||
        destination.ElementSize != source.ElementSize)
        return E_INVALIDARG;
    uint64_t sourceBytes = 0, destinationBytes = 0;
    const uint8_t* from = Elements(source, &sourceBytes);
    Elements(destination, &destinationBytes);
    const uint64_t size = destination.ElementSize;
    if ((uint64_t(j) + 1) * size > sourceBytes || (uint64_t(i) + 1) * size > destinationBytes)
        return E_INVALIDARG;
    // The destination array is private to its set once resized; write through its own pointer.
    uint8_t* to = ZefVertexSetResize(destination, uint32_t(destinationBytes / size));
    if (to == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(to + i * size, from + j * size, size);
    return S_OK;
}
