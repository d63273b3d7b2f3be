/*
 * Compares two graphs by walking them in step. The walk object keeps the current pair; CompareTop
 * dispatches the compared node, so its class picks the handler, and the handler fetches the
 * matching reference node from the walk. Render tests get a shortcut before the general field
 * comparison. The reference must be set before Apply, because PreApply starts the walk with it.
 */
#include "engine/scene/actions/XCompareGraphsAction.h"

#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XStencilTest.h"

ZEF_IMPLEMENT_CLASS(XCompareGraphsAction, XAction)

namespace {
const XActionMethodRow kCompareRows[] = {
    {XContainer::sClassInfo.Guid, &XCompareGraphsAction::CompareContainer, kActionModeExact, 0},
    {&XAlphaTest::kClassGuid, &XCompareGraphsAction::CompareAlphaTest, kActionModeExact, 0},
    {&XDepthTest::kClassGuid, &XCompareGraphsAction::CompareDepthTest, kActionModeExact, 0},
    {&XStencilTest::kClassGuid, &XCompareGraphsAction::CompareStencilTest, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// Both of one class and both switched off.
template <class TTest> bool BothDisabled(XContainer* compared, XContainer* reference)
{
    // The class check comes before the casts, which are valid only when both objects are a TTest
    // of the same class. A null reference gives false and leaves the verdict to the field
    // comparison.
    return reference != nullptr && reference->GetClass() == compared->GetClass() &&
           !static_cast<TTest*>(compared)->m_Enable && !static_cast<TTest*>(reference)->m_Enable;
}
} // namespace
ZEF_ACTION_METHODS(XCompareGraphsAction, kCompareRows)

XCompareGraphsAction::XCompareGraphsAction() : m_walk(this) {}

ZefResult XCompareGraphsAction::SetTarget(XContainer* reference)
{
    m_walk.SetReference(reference);
    return S_OK;
}

ZefResult XCompareGraphsAction::SetCompareMode(uint32_t mode)
{
    m_walk.SetMode(mode);
    return S_OK;
}

ZefResult XCompareGraphsAction::Apply(XContainer* graph)
{
    // A null graph reaches no handler: it equals only a null reference.
    if (graph == nullptr)
        return GetTarget() == nullptr ? S_OK : S_FALSE;
    return XAction::Apply(graph);
}

ZefResult XCompareGraphsAction::PreApply(XContainer* graph)
{
    m_walk.Begin(graph);
    return S_OK;
}

ZefResult XCompareGraphsAction::PostApply(XContainer*)
{
    m_walk.End();
    return S_OK;
}

// Dispatching through the owner, rather than comparing fields directly, is what lets the per-class
// handlers apply to nested pairs too.
ZefResult XCompareGraphsAction::Walk::CompareTop()
{
    return m_owner->Dispatch(GetComparedTop());
}

ZefResult XCompareGraphsAction::CompareContainer(XAction* action, XContainer* compared)
{
    Walk& walk = static_cast<XCompareGraphsAction*>(action)->m_walk;
    return walk.CompareFields(walk.GetReferenceTop(), compared);
}

// Has its own condition instead of BothDisabled, since being switched off is not enough for this
// class.
ZefResult XCompareGraphsAction::CompareAlphaTest(XAction* action, XContainer* compared)
{
    XContainer* reference = static_cast<XCompareGraphsAction*>(action)->m_walk.GetReferenceTop();
    // Only tests still carrying the default mark may stand in for each other.
    if (reference != nullptr && reference->GetClass() == compared->GetClass() &&
        ZefBothDisabledDefaults(static_cast<XAlphaTest*>(compared), static_cast<XAttribute*>(reference)))
        return S_OK;
    return CompareContainer(action, compared);
}

// Two disabled depth tests are equal even if their other fields differ. If either is enabled,
// every field counts again.
ZefResult XCompareGraphsAction::CompareDepthTest(XAction* action, XContainer* compared)
{
    if (BothDisabled<XDepthTest>(compared, static_cast<XCompareGraphsAction*>(action)->m_walk.GetReferenceTop()))
        return S_OK;
    return CompareContainer(action, compared);
}

ZefResult XCompareGraphsAction::CompareStencilTest(XAction* action, XContainer* compared)
{
    if (BothDisabled<XStencilTest>(compared, static_cast<XCompareGraphsAction*>(action)->m_walk.GetReferenceTop()))
        return S_OK;
    return CompareContainer(action, compared);
}
