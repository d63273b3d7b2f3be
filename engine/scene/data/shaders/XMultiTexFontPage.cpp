/*
 * Describes one glyph page and gives up its texture reference on destruction. There is no Read
 * override, so loading goes through the inherited one, with the fields found by way of Schema.
 */
#include "engine/scene/data/shaders/XMultiTexFontPage.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// The class is named by a string, which the compiler cannot compare with the type of m_Texture;
// change the two together.
const XContainerRefInfo kMultiTexFontPageTextureRef = {"XTextureStage", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XMultiTexFontPage, XShader, .Schema = true)

XMultiTexFontPage::~XMultiTexFontPage()
{
    // m_Texture is a raw pointer, so its reference must be dropped by hand.
    ZefReplaceRef(m_Texture, nullptr);
}

ZefResult XMultiTexFontPage::Schema(XContainerClass* cls)
{
    cls->Add(
        ZEF_FIELD_EX(XMultiTexFontPage, m_Texture, "Texture", XVT_Container, 0, &kMultiTexFontPageTextureRef, nullptr));
    cls->AddMField(XFieldDescriptor{"CharacterMap",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFontPage, m_CharacterMap), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    // CharCoords and CharSizes are both ZefVec2f in memory; the described value types differ,
    // Coord2f here and Vector2f for the sizes.
    cls->AddMField(XFieldDescriptor{"CharCoords",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFontPage, m_CharCoords), kFieldArray),
                                    &XVT_Coord2f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"CharSizes",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFontPage, m_CharSizes), kFieldArray),
                                    &XVT_Vector2f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"CharKernLeft",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFontPage, m_CharKernLeft), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"CharKernRight",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexFontPage, m_CharKernRight), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    return cls->FinishSchema();
}
