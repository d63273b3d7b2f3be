/*
 * Describes a graph stored in flat arrays and validates its links after loading. The length of
 * NodePosition sets the number of nodes and the length of EdgeTargets the number of edges;
 * CheckCounts measures the other arrays against these two. Read calls it after the base read and
 * empties both arrays if the graph is refused.
 */
#include "engine/scene/data/game/XPathFinderData.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XPathFinderData, XContainer, .Schema = true)

ZefResult XPathFinderData::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"NodePosition",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_NodePosition), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"NodeDirection",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_NodeDirection), kFieldArray),
                                    &XVT_Vector3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"NodeCost",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_NodeCost), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"EdgeIndexBase",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_EdgeIndexBase), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    // The count is 8 bits wide, so a node can have at most 255 edges.
    cls->AddMField(XFieldDescriptor{"EdgeCount",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_EdgeCount), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"EdgeTargets",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_EdgeTargets), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"EdgeCost",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPathFinderData, m_EdgeCost), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}

ZefResult XPathFinderData::CheckCounts() const
{
    const uint32_t nodes = m_NodePosition.GetCount();
    const uint32_t edges = m_EdgeTargets.GetCount();
    // This test must come before the loops, which index EdgeIndexBase and EdgeCount by node
    // without further checks.
    if (m_EdgeIndexBase.GetCount() < nodes || m_EdgeCount.GetCount() < nodes ||
        !ZefParallelArrayFits(m_NodeDirection.GetCount(), nodes) ||
        !ZefParallelArrayFits(m_NodeCost.GetCount(), nodes) || !ZefParallelArrayFits(m_EdgeCost.GetCount(), edges))
        return ZefReportBadSet(this, "a per-node or per-edge array is too short");
    for (uint32_t i = 0; i < nodes; ++i)
        if (uint32_t(m_EdgeIndexBase[i]) + m_EdgeCount[i] > edges)
            return ZefReportBadSet(this, "a node's edges lie outside EdgeTargets");
    for (uint32_t i = 0; i < edges; ++i)
        if (m_EdgeTargets[i] >= nodes)
            return ZefReportBadSet(this, "an edge leads to a node that does not exist");
    return S_OK;
}

ZefResult XPathFinderData::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    result = CheckCounts();
    if (ZefFailed(result)) {
        // Clearing these two arrays brings both counts to 0. The other arrays keep their contents,
        // so users of the graph must take the counts from these two.
        m_NodePosition.Edit(0, kMFieldFreeEmpty);
        m_EdgeTargets.Edit(0, kMFieldFreeEmpty);
    }
    return result;
}
