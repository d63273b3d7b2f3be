/*
 * Describes the font's four arrays and checks the two that hold references. Schema ties each
 * stored name to a member by its offset, and Read lets XShader read the object before it looks at
 * Attributes and FontPages. The pages are shaders in their own right, reached from here through
 * FontPages.
 */
#include "engine/scene/data/shaders/XMultiTexFont.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kMultiTexFontAttributesRef = {"XAttribute", {nullptr, nullptr}};
const XContainerRefInfo kFontPagesRef = {"XMultiTexFontPage", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XMultiTexFont, XShader, .Schema = true)

ZefResult XMultiTexFont::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Attributes",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFont, m_Attributes), kFieldArray),
                                    &XVT_Container, &kMultiTexFontAttributesRef, nullptr});
    cls->AddMField(XFieldDescriptor{"FontPages",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFont, m_FontPages), kFieldArray),
                                    &XVT_Container, &kFontPagesRef, nullptr});
    // Both maps hold plain 16-bit numbers, so their descriptors name no class and Read has no
    // reference check for them.
    cls->AddMField(XFieldDescriptor{"AsciiMap", ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFont, m_AsciiMap), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"CharacterMap",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFont, m_CharacterMap), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}

ZefResult XMultiTexFont::Read(XObjectInputStream* stream)
{
    ZefResult result = XShader::Read(stream);
    if (ZefFailed(result))
        return result;
    if (ZefFailed(ZefCheckReferenceArray(m_Attributes, XAttribute::sClass, "Attributes")))
        result = E_NOINTERFACE;
    // Runs even if Attributes failed, so wrong entries in both lists are dealt with in one load.
    if (ZefFailed(ZefCheckReferenceArray(m_FontPages, XMultiTexFontPage::sClass, "FontPages")))
        result = E_NOINTERFACE;
    return result;
}
