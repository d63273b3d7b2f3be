/*
 * Registers the blend mode and blend colour as described fields, with the same defaults as the
 * member initialisers.
 */
#include "engine/scene/data/textures/XOglTextureMap.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XOglTextureMap, XTextureMap, .Schema = true)

ZefResult XOglTextureMap::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XOglTextureMap, m_Blend, "Blend", XVT_Enum, 0, &kOglBlendEnum, nullptr), kOglBlendModulate);
    {
        // Static, so the address handed to SetDefault stays valid after Schema returns.
        static const ZefColor4f kDefault = {0.0f, 0.0f, 0.0f, 1.0f};
        if (XField* f =
                cls->Add(ZEF_FIELD_EX(XOglTextureMap, m_BlendColor, "BlendColor", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}
