/*
 * Describes XPathFinderData to the class system as seven flat arrays, three for nodes and four for
 * edges. Schema pairs each array's name with its member offset and element type, then returns the
 * result of FinishSchema.
 */
#include "engine/scene/XPathFinderData.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER(XPathFinderData, XContainer, 0)

ZefResult XPathFinderData::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    // Positions use the coordinate type and directions the vector type, so the two arrays differ
    // in element type although both hold three floats.
    cls->AddMField(XFieldDescriptor{"NodePosition",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_NodePosition), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"NodeDirection",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_NodeDirection), kFieldArray),
                                    &XVT_Vector3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"NodeCost",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_NodeCost), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    // 16-bit elements: a base above 65,535 cannot be stored.
    cls->AddMField(XFieldDescriptor{"EdgeIndexBase",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_EdgeIndexBase), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    // 8-bit elements, so one entry can count at most 255.
    cls->AddMField(XFieldDescriptor{"EdgeCount",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_EdgeCount), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    // 16-bit elements again, which limits a target to 65,535.
    cls->AddMField(XFieldDescriptor{"EdgeTargets",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_EdgeTargets), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"EdgeCost",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_EdgeCost), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}
