/*
 * Describes the environment map shader's two textures, attributes and blend type to the class
 * system, and drops the texture references on destruction. Reading goes through the same helper as
 * XCloudShader, so both treat their attribute arrays alike.
 */
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/shaders/XShaderAttributeCheck.h"

namespace {
const XContainerRefInfo kBaseTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kEnvironmentMapShaderReflectionTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kEnvironmentMapShaderAttributesRef = {"XAttribute", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XEnvironmentMapShader, XShader, .Schema = true)

XEnvironmentMapShader::~XEnvironmentMapShader()
{
    // Null takes the place of each texture, which gives up the reference the shader held on it.
    ZefReplaceRef(m_BaseTexture, nullptr);
    ZefReplaceRef(m_ReflectionTexture, nullptr);
}

ZefResult XEnvironmentMapShader::Schema(XContainerClass* cls)
{
    cls->Add(
        ZEF_FIELD_EX(XEnvironmentMapShader, m_BaseTexture, "BaseTexture", XVT_Container, 0, &kBaseTextureRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XEnvironmentMapShader, m_ReflectionTexture, "ReflectionTexture", XVT_Container, 0,
                          &kEnvironmentMapShaderReflectionTextureRef, nullptr));
    cls->AddMField(XFieldDescriptor{"Attributes",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XEnvironmentMapShader, m_Attributes), kFieldArray),
                                    &XVT_Container, &kEnvironmentMapShaderAttributesRef, nullptr});
    // BlendType is described as an enum with kOglBlendEnum as its table, and additive blending is
    // the default.
    cls->Add(ZEF_FIELD_EX(XEnvironmentMapShader, m_BlendType, "BlendType", XVT_Enum, 0, &kOglBlendEnum, nullptr),
             kOglBlendAdd);
    return cls->FinishSchema();
}

ZefResult XEnvironmentMapShader::Read(XObjectInputStream* stream)
{
    // Calling XShader::Read directly would bypass the helper's handling of the Attributes array.
    return ZefReadShaderWithAttributes(this, stream);
}
