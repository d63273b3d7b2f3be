/*
 * Registers a container whose one described field is an array of references to texture stages, and
 * checks the class of those references after the base class has read them.
 */
#include "engine/scene/data/textures/XMultiTextureStage.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kMultiTextureStageTextureStagesRef = {"XTextureStage", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XMultiTextureStage, XContainer, .Schema = true)

ZefResult XMultiTextureStage::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"TextureStages",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTextureStage, m_TextureStages), kFieldArray),
                                    &XVT_Container, &kMultiTextureStageTextureStagesRef, nullptr});
    return cls->FinishSchema();
}

ZefResult XMultiTextureStage::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    // Needs the filled array, so it follows the base read; a failed check is reported as
    // E_NOINTERFACE, whatever code the check itself gave.
    if (ZefFailed(ZefCheckReferenceArray(m_TextureStages, XTextureStage::sClass, "TextureStages")))
        result = E_NOINTERFACE;
    return result;
}
