#pragma once
// XResolveReferencesAction: loads the resource each external reference names, through the
// resource manager, and walks on into it. A reference already resolved is walked into without
// loading.
#include "engine/scene/actions/XAction.h"

// Loads a resource by name into *out, kept by whoever loaded it (no reference for the caller).
// The resource manager, which sits above the scene layer, installs its loading here.
using ZefLoadResourceHook = ZefResult (*)(const char* name, XContainer** out);
void ZefSetLoadResourceHook(ZefLoadResourceHook hook);
ZefLoadResourceHook ZefGetLoadResourceHook();

class XResolveReferencesAction : public XAction
{
    ZEF_DECLARE_CLASS(XResolveReferencesAction, XAction, "{c1d029c2-f7a5-4974-a5a7-f25c48288659}")
public:
    ~XResolveReferencesAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    // Loads through this function instead of the installed one.
    virtual ZefResult SetResourceManager(ZefLoadResourceHook load);
    // Without a loader of its own, the installed one.
    ZefResult PreApply(XContainer* root) override;

    static ZefResult ResolveReference(XAction* action, XContainer* reference);

private:
    ZefObjectBase* m_target = nullptr;
    ZefLoadResourceHook m_load = nullptr;
};

// XOptimizeTexturesAction: a registered action without handlers of its own; applying it runs
// the default traversal only.
class XOptimizeTexturesAction : public XAction
{
    ZEF_DECLARE_CLASS(XOptimizeTexturesAction, XAction, "{4bbc5f05-8d3d-43b7-94c6-9e7c50b07e17}")
public:
    ~XOptimizeTexturesAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    // Not provided.
    virtual ZefResult SetOption(uint32_t value);

private:
    ZefObjectBase* m_target = nullptr;
};
