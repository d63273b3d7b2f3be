/*
 * Describes a set of positions to the container class as five stored array fields. Schema
 * registers each one by name, member offset and value type, and then returns the result of
 * FinishSchema.
 */
#include "engine/scene/data/game/XPositionData.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPositionData, XContainer, .Schema = true)

ZefResult XPositionData::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Name", ZefFieldWord(ZEF_FIELD_OFFSET(XPositionData, m_Name), kFieldArray),
                                    &XVT_String, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Type", ZefFieldWord(ZEF_FIELD_OFFSET(XPositionData, m_Type), kFieldArray),
                                    &XVT_Uint32, nullptr, nullptr});
    // Pos and Dir are both XVector3 arrays in the class; the value type tells them apart, a
    // coordinate for Pos and a vector for Dir.
    cls->AddMField(XFieldDescriptor{"Pos", ZefFieldWord(ZEF_FIELD_OFFSET(XPositionData, m_Pos), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Dir", ZefFieldWord(ZEF_FIELD_OFFSET(XPositionData, m_Dir), kFieldArray),
                                    &XVT_Vector3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"MineType", ZefFieldWord(ZEF_FIELD_OFFSET(XPositionData, m_MineType), kFieldArray),
                                    &XVT_Uint32, nullptr, nullptr});
    return cls->FinishSchema();
}
