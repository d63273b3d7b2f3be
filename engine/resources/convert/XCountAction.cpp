/*
 * Tallies nodes and triangles while an action walks a graph. Node handlers raise one of three
 * counters and then hand over to the base class traversal to go deeper, while geometry handlers
 * add to the triangle total and end there. PreApply clears the totals, so they can be read after
 * one walk and last until the next.
 */
#include "engine/resources/convert/XCountAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

ZEF_IMPLEMENT_CLASS(XCountAction, XAction)

namespace {
const XActionMethodRow kCountActionRows[] = {
    {&XInteriorNode::kClassGuid, &XCountAction::CountInterior, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XCountAction::CountGroup, kActionModeExact, 0},
    {&XCore::kClassGuid, &XCountAction::CountCore, kActionModeExact, 0},
    {&XNode::kClassGuid, &XCountAction::CountNode, kActionModeExact, 0},
    {&XShape::kClassGuid, &XAction::ApplyToShape, kActionModeExact, 0},
    {&XTriangleSet::kClassGuid, &XCountAction::CountTriangles, kActionModeExact, 0},
    {&XTriangleStripSet::kClassGuid, &XCountAction::CountStrips, kActionModeExact, 0},
    {&XIndexedTriangleSet::kClassGuid, &XCountAction::CountTriangles, kActionModeExact, 0},
    {&XIndexedTriangleStripSet::kClassGuid, &XCountAction::CountIndexedStrips, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace

ZEF_ACTION_METHODS(XCountAction, kCountActionRows)

XCountAction::~XCountAction() = default;

ZefResult XCountAction::PreApply(XContainer*)
{
    m_interiorNodes = 0;
    m_cores = 0;
    m_otherNodes = 0;
    m_triangles = 0;
    return S_OK;
}

ZefResult XCountAction::CountInterior(XAction* action, XContainer* node)
{
    // Counts visits: no record of nodes already seen is kept, so a node handled twice adds two.
    ++static_cast<XCountAction*>(action)->m_interiorNodes;
    return XAction::TraverseChildren(action, node);
}

ZefResult XCountAction::CountGroup(XAction* action, XContainer* group)
{
    // Groups share the interior node counter but continue through the group traversal of the base
    // class instead of plain child traversal.
    ++static_cast<XCountAction*>(action)->m_interiorNodes;
    return XAction::ApplyToGroup(action, group);
}

ZefResult XCountAction::CountCore(XAction* action, XContainer* core)
{
    ++static_cast<XCountAction*>(action)->m_cores;
    return XAction::TraverseCurrentGroup(action, core);
}

ZefResult XCountAction::CountNode(XAction* action, XContainer*)
{
    // Nodes that arrive here are counted without any descent.
    ++static_cast<XCountAction*>(action)->m_otherNodes;
    return S_OK;
}

ZefResult XCountAction::CountTriangles(XAction* action, XContainer* set)
{
    // Each primitive is one triangle here, and the count lives in the common base class, so plain
    // and indexed sets share this handler.
    static_cast<XCountAction*>(action)->m_triangles += static_cast<XGeoSet*>(set)->m_PrimitiveCount;
    return S_OK;
}

ZefResult XCountAction::CountStrips(XAction* action, XContainer* container)
{
    // Strips need a handler for each class because each cast must reach that class's own length
    // array; the sum itself is shared in AddStrips.
    auto* set = static_cast<XTriangleStripSet*>(container);
    return static_cast<XCountAction*>(action)->AddStrips(set, set->m_PrimitiveCount, set->m_StripLength.GetData(),
                                                         set->m_StripLength.GetCount());
}

ZefResult XCountAction::CountIndexedStrips(XAction* action, XContainer* container)
{
    auto* set = static_cast<XIndexedTriangleStripSet*>(container);
    return static_cast<XCountAction*>(action)->AddStrips(set, set->m_PrimitiveCount, set->m_StripLength.GetData(),
                                                         set->m_StripLength.GetCount());
}

ZefResult XCountAction::AddStrips(const XContainer* set, uint32_t strips, const uint16_t* lengths, uint32_t lengthCount)
{
    // Checked before the loop so that no length is read past the array. Surplus lengths are
    // allowed and ignored. On failure this set adds nothing, but triangles counted earlier remain
    // in the total.
    if (strips > lengthCount) {
        ZefReportErrorF("XCountAction: a %s of %u strips has %u strip lengths\r\n",
                        const_cast<XContainer*>(set)->GetClass()->GetName(), strips, lengthCount);
        return E_INVALIDARG;
    }
    // A strip of n vertices holds n - 2 triangles: lengths 5, 2 and 4 add 3 + 0 + 2 = 5. Skipping
    // lengths up to 2 keeps the unsigned subtraction from wrapping.
    for (uint32_t s = 0; s < strips; ++s)
        if (lengths[s] > 2)
            m_triangles += lengths[s] - 2u;
    return S_OK;
}
