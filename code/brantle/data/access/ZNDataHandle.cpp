/*
 * Reads one named value without a name lookup at each call, by keeping the found resource beside
 * the table generation it was found under. The readers go through Resource(), which looks the name
 * up again once the generation has moved, and then check the kind, since the name may by then hold
 * another.
 */
#include "code/brantle/data/access/ZNDataHandle.h"

#include "engine/kernel/dataresources/DataResourceTableGeneration.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"

#include <cmath>

XDataResource* ZNDataHandle::Resource()
{
    const uint32_t generation = ZefDataResourceTableGeneration();
    if (generation != m_Generation) {
        XDataResourceManager* manager = m_Name != nullptr ? ZefGetDataResourceManager() : nullptr;
        // A miss is kept too: null is stored with the generation, so an absent name costs one
        // lookup per generation, not one per read.
        m_Resource = manager != nullptr ? manager->LookupText(m_Name) : nullptr;
        // Looking up may make the manager (and so change the table): the number after it counts.
        m_Generation = ZefDataResourceTableGeneration();
    }
    return m_Resource;
}

ZefResult ZNDataHandle::GetInt(int32_t* value)
{
    XDataResource* resource = Resource();
    if (value == nullptr || resource == nullptr || resource->GetKind() != kDRK_Int32)
        return E_FAIL;
    *value = resource->GetInt();
    return S_OK;
}

// GetInt carries the unsigned value as its bits and the cast restores them: -1 comes out as
// 4294967295.
ZefResult ZNDataHandle::GetBool(uint32_t* value)
{
    XDataResource* resource = Resource();
    if (value == nullptr || resource == nullptr || resource->GetKind() != kDRK_Uint32)
        return E_FAIL;
    *value = uint32_t(resource->GetInt());
    return S_OK;
}

ZefResult ZNDataHandle::GetFloat(float* value)
{
    XDataResource* resource = Resource();
    if (value == nullptr || resource == nullptr || resource->GetKind() != kDRK_Float32)
        return E_FAIL;
    *value = resource->GetFloat();
    return S_OK;
}

int32_t ZNDataHandle::IntOr(int32_t fallback)
{
    int32_t value = fallback;
    return ZefSucceeded(GetInt(&value)) ? value : fallback;
}

uint32_t ZNDataHandle::UintOr(uint32_t fallback)
{
    uint32_t value = fallback;
    return ZefSucceeded(GetBool(&value)) ? value : fallback;
}

float ZNDataHandle::FloatOr(float fallback)
{
    float value = fallback;
    return ZefSucceeded(GetFloat(&value)) ? value : fallback;
}

// Finite only if the fallback is: the fallback itself is returned unchecked.
float ZNDataHandle::FiniteFloatOr(float fallback)
{
    const float value = FloatOr(fallback);
    return std::isfinite(value) ? value : fallback;
}
