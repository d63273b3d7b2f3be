#include "engine/scene/actions/XCloneAction.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XInteriorNode.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(XCloneAction, XAction)

namespace {
// One handler for every container class; transforms still bring their matrix up to date first
// through the root action's strong rows. (The container class's GUID is constant data of its
// class record, set before any row is read.)
const XActionMethodRow kCloneRows[] = {
    {XContainer::sClassInfo.Guid, &XCloneAction::CloneContainer, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

bool IsKindOfAny(const ZefClass* cls, const std::vector<ZefClass*>& classes)
{
    return std::any_of(classes.begin(), classes.end(), [cls](const ZefClass* c) { return cls->IsDerivedFrom(c); });
}
} // namespace
ZEF_ACTION_METHODS(XCloneAction, kCloneRows)

XCloneAction::~XCloneAction()
{
    if (m_target != nullptr)
        m_target->Release();
}

ZefResult XCloneAction::SetTarget(ZefObjectBase* target)
{
    if (target != nullptr)
        target->AddRef();
    ZefObjectBase* old = m_target;
    m_target = target;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XCloneAction::SetCloneMode(uint32_t mode)
{
    m_mode = mode;
    return S_OK;
}

ZefResult XCloneAction::AddSharedClass(ZefClass* cls)
{
    if (cls == nullptr)
        return E_INVALIDARG;
    m_sharedClasses.push_back(cls);
    return S_OK;
}

ZefResult XCloneAction::SetCloneFilter(XCloneFilter filter, uint32_t userValue)
{
    m_filter = filter;
    m_filterValue = userValue;
    return S_OK;
}

ZefResult XCloneAction::ClearSharedClasses()
{
    m_sharedClasses.clear();
    return S_OK;
}

ZefResult XCloneAction::Apply(XContainer* root)
{
    const ZefResult result = XAction::Apply(root);
    if (ZefFailed(result))
        m_result.Reset();
    return result;
}

ZefResult XCloneAction::PreApply(XContainer*)
{
    m_atRoot = true;
    m_failure = S_OK;
    m_copies.clear();
    return S_OK;
}

ZefResult XCloneAction::PostApply(XContainer*)
{
    m_copies.clear();
    return S_OK;
}

bool XCloneAction::ShouldCopy(XContainer* container)
{
    const bool atRoot = m_atRoot;
    m_atRoot = false;
    if (m_mode == kCloneRoot)
        return atRoot;
    ZefClass* cls = container->GetClass();
    bool copy = true;
    if (m_mode == kCloneNodes)
        copy = cls->IsDerivedFrom(&XInteriorNode::sClass) || cls->IsDerivedFrom(&XCore::sClass);
    if (IsKindOfAny(cls, m_sharedClasses))
        copy = false;
    if (m_filter != nullptr)
        copy = m_filter(container, copy, m_filterValue);
    return copy;
}

XContainer* XCloneAction::Substitute(XContainer* element)
{
    auto found = m_copies.find(element);
    if (found != m_copies.end())
        return found->second.Get();
    if (m_mode == kCloneRoot)
        return element;
    // A failed visit leaves the element in place rather than whatever result an earlier
    // visit left behind; the failure ends the copy.
    const ZefResult result = Dispatch(element);
    if (ZefFailed(result) && ZefSucceeded(m_failure))
        m_failure = result;
    if (ZefFailed(result) || m_result.Get() == nullptr)
        return element;
    return m_result.Get();
}

void XCloneAction::CloneArrayField(XContainer* copy, const XField* field)
{
    const auto* array = static_cast<const MField*>(field);
    if (array->GetElementKind() != MFieldElementKind::ContainerRef)
        return;
    // The copy shares the source's block until the first element is replaced; elements are
    // read afresh after every replacement.
    for (uint32_t i = 0; i < array->BlockOf(copy)->GetCount(); ++i) {
        XContainer* element = reinterpret_cast<XContainer* const*>(array->BlockOf(copy)->Elements())[i];
        if (element == nullptr)
            continue;
        XContainer* use = Substitute(element);
        // The index was checked above.
        if (use != element && i < array->BlockOf(copy)->GetCount())
            (void)MField::SetRef(array->SlotOf(copy), i, use);
    }
}

void XCloneAction::CloneSingleField(XContainer* copy, const XField* field)
{
    if (field->GetKind() != XFieldKind::ContainerRef || field->GetValueType()->GetCode() != kVT_Container)
        return;
    auto** slot = static_cast<XContainer**>(field->GetPointer(copy));
    if (slot == nullptr || *slot == nullptr)
        return;
    XContainer* element = *slot;
    XContainer* use = Substitute(element);
    if (use == element)
        return;
    use->AddRef();
    XContainer* old = *slot;
    *slot = use;
    old->Release();
}

void XCloneAction::CloneReferences(XContainer* copy)
{
    const XContainerClass* cls = copy->GetContainerClass();
    if (cls == nullptr)
        return;
    for (uint32_t i = cls->GetAllFieldCount(); i-- > 0;) {
        const XField* field = cls->GetField(i);
        if (field == nullptr || field->IsObsolete())
            continue;
        if (field->IsArray())
            CloneArrayField(copy, field);
        else
            CloneSingleField(copy, field);
    }
}

ZefResult XCloneAction::CloneContainer(XAction* action, XContainer* container)
{
    auto* clone = static_cast<XCloneAction*>(action);
    auto found = clone->m_copies.find(container);
    if (!clone->ShouldCopy(container)) {
        clone->m_result = found != clone->m_copies.end() ? found->second.Get() : container;
        return S_OK;
    }
    if (found != clone->m_copies.end()) {
        clone->m_result = found->second.Get();
        return S_FALSE;
    }
    ZefPtr<XContainer> copy(XContainer::Clone(container));
    if (copy.Get() == nullptr)
        return E_OUTOFMEMORY;
    // A GL texture belongs to the stage that made it and goes with it: a copy sharing the name
    // would draw whatever texture later takes that name.
    if (copy->GetClass()->IsDerivedFrom(&XTextureStage::sClass))
        static_cast<XTextureStage*>(copy.Get())->m_ApiHandle = 0;
    clone->m_copies[container] = copy;
    if (!action->EnterLevel())
        return E_FAIL;
    clone->CloneReferences(copy.Get());
    action->LeaveLevel();
    clone->m_result = copy.Get();
    return clone->m_failure;
}
