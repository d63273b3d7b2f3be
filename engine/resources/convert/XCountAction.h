#pragma once
// XCountAction: counts the nodes and triangles of a graph. Interior nodes and groups, cores, and
// other nodes are counted apart (shapes are not counted as nodes, but their geometry is
// visited); triangles come from triangle sets and strips, plain or indexed.
//
//   action->Apply(root);
//   uint32_t nodes = action->GetNodeCount(), triangles = action->GetTriangleCount();
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XCountAction : public XAction
{
    ZEF_DECLARE_CLASS(XCountAction, XAction, "{A238555B-05C7-4DD8-B6A7-33A35314AF87}")
public:
    ~XCountAction() override;

    ZefResult PreApply(XContainer* container) override;

    virtual uint32_t GetNodeCount() const { return m_interiorNodes + m_cores + m_otherNodes; }
    virtual uint32_t GetTriangleCount() const { return m_triangles; }

    static ZefResult CountInterior(XAction* action, XContainer* node);
    static ZefResult CountGroup(XAction* action, XContainer* group);
    static ZefResult CountCore(XAction* action, XContainer* core);
    static ZefResult CountNode(XAction* action, XContainer* node);
    static ZefResult CountTriangles(XAction* action, XContainer* set);
    static ZefResult CountStrips(XAction* action, XContainer* set);
    static ZefResult CountIndexedStrips(XAction* action, XContainer* set);

private:
    ZefResult AddStrips(const XContainer* set, uint32_t strips, const uint16_t* lengths, uint32_t lengthCount);

    uint32_t m_interiorNodes = 0; // and groups
    uint32_t m_cores = 0;
    uint32_t m_otherNodes = 0;
    uint32_t m_triangles = 0;
};
