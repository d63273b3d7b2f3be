/*
 * Registers the single-colour set, whose Color is a plain field rather than an array.
 */
#include "engine/scene/data/vertex/XConstColorSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XConstColorSet, XColorSet, .Schema = true)

ZefResult XConstColorSet::Schema(XContainerClass* cls)
{
    {
        // Repeats the member initialiser in the header, so change both together.
        static const ZefColor4f kDefault = {1.0f, 1.0f, 1.0f, 1.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XConstColorSet, m_Color, "Color", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}
