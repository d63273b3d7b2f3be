/*
 * Prunes the attribute array of simple shaders met on a walk, then swaps marked survivors for
 * shared instances. The setters collect the criteria beforehand; PreApply makes the comparing
 * action, OptimizeShader uses it on each shader it is handed, and PostApply lets it go. The
 * criteria stay after the walk, so a second Apply works with the same ones.
 */
#include "engine/scene/actions/XOptimizeAttributesAction.h"

#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XSimpleShader.h"

ZEF_IMPLEMENT_CLASS(XOptimizeAttributesAction, XAction)

namespace {
// Cores walk their group's children and everything else as the root action does.
const XActionMethodRow kOptimizeRows[] = {
    {&XSimpleShader::kClassGuid, &XOptimizeAttributesAction::OptimizeShader, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

void OptimizeAttributesActionHold(ZefObjectBase** slot, ZefObjectBase* object)
{
    // The new object is counted before the old one is released, so storing the object already in
    // the slot cannot destroy it: a count of 1 goes to 2 and back to 1.
    if (object != nullptr)
        object->AddRef();
    ZefObjectBase* old = *slot;
    *slot = object;
    if (old != nullptr)
        old->Release();
}
} // namespace
ZEF_ACTION_METHODS(XOptimizeAttributesAction, kOptimizeRows)

XOptimizeAttributesAction::~XOptimizeAttributesAction()
{
    OptimizeAttributesActionHold(&m_target, nullptr);
    OptimizeAttributesActionHold(&m_auxiliary, nullptr);
}

ZefResult XOptimizeAttributesAction::SetTarget(ZefObjectBase* target)
{
    OptimizeAttributesActionHold(&m_target, target);
    return S_OK;
}

ZefResult XOptimizeAttributesAction::SetAuxiliary(ZefObjectBase* object)
{
    OptimizeAttributesActionHold(&m_auxiliary, object);
    return S_OK;
}

ZefResult XOptimizeAttributesAction::SetMarkDefaults(bool on)
{
    m_markDefaults = on;
    return S_OK;
}

ZefResult XOptimizeAttributesAction::AddExcludedClass(ZefClass* cls)
{
    if (cls == nullptr)
        return E_INVALIDARG;
    m_excluded.push_back(cls);
    return S_OK;
}

ZefResult XOptimizeAttributesAction::AddListedAttribute(XAttribute* attribute)
{
    if (attribute == nullptr)
        return E_INVALIDARG;
    return m_listed.Append(attribute) != nullptr ? S_OK : E_OUTOFMEMORY;
}

ZefResult XOptimizeAttributesAction::PreApply(XContainer*)
{
    m_compare = static_cast<XCompareGraphsAction*>(XCompareGraphsAction::sClass.CreateInstance());
    return m_compare.Get() != nullptr ? S_OK : E_OUTOFMEMORY;
}

ZefResult XOptimizeAttributesAction::PostApply(XContainer*)
{
    m_compare.Reset();
    return S_OK;
}

ZefResult XOptimizeAttributesAction::OptimizeShader(XAction* action, XContainer* container)
{
    auto* optimize = static_cast<XOptimizeAttributesAction*>(action);
    auto* shader = static_cast<XSimpleShader*>(container);
    std::vector<uint32_t> removals;
    for (uint32_t i = 0; i < shader->m_Attributes.GetCount(); ++i) {
        XAttribute* attribute = shader->m_Attributes[i];
        if (attribute == nullptr)
            continue;
        if (optimize->m_markDefaults)
            attribute->SetDefaultMark(true);
        ZefClass* cls = attribute->GetClass();
        bool remove = false;
        for (ZefClass* excluded : optimize->m_excluded)
            remove = remove || cls->IsDerivedFrom(excluded);
        // Outside a walk m_compare is null and the listed attributes are not consulted. An
        // excluded class already settles the matter, so the graph comparison is spared.
        if (!remove && optimize->m_compare.Get() != nullptr) {
            // Setting the comparison target cannot fail.
            (void)optimize->m_compare->SetTarget(attribute);
            for (int k = 0; !remove && k < optimize->m_listed.GetCount(); ++k)
                remove = optimize->m_compare->Apply(static_cast<XAttribute*>(optimize->m_listed.At(k))) == 0;
            (void)optimize->m_compare->SetTarget(nullptr);
        }
        if (remove) {
            // The index is only noted here, since removing now would shift the attributes the loop
            // has yet to reach.
            removals.push_back(i);
            continue;
        }
        // Replacing in place keeps the count and the noted indexes as they are.
        if (attribute->HasDefaultMark()) {
            XAttribute* shared = ZefShareAttribute(attribute);
            // The index is within the array it walks.
            if (shared != attribute)
                (void)shader->m_Attributes.Set(i, shared);
        }
    }
    // Back to front, so that the noted indexes stay right: with 1 and 3 noted, removing 1 first
    // would move the attribute at 3 down to 2.
    for (size_t k = removals.size(); k-- > 0;)
        (void)shader->m_Attributes.Remove(removals[k]);
    return S_OK;
}
