/*
 * Describes the two glyph arrays that a font adds to a simple shader; loading uses the Read
 * inherited from XSimpleShader, so texture stages and attributes are checked for fonts too.
 */
#include "engine/scene/data/shaders/XTexFont.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexFont, XSimpleShader, .Schema = true)

ZefResult XTexFont::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"CharCoords", ZefFieldWord(ZEF_FIELD_OFFSET(XTexFont, m_CharCoords), kFieldArray),
                                    &XVT_Coord2f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"CharSizes", ZefFieldWord(ZEF_FIELD_OFFSET(XTexFont, m_CharSizes), kFieldArray),
                                    &XVT_Vector2f, nullptr, nullptr});
    return cls->FinishSchema();
}
