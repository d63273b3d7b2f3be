#pragma once
// XParticleSetResource: what a particle-set instance asks of its resource: the template shape
// (an XParticleSet geometry drawn with the resource's texture font) that it copies.
#include "engine/runtime/base/XUnknown.h"

class XShape;

class XParticleSetResource : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{0d3c8e52-7a4f-4c71-b1e6-5f2a9c6d8e14}");

    // No reference added; null while the resource is not loaded.
    virtual XShape* GetTemplateShape() = 0;

protected:
    ~XParticleSetResource() = default;
};
