/*
 * Registers a plain container and describes its five parallel arrays: two of strings and three of
 * vectors. There is no reading code here, so nothing in this class compares the lengths of the
 * arrays.
 */
#include "engine/scene/data/game/XDetailObjectsData.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XDetailObjectsData, XContainer, .Schema = true)

ZefResult XDetailObjectsData::Schema(XContainerClass* cls)
{
    // The descriptor pairs the stored name with the member's offset and the array flag. The value
    // type must match the element type of the member, here XVT_String for XString.
    cls->AddMField(XFieldDescriptor{
        "DetailObjectFilePath", ZefFieldWord(ZEF_FIELD_OFFSET(XDetailObjectsData, m_DetailObjectFilePath), kFieldArray),
        &XVT_String, nullptr, nullptr});
    cls->AddMField(
        XFieldDescriptor{"DetailObjectScriptName",
                         ZefFieldWord(ZEF_FIELD_OFFSET(XDetailObjectsData, m_DetailObjectScriptName), kFieldArray),
                         &XVT_String, nullptr, nullptr});
    // Position uses the same Vector3f type as orientation and scale, not Coord3f.
    cls->AddMField(XFieldDescriptor{
        "DetailObjectPosition", ZefFieldWord(ZEF_FIELD_OFFSET(XDetailObjectsData, m_DetailObjectPosition), kFieldArray),
        &XVT_Vector3f, nullptr, nullptr});
    cls->AddMField(
        XFieldDescriptor{"DetailObjectOrientation",
                         ZefFieldWord(ZEF_FIELD_OFFSET(XDetailObjectsData, m_DetailObjectOrientation), kFieldArray),
                         &XVT_Vector3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{
        "DetailObjectScale", ZefFieldWord(ZEF_FIELD_OFFSET(XDetailObjectsData, m_DetailObjectScale), kFieldArray),
        &XVT_Vector3f, nullptr, nullptr});
    return cls->FinishSchema();
}
