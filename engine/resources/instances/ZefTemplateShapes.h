#pragma once
// What sprite-set and particle-set instances do alike with the shape their resource holds:
// find it, and give their own copy of it a texture font whose frame tables are private.
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/runtime/base/ZefTypes.h"

class XShape;

// The template shape of a descriptor that answers Resource's interface, or null.
template <class Resource> XShape* ZefTemplateShapeOf(XResourceDescriptor* descriptor)
{
    XShape* shape = nullptr;
    Resource* resource = nullptr;
    if (ZefSucceeded(descriptor->QueryInterface(Resource::kIid, reinterpret_cast<void**>(&resource)))) {
        shape = resource->GetTemplateShape();
        resource->Release();
    }
    return shape;
}

// Puts on copy a clone of the template's texture font with frame tables of its own, so one
// instance changing its frames leaves the template and every other instance as they were.
// S_OK and nothing done where the template holds no texture font.
ZefResult ZefGivePrivateFont(XShape* copy, const XShape* templateShape);
