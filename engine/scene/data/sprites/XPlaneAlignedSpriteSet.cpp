/*
 * Adds two plane axes to the sprite set's described fields; everything else, reading included,
 * comes from XSpriteSet.
 */
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPlaneAlignedSpriteSet, XSpriteSet, .Schema = true)

ZefResult XPlaneAlignedSpriteSet::Schema(XContainerClass* cls)
{
    {
        // Both axes default to the zero vector, which spans no plane, so real axes have to be set
        // before a plane can be derived from them.
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XPlaneAlignedSpriteSet, m_PlaneXAxis, "PlaneXAxis", XVT_Vector3f,
                                              kFieldTransient, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XPlaneAlignedSpriteSet, m_PlaneYAxis, "PlaneYAxis", XVT_Vector3f,
                                              kFieldTransient, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}
