#include "engine/scene/actions/XResolveReferencesAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/actions/XResourceProvider.h"
#include "engine/scene/data/refs/XExternalReference.h"

ZEF_IMPLEMENT_ACTION(XResolveReferencesAction, XAction)
ZEF_IMPLEMENT_ACTION(XOptimizeTexturesAction, XAction)

namespace {
const XActionMethodRow kResolveRows[] = {
    {&XExternalReference::kClassGuid, &XResolveReferencesAction::ResolveReference, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
const XActionMethodRow kOptimizeTexturesRows[] = {
    {nullptr, nullptr, 0, 0},
};

ZefResult HoldTarget(ZefObjectBase** slot, ZefObjectBase* target)
{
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

XResolveReferencesAction::~XResolveReferencesAction()
{
    HoldTarget(&m_target, nullptr);
}

ZefResult XResolveReferencesAction::SetTarget(ZefObjectBase* target)
{
    return HoldTarget(&m_target, target);
}

ZefResult XResolveReferencesAction::SetResourceManager(XResourceProvider* provider)
{
    m_provider = provider;
    return S_OK;
}

ZefResult XResolveReferencesAction::PreApply(XContainer*)
{
    if (m_provider == nullptr)
        m_provider = ZefGetResourceProvider();
    return S_OK;
}

ZefResult XResolveReferencesAction::ResolveReference(XAction* action, XContainer* container)
{
    auto* resolve = static_cast<XResolveReferencesAction*>(action);
    auto* reference = static_cast<XExternalReference*>(container);
    if (reference->GetResolvedTarget() == nullptr) {
        if (resolve->m_provider == nullptr) {
            ZefReportErrorF("No resource manager to load '%s'\n", reference->m_ResourceName.GetText());
            return E_FAIL;
        }
        XContainer* loaded = nullptr;
        ZefResult result = resolve->m_provider->Load(reference->m_ResourceName.GetText(), &loaded);
        if (ZefFailed(result))
            return result;
        if (loaded == nullptr)
            return E_FAIL;
        // The reference counts nothing: whoever loaded the resource keeps it.
        const bool isContainer = loaded->GetClass()->IsDerivedFrom(&XContainer::sClass);
        if (isContainer)
            reference->SetResolvedTarget(loaded);
        loaded->Release();
        if (!isContainer)
            return E_FAIL;
    }
    return action->Dispatch(reference->GetResolvedTarget());
}

XOptimizeTexturesAction::~XOptimizeTexturesAction()
{
    HoldTarget(&m_target, nullptr);
}

ZefResult XOptimizeTexturesAction::SetTarget(ZefObjectBase* target)
{
    return HoldTarget(&m_target, target);
}

ZefResult XOptimizeTexturesAction::SetOption(uint32_t)
{
    return E_NOTIMPL;
}
