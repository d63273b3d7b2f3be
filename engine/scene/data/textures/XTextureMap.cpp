/*
 * Registers the sampled image as a described reference and releases it on destruction.
 */
#include "engine/scene/data/textures/XTextureMap.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kTextureRef = {"XImage", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XTextureMap, XTextureStage, .Schema = true)

XTextureMap::~XTextureMap()
{
    // The raw pointer holds a reference, so it is dropped through ZefReplaceRef, as in SetTexture.
    ZefReplaceRef(m_Texture, nullptr);
}

ZefResult XTextureMap::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XTextureMap, m_Texture, "Texture", XVT_Container, 0, &kTextureRef, nullptr));
    return cls->FinishSchema();
}
