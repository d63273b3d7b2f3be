/*
 * Turns a resource kind number into the static pool of the matching descriptor class, so code that
 * only knows the number can reach the pool without a descriptor object.
 */
#include "engine/resources/descriptors/ZefInstancePools.h"

#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/descriptors/XNullDescriptor.h"
#include "engine/resources/descriptors/XParticleSetDescriptor.h"
#include "engine/resources/descriptors/XSpriteSetDescriptor.h"
#include "engine/resources/descriptors/XTextDescriptor.h"

ZefInstancePool* ZefGetInstancePool(uint32_t kind)
{
    switch (kind) {
    case kResourceKindBitmap:
        return &XBitmapDescriptor::Pool();
    case kResourceKindMesh:
        return &XMeshDescriptor::Pool();
    case kResourceKindCustom:
        return &XCustomDescriptor::Pool();
    case kResourceKindSpriteSet:
        return &XSpriteSetDescriptor::Pool();
    case kResourceKindParticleSet:
        return &XParticleSetDescriptor::Pool();
    case kResourceKindText:
        return &XTextDescriptor::Pool();
    case kResourceKindNull:
        return &XNullDescriptor::Pool();
    // Unlisted kinds end here, so callers must test for null; a new kind stays without a reachable
    // pool until it gets its own case.
    default:
        return nullptr;
    }
}
