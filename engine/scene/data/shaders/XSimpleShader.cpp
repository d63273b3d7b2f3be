/*
 * Describes the two reference lists of a simple shader, checks them after loading and offers ways
 * to change them. Read lets the base class read the object first, then checks the class of the
 * entries in both lists.
 */
#include "engine/scene/data/shaders/XSimpleShader.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kTextureStagesRef = {"XTextureStage", {nullptr, nullptr}};
const XContainerRefInfo kSimpleShaderAttributesRef = {"XAttribute", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XSimpleShader, XShader, .Schema = true)

ZefResult XSimpleShader::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"TextureStages",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XSimpleShader, m_TextureStages), kFieldArray),
                                    &XVT_Container, &kTextureStagesRef, nullptr});
    cls->AddMField(XFieldDescriptor{"Attributes",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XSimpleShader, m_Attributes), kFieldArray),
                                    &XVT_Container, &kSimpleShaderAttributesRef, nullptr});
    return cls->FinishSchema();
}

ZefResult XSimpleShader::Read(XObjectInputStream* stream)
{
    ZefResult result = XShader::Read(stream);
    if (ZefFailed(result))
        return result;
    // A failure here does not return at once: Attributes is still checked, and E_NOINTERFACE stays
    // in result even if that second check passes.
    if (ZefFailed(ZefCheckReferenceArray(m_TextureStages, XTextureStage::sClass, "TextureStages")))
        result = E_NOINTERFACE;
    if (ZefFailed(ZefCheckReferenceArray(m_Attributes, XAttribute::sClass, "Attributes")))
        result = E_NOINTERFACE;
    return result;
}

bool XSimpleShader::SetAttribute(XAttribute* attribute)
{
    return ZefPutAttribute(m_Attributes, attribute);
}

// With no stages the new one becomes entry 0 and the count goes from 0 to 1. With three stages,
// entry 0 is replaced and the count stays 3.
void XSimpleShader::SetFirstTextureStage(XTextureStage* stage)
{
    // Cannot fail below an array's limit.
    if (m_TextureStages.GetCount() == 0)
        (void)m_TextureStages.Append(stage);
    else
        (void)m_TextureStages.Set(0, stage);
}
