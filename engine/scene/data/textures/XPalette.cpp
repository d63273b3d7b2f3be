/*
 * Registers a palette's fields, with the entries kept as a raw byte array that is read according
 * to Format.
 */
#include "engine/scene/data/textures/XPalette.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPalette, XContainer, .Schema = true)

ZefResult XPalette::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XPalette, m_ApiHandle, "ApiHandle", XVT_Uint32, kFieldTransient, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XPalette, m_IndexSize, "IndexSize", XVT_Uint8, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XPalette, m_Flags, "Flags", XVT_Uint8, 0, nullptr, nullptr), 0);
    // This default repeats the member initialiser in the header; change both together, or a new
    // palette and its schema disagree.
    cls->Add(ZEF_FIELD_EX(XPalette, m_Format, "Format", XVT_Enum, 0, &kPaletteFormatEnum, nullptr),
             kPaletteFormat_R8G8B8A8);
    cls->AddMField(XFieldDescriptor{"Data", ZefFieldWord(ZEF_FIELD_OFFSET(XPalette, m_Data), kFieldArray), &XVT_Uint8,
                                    nullptr, nullptr});
    return cls->FinishSchema();
}
