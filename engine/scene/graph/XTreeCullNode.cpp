/*
 * Describes the node's eight parallel arrays to the field system, so they can be reached by name.
 * Each descriptor pairs a name and an offset word with an element type. That type has to agree
 * with the member's own element type in the header, because the descriptor finds the member by its
 * offset and does not see its C++ type.
 */
#include "engine/scene/graph/XTreeCullNode.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTreeCullNode, XCore, .Schema = true)

ZefResult XTreeCullNode::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Min", ZefFieldWord(ZEF_FIELD_OFFSET(XTreeCullNode, m_Min), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Max", ZefFieldWord(ZEF_FIELD_OFFSET(XTreeCullNode, m_Max), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"ShapeIndex",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XTreeCullNode, m_ShapeIndex), kFieldArray),
                                    &XVT_Uint32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"ShapeCount",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XTreeCullNode, m_ShapeCount), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    // Elements are 16 bits wide, so no entry can go above 65535; widening one means changing both
    // the member and this type.
    cls->AddMField(XFieldDescriptor{"NextOutside",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XTreeCullNode, m_NextOutside), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Splits", ZefFieldWord(ZEF_FIELD_OFFSET(XTreeCullNode, m_Splits), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Axes", ZefFieldWord(ZEF_FIELD_OFFSET(XTreeCullNode, m_Axes), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"PVS", ZefFieldWord(ZEF_FIELD_OFFSET(XTreeCullNode, m_PVS), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    // Comes after the last field is added, and its result is the result of the whole schema.
    return cls->FinishSchema();
}
