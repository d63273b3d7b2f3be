#pragma once
// XOptimizeAttributesAction: prunes and shares the render attributes of simple shaders.
// Attributes of excluded classes are removed, and so are attributes equal to a listed one;
// attributes carrying the default mark (set on all of them with mark-defaults) are replaced by
// the resource manager's shared instance.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefRefArray.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XCompareGraphsAction.h"

#include <vector>

class XAttribute;

class XOptimizeAttributesAction : public XAction
{
    ZEF_DECLARE_CLASS(XOptimizeAttributesAction, XAction, "{8892c03c-5a87-4447-b7e2-899485f0261d}")
public:
    ~XOptimizeAttributesAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    // Puts the default mark on every attribute met before deciding.
    virtual ZefResult SetMarkDefaults(bool on);
    virtual ZefResult AddExcludedClass(ZefClass* cls);
    // E_INVALIDARG for null. The list holds until ClearListedAttributes.
    virtual ZefResult AddListedAttribute(XAttribute* attribute);
    // A second object for callers; the pruning does not read it (held).
    virtual ZefResult SetAuxiliary(ZefObjectBase* object);

    bool GetMarkDefaults() const { return m_markDefaults; }
    void ClearListedAttributes() { m_listed.Clear(); }
    ZefResult PreApply(XContainer* root) override;
    ZefResult PostApply(XContainer* root) override;

    static ZefResult OptimizeShader(XAction* action, XContainer* shader);

private:
    ZefObjectBase* m_target = nullptr;
    ZefObjectBase* m_auxiliary = nullptr;
    std::vector<ZefClass*> m_excluded;
    ZefRefArray m_listed;
    bool m_markDefaults = false;
    ZefPtr<XCompareGraphsAction> m_compare; // during a walk only
};
