#pragma once
// XCompareGraphsAction: tells whether a graph equals a reference graph field by field (0), or
// differs (1). In deep mode referenced containers are compared by their fields; in identity
// mode references must be the very same objects. The field rule is the kernel's graph
// comparison; per class the action may know better: render tests that are switched off
// stand for the same state whatever their other fields hold.
//
//   compare->SetTarget(reference);
//   if (compare->Apply(graph) == 0) ... // equal
#include "engine/runtime/described/ZefGraphComparison.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XCompareGraphsAction : public XAction
{
    ZEF_DECLARE_CLASS(XCompareGraphsAction, XAction, "{9541A113-9338-41D6-9830-2170830F5D8B}")
public:
    static constexpr uint32_t kCompareDeep = ZefGraphComparison::kCompareDeep;
    static constexpr uint32_t kCompareIdentity = ZefGraphComparison::kCompareIdentity;

    XCompareGraphsAction();

    // The reference graph (held).
    virtual ZefResult SetTarget(XContainer* reference);
    virtual XContainer* GetTarget() const { return m_walk.GetReference(); }
    virtual ZefResult SetCompareMode(uint32_t mode);
    virtual uint32_t GetCompareMode() const { return m_walk.GetMode(); }
    // 0 when the graph equals the reference, 1 at the first difference, or a negative error.
    ZefResult Apply(XContainer* graph) override;
    // Empties both stacks and pushes the reference graph and the compared graph.
    ZefResult PreApply(XContainer* graph) override;
    ZefResult PostApply(XContainer* graph) override;

    // Handlers: the compared node is the container, the reference node the top of the stack.
    static ZefResult CompareContainer(XAction* action, XContainer* compared);
    static ZefResult CompareAlphaTest(XAction* action, XContainer* compared);
    static ZefResult CompareDepthTest(XAction* action, XContainer* compared);
    static ZefResult CompareStencilTest(XAction* action, XContainer* compared);

private:
    // The kernel's comparison, asking this action's handlers how each pair compares.
    class Walk : public ZefGraphComparison
    {
    public:
        explicit Walk(XCompareGraphsAction* owner) : m_owner(owner) {}

    protected:
        ZefResult CompareTop() override;

    private:
        XCompareGraphsAction* m_owner;
    };

    Walk m_walk;
};
