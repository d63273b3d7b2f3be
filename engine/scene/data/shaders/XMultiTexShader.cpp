/*
 * Describes a shader with two texture layers and an attribute list, and reads it through the
 * helper shared with other shaders that carry attributes.
 */
#include "engine/scene/data/shaders/XMultiTexShader.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/shaders/XShaderAttributeCheck.h"

namespace {
const XContainerRefInfo kMultiTexShaderAttributesRef = {"XAttribute", {nullptr, nullptr}};
const XContainerRefInfo kLayer1Ref = {"XTextureStage", {nullptr, nullptr}};
const XContainerRefInfo kLayer2Ref = {"XTextureStage", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XMultiTexShader, XShader, .Schema = true)

XMultiTexShader::~XMultiTexShader()
{
    // The layers are raw pointers; replacing each with null gives up the reference its setter
    // took.
    ZefReplaceRef(m_Layer1, nullptr);
    ZefReplaceRef(m_Layer2, nullptr);
}

ZefResult XMultiTexShader::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Attributes",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexShader, m_Attributes), kFieldArray),
                                    &XVT_Container, &kMultiTexShaderAttributesRef, nullptr});
    cls->Add(ZEF_FIELD_EX(XMultiTexShader, m_Layer1, "Layer1", XVT_Container, 0, &kLayer1Ref, nullptr));
    cls->Add(ZEF_FIELD_EX(XMultiTexShader, m_Layer2, "Layer2", XVT_Container, 0, &kLayer2Ref, nullptr));
    return cls->FinishSchema();
}

ZefResult XMultiTexShader::Read(XObjectInputStream* stream)
{
    // The helper calls XShader::Read by its qualified name, so the call does not come back to this
    // override. It then checks Attributes; the layers are not part of that check.
    return ZefReadShaderWithAttributes(this, stream);
}
