#include "engine/resources/descriptors/ZefInstancePools.h"

#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/descriptors/XNullDescriptor.h"
#include "engine/resources/descriptors/XParticleSetDescriptor.h"

ZefInstancePool* ZefGetInstancePool(uint32_t kind)
{
    switch (kind) {
    case kResourceKindMesh:
        return &XMeshDescriptor::Pool();
    case kResourceKindCustom:
        return &XCustomDescriptor::Pool();
    case kResourceKindParticleSet:
        return &XParticleSetDescriptor::Pool();
    case kResourceKindNull:
        return &XNullDescriptor::Pool();
    default:
        return nullptr;
    }
}
