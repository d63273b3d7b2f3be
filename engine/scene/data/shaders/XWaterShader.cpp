/*
 * Describes a shader with five separate textures, an attribute list and five float parameters, and
 * handles their loading and release. Schema gives each member a stored name, Read passes the work
 * to the shared attribute helper, and the destructor lets go of the textures.
 */
#include "engine/scene/data/shaders/XWaterShader.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/shaders/XShaderAttributeCheck.h"

namespace {
const XContainerRefInfo kSurfaceTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kRefractionTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kReflectionTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kOffsetTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kSpecularTextureRef = {"XTextureMap", {nullptr, nullptr}};
const XContainerRefInfo kAttributesRef = {"XAttribute", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XWaterShader, XShader, .Schema = true)

XWaterShader::~XWaterShader()
{
    // Each texture is a raw pointer with its own reference, so each needs a line here; a texture
    // added to the class needs one too, or its reference is never given up.
    ZefReplaceRef(m_SurfaceTexture, nullptr);
    ZefReplaceRef(m_RefractionTexture, nullptr);
    ZefReplaceRef(m_ReflectionTexture, nullptr);
    ZefReplaceRef(m_OffsetTexture, nullptr);
    ZefReplaceRef(m_SpecularTexture, nullptr);
}

ZefResult XWaterShader::Schema(XContainerClass* cls)
{
    cls->Add(
        ZEF_FIELD_EX(XWaterShader, m_SurfaceTexture, "SurfaceTexture", XVT_Container, 0, &kSurfaceTextureRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XWaterShader, m_RefractionTexture, "RefractionTexture", XVT_Container, 0,
                          &kRefractionTextureRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XWaterShader, m_ReflectionTexture, "ReflectionTexture", XVT_Container, 0,
                          &kReflectionTextureRef, nullptr));
    cls->Add(
        ZEF_FIELD_EX(XWaterShader, m_OffsetTexture, "OffsetTexture", XVT_Container, 0, &kOffsetTextureRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XWaterShader, m_SpecularTexture, "SpecularTexture", XVT_Container, 0, &kSpecularTextureRef,
                          nullptr));
    // This name and m_Attributes are also used by the shared read helper, which reaches the member
    // by that exact name; renaming it here means changing the helper and the other shaders that
    // use it.
    cls->AddMField(XFieldDescriptor{"Attributes",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XWaterShader, m_Attributes), kFieldArray),
                                    &XVT_Container, &kAttributesRef, nullptr});
    // The 0.0f given for this and the next four fields repeats the initialisers in the class, so a
    // new object starts at its described defaults. Change both places together.
    cls->Add(ZEF_FIELD_EX(XWaterShader, m_WaveOffset, "WaveOffset", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XWaterShader, m_Rotation1, "Rotation1", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XWaterShader, m_Rotation2, "Rotation2", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XWaterShader, m_SurfaceOffsetU, "SurfaceOffsetU", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XWaterShader, m_SurfaceOffsetV, "SurfaceOffsetV", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    return cls->FinishSchema();
}

ZefResult XWaterShader::Read(XObjectInputStream* stream)
{
    // If the base read fails, its code is returned and Attributes is left unchecked; a wrong entry
    // gives E_NOINTERFACE instead.
    return ZefReadShaderWithAttributes(this, stream);
}
