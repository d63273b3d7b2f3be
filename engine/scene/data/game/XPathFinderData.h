#pragma once
// XPathFinderData: a path-finding graph. Per node: position, direction, cost and its edges
// (EdgeIndexBase, the first entry, and EdgeCount); per edge: target node and cost.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneClass.h"

class XPathFinderData : public XContainer
{
    ZEF_DECLARE_CLASS(XPathFinderData, XContainer, "{c1208ddc-8144-4955-a440-2113257b10c5}")
public:
    // Every node has its edge range, every range lies inside EdgeTargets, every target is a
    // node; S_OK or E_FAIL with one log line.
    ZefResult CheckCounts() const;
    // The record, then CheckCounts: a refused graph is emptied, so no search walks past it.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldArray<XVector3> m_NodePosition;
    MFieldArray<XVector3> m_NodeDirection;
    MFieldArray<float> m_NodeCost;
    MFieldArray<uint16_t> m_EdgeIndexBase;
    MFieldArray<uint8_t> m_EdgeCount;
    MFieldArray<uint16_t> m_EdgeTargets;
    MFieldArray<float> m_EdgeCost;
};
