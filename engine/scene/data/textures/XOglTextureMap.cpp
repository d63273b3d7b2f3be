#include "engine/scene/data/textures/XOglTextureMap.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XOglTextureMap, XTextureMap, .Initialise = &XOglTextureMap::Schema)

ZefResult XOglTextureMap::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddEnumField(ZEF_FIELD_EX(XOglTextureMap, m_Blend, "Blend", XVT_Enum, 0, &kOglBlendEnum, nullptr),
                      kOglBlendModulate);
    {
        static const ZefColor4f kDefault = {0.0f, 0.0f, 0.0f, 1.0f};
        if (XField* f = cls->AddColor4fField(
                ZEF_FIELD_EX(XOglTextureMap, m_BlendColor, "BlendColor", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}
