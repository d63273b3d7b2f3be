/*
 * Describes the sampling state of a texture stage to the object system, at layout version 2.
 * Schema lists the current fields with their defaults, mixed with entries for values that only
 * older files hold. The coordinate generator is a held reference, released in the destructor.
 */
#include "engine/scene/data/textures/XTextureStage.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kTextureGenRef = {"XTextureGen", {nullptr, nullptr}};
// Reads from the inside out: the Obsolete entry below points to this list, which gives 2 as its
// FromVersion. A null pair ends each list.
const XFieldVersionEntry kSince2[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
const XFieldMetadata kObsoleteSince2[] = {{"Obsolete", kSince2}, {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XTextureStage, XContainer, .Schema = true, .Version = 2)

XTextureStage::~XTextureStage()
{
    ZefReplaceRef(m_TextureGen, nullptr);
}

ZefResult XTextureStage::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_ApiHandle, "ApiHandle", XVT_Uint32, kFieldTransient, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_MaxAnisotropy, "MaxAnisotropy", XVT_Float32, 0, nullptr, nullptr), 1.0f);
    // No member stands behind an obsolete entry, so there is no offset or default to give; the
    // name and type are kept for reading older files.
    cls->Add(ZEF_OBSOLETE_FIELD("FourCC", XVT_Uint32, nullptr, kObsoleteSince2));
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_TexCoordIndex, "TexCoordIndex", XVT_Uint8, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_OBSOLETE_FIELD("MaxMipMapLevel", XVT_Uint8, nullptr, kObsoleteSince2));
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_AddressModeS, "AddressModeS", XVT_Enum, 0, &kAddressModeEnum, nullptr),
             kAddressModeRepeat);
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_AddressModeT, "AddressModeT", XVT_Enum, 0, &kAddressModeEnum, nullptr),
             kAddressModeRepeat);
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_MagFilter, "MagFilter", XVT_Enum, 0, &kFilterModeEnum, nullptr),
             kFilterModeLinear);
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_MinFilter, "MinFilter", XVT_Enum, 0, &kFilterModeEnum, nullptr),
             kFilterModeLinear);
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_MipFilter, "MipFilter", XVT_Enum, 0, &kFilterModeEnum, nullptr),
             kFilterModeNone);
    cls->Add(ZEF_OBSOLETE_FIELD("Matrix", XVT_Matrix4f, nullptr, kObsoleteSince2));
    // The counterpart of kObsoleteSince2: this field enters at the version where the obsolete ones
    // leave.
    cls->Add(ZEF_FIELD_EX(XTextureStage, m_TextureGen, "TextureGen", XVT_Container, 0, &kTextureGenRef,
                          XSceneMetadata::kFromVersion2));
    return cls->FinishSchema();
}
