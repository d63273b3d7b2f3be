/*
 * Describes the cloud shader's textures, attributes, offsets and scale to the class system, and
 * holds counted references on its two textures. The setters and the destructor both go through
 * ZefReplaceRef, so a texture's count follows the pointer. Read passes the whole job to the helper
 * for shaders that carry attributes.
 */
#include "engine/scene/data/shaders/XCloudShader.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/shaders/XShaderAttributeCheck.h"

namespace {
// These name the class expected of each reference field. They are passed by address, so they live
// at namespace scope and not inside Schema.
const XContainerRefInfo kCloudTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kCloudShaderBaseTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kCloudShaderAttributesRef = {"XAttribute", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XCloudShader, XShader, .Schema = true)

XCloudShader::~XCloudShader()
{
    ZefReplaceRef(m_CloudTexture, nullptr);
    ZefReplaceRef(m_BaseTexture, nullptr);
}

ZefResult XCloudShader::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XCloudShader, m_CloudTexture, "CloudTexture", XVT_Container, 0, &kCloudTextureRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XCloudShader, m_BaseTexture, "BaseTexture", XVT_Container, 0, &kCloudShaderBaseTextureRef,
                          nullptr));
    cls->AddMField(XFieldDescriptor{"Attributes",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XCloudShader, m_Attributes), kFieldArray),
                                    &XVT_Container, &kCloudShaderAttributesRef, nullptr});
    // The defaults given here match the member initialisers in the header; change both together,
    // or a new object and its described default would disagree.
    cls->Add(ZEF_FIELD_EX(XCloudShader, m_BaseOffsetU, "BaseOffsetU", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XCloudShader, m_BaseOffsetV, "BaseOffsetV", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XCloudShader, m_CloudOffsetU, "CloudOffsetU", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XCloudShader, m_CloudOffsetV, "CloudOffsetV", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XCloudShader, m_ScaleFactor, "ScaleFactor", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    return cls->FinishSchema();
}

ZefResult XCloudShader::Read(XObjectInputStream* stream)
{
    return ZefReadShaderWithAttributes(this, stream);
}
