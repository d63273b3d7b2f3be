/*
 * Makes external references lead to loaded containers and carries the walk on into them. PreApply
 * settles the loader, the action's own first and otherwise the process-wide gLoad;
 * ResolveReference then loads by name, stores the result in the reference and dispatches it. The
 * second action has an empty handler table and just keeps a counted target, through the same
 * helper as the first.
 */
#include "engine/scene/actions/XResolveReferencesAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/refs/XExternalReference.h"

ZEF_IMPLEMENT_CLASS(XResolveReferencesAction, XAction)
ZEF_IMPLEMENT_CLASS(XOptimizeTexturesAction, XAction)

namespace {
const XActionMethodRow kResolveRows[] = {
    {&XExternalReference::kClassGuid, &XResolveReferencesAction::ResolveReference, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
const XActionMethodRow kOptimizeTexturesRows[] = {
    {nullptr, nullptr, 0, 0},
};

ZefLoadResourceHook gLoad = nullptr;

ZefResult HoldTarget(ZefObjectBase** slot, ZefObjectBase* target)
{
    // Counted before the old target is released, so setting the same target again cannot destroy
    // it.
    if (target != nullptr)
        target->AddRef();
    ZefObjectBase* old = *slot;
    *slot = target;
    if (old != nullptr)
        old->Release();
    return S_OK;
}
} // namespace
ZEF_ACTION_METHODS(XResolveReferencesAction, kResolveRows)
ZEF_ACTION_METHODS(XOptimizeTexturesAction, kOptimizeTexturesRows)

void ZefSetLoadResourceHook(ZefLoadResourceHook hook)
{
    gLoad = hook;
}

ZefLoadResourceHook ZefGetLoadResourceHook()
{
    return gLoad;
}

XResolveReferencesAction::~XResolveReferencesAction()
{
    // Letting go cannot fail.
    (void)HoldTarget(&m_target, nullptr);
}

ZefResult XResolveReferencesAction::SetTarget(ZefObjectBase* target)
{
    return HoldTarget(&m_target, target);
}

ZefResult XResolveReferencesAction::SetResourceManager(ZefLoadResourceHook load)
{
    m_load = load;
    return S_OK;
}

ZefResult XResolveReferencesAction::PreApply(XContainer*)
{
    // The hook is copied and stays: one installed later does not reach this action until
    // SetResourceManager(nullptr) clears m_load before another walk.
    if (m_load == nullptr)
        m_load = gLoad;
    return S_OK;
}

ZefResult XResolveReferencesAction::ResolveReference(XAction* action, XContainer* container)
{
    auto* resolve = static_cast<XResolveReferencesAction*>(action);
    auto* reference = static_cast<XExternalReference*>(container);
    if (reference->GetResolvedTarget() == nullptr) {
        if (resolve->m_load == nullptr) {
            ZefReportErrorF("No resource manager to load '%s'\n", reference->m_ResourceName.GetText());
            return E_FAIL;
        }
        XContainer* loaded = nullptr;
        ZefResult result = resolve->m_load(reference->m_ResourceName.GetText(), &loaded);
        // A failure before SetResolvedTarget leaves the reference unresolved, so a later walk
        // tries the load again.
        if (ZefFailed(result))
            return result;
        // The reference counts nothing: whoever loaded the resource keeps it.
        if (loaded == nullptr || !loaded->GetClass()->IsDerivedFrom(&XContainer::sClass))
            return E_FAIL;
        reference->SetResolvedTarget(loaded);
    }
    // The status of the walk into the target becomes the status of this reference.
    return action->Dispatch(reference->GetResolvedTarget());
}

XOptimizeTexturesAction::~XOptimizeTexturesAction()
{
    (void)HoldTarget(&m_target, nullptr);
}

ZefResult XOptimizeTexturesAction::SetTarget(ZefObjectBase* target)
{
    return HoldTarget(&m_target, target);
}

ZefResult XOptimizeTexturesAction::SetOption(uint32_t)
{
    return E_NOTIMPL;
}
