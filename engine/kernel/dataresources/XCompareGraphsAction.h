#pragma once
// XCompareGraphsAction: walks two container graphs in lockstep and tells whether they are equal
// field by field. Mode 0 compares referenced containers deeply; mode 1 requires references to
// be the very same objects.
//
// This is the generic container comparison (the row every container class without a handler of
// its own gets). The render-state classes that compare equal when disabled add their rows once
// the scene graph's action dispatch takes this class over.
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>
#include <vector>

class XContainer;
class XField;

class XCompareGraphsAction : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XCompareGraphsAction)
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr uint32_t kCompareDeep = 0;
    static constexpr uint32_t kCompareIdentity = 1;

    XCompareGraphsAction() = default;
    ~XCompareGraphsAction() override;

    // The reference graph (held).
    virtual ZefResult SetTarget(XContainer* reference);
    virtual XContainer* GetTarget() const { return m_pTarget; }
    virtual void SetCompareMode(uint32_t mode) { m_Mode = mode; }
    virtual uint32_t GetCompareMode() const { return m_Mode; }
    // Empties both stacks and pushes the reference graph and the compared graph.
    virtual ZefResult PreApply(XContainer* graph);
    // 0 when the graph equals the reference, 1 at the first difference, negative on error.
    virtual ZefResult Apply(XContainer* graph);

private:
    ZefResult CompareTop();
    ZefResult CompareChild(XContainer* reference, XContainer* compared);
    bool OnStack(const XContainer* reference, const XContainer* compared) const;

    XContainer* m_pTarget = nullptr;
    uint32_t m_Mode = kCompareDeep;
    std::vector<XContainer*> m_ReferenceStack;
    std::vector<XContainer*> m_ComparedStack;
};
