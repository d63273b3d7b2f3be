/*
 * Adds Origin and Scale to the inherited four-component Coord array; this class only holds them
 * and has no Decode of its own.
 */
#include "engine/scene/data/vertex/XCoord4psSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord4psSet, XCoord4sSet, .Schema = true)

ZefResult XCoord4psSet::Schema(XContainerClass* cls)
{
    {
        static const ZefVec4f kDefault = {0.0f, 0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XCoord4psSet, m_Origin, "Origin", XVT_Coord4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        // Both defaults are zero, matching the header's initialisers; the braces let each block
        // have its own kDefault.
        static const ZefVec4f kDefault = {0.0f, 0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XCoord4psSet, m_Scale, "Scale", XVT_Vector4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}
