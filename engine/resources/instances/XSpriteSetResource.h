#pragma once
// XSpriteSetResource: what a sprite-set instance asks of its resource: the template shape (a
// sprite set of the class the resource's flags chose, drawn with its texture font) that each
// instance copies.
#include "engine/runtime/base/XUnknown.h"

class XShape;

class XSpriteSetResource : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{110ab87a-fc32-40ac-978f-865cf27b576e}");

    // No reference added; null while the resource is not loaded.
    virtual XShape* GetTemplateShape() = 0;

protected:
    ~XSpriteSetResource() = default;
};
