/*
 * Compares two container graphs field by field and answers 0 when they are equal or 1 at the first
 * difference. Apply seeds two parallel stacks with the target and the given graph, and CompareTop
 * then compares the pair on top. For a referenced pair CompareTop calls CompareChild, which pushes
 * the pair and calls CompareTop again, so the two recurse into each other. The stacks hold the
 * path from the roots down to the pair in hand, which is how a cycle is recognised. SetTarget
 * comes before Apply: without a target only a null graph compares equal.
 */
#include "engine/kernel/dataresources/XCompareGraphsAction.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/text/XString.h"
#include "engine/runtime/described/XValueType.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XCompareGraphsAction, "XCompareGraphsAction", "{9541A113-9338-41D6-9830-2170830F5D8B}", nullptr,
                    kZefKindAction, nullptr)

ZEF_BEGIN_INTERFACE_MAP(XCompareGraphsAction)
ZEF_INTERFACE_ENTRY(XCompareGraphsAction, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

namespace {
// Deep graphs are compared by recursion; beyond this depth the graphs count as different
// rather than risking the stack.
constexpr size_t kMaxDepth = 4096;
} // namespace

XCompareGraphsAction::~XCompareGraphsAction()
{
    if (m_pTarget != nullptr)
        m_pTarget->Release();
}

ZefResult XCompareGraphsAction::SetTarget(XContainer* reference)
{
    // The new reference is taken before the old one is dropped, so setting the same container
    // again cannot free it in between.
    if (reference != nullptr)
        reference->AddRef();
    XContainer* old = m_pTarget;
    m_pTarget = reference;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XCompareGraphsAction::PreApply(XContainer* graph)
{
    m_ReferenceStack.clear();
    m_ComparedStack.clear();
    m_ReferenceStack.push_back(m_pTarget);
    m_ComparedStack.push_back(graph);
    return S_OK;
}

ZefResult XCompareGraphsAction::Apply(XContainer* graph)
{
    PreApply(graph);
    ZefResult result;
    // The same pointer on both sides, two nulls included, is equal without a walk. CompareTop
    // dereferences both tops, so a null must not get as far as that call.
    if (m_pTarget == graph)
        result = 0;
    else if (m_pTarget == nullptr || graph == nullptr)
        result = 1;
    else
        result = CompareTop();
    m_ReferenceStack.clear();
    m_ComparedStack.clear();
    return result;
}

// Entry i of both stacks forms one pair, so both sides must match at the same depth: with (A, X)
// and (B, Y) on the stacks, (A, Y) is not found.
bool XCompareGraphsAction::OnStack(const XContainer* reference, const XContainer* compared) const
{
    for (size_t i = 0; i < m_ReferenceStack.size(); ++i)
        if (m_ReferenceStack[i] == reference && m_ComparedStack[i] == compared)
            return true;
    return false;
}

ZefResult XCompareGraphsAction::CompareChild(XContainer* reference, XContainer* compared)
{
    if (reference == compared)
        return 0;
    if (reference == nullptr || compared == nullptr)
        return 1;
    // In this mode two different pointers are a difference without a look inside. The roots are
    // still compared by their fields, because Apply goes straight to CompareTop.
    if (m_Mode == kCompareIdentity)
        return 1;
    // A pair already being compared further up is a cycle: it is equal unless something else
    // on the way differs.
    if (OnStack(reference, compared))
        return 0;
    // The root pair counts as one entry, so a pair that would become entry 4097 is answered with
    // 1.
    if (m_ReferenceStack.size() >= kMaxDepth)
        return 1;
    m_ReferenceStack.push_back(reference);
    m_ComparedStack.push_back(compared);
    ZefResult result = CompareTop();
    m_ReferenceStack.pop_back();
    m_ComparedStack.pop_back();
    return result;
}

ZefResult XCompareGraphsAction::CompareTop()
{
    XContainer* r = m_ReferenceStack.back();
    XContainer* n = m_ComparedStack.back();
    // The classes must match before the loop, since the fields of one class are used to read both
    // objects.
    if (r->GetClass() != n->GetClass())
        return 1;
    XContainerClass* cls = n->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        // Graphs that differ just in transient or obsolete fields count as equal.
        if (field->IsTransient() || field->IsObsolete())
            continue;
        if (field->IsArray()) {
            const MField* array = static_cast<const MField*>(field);
            const MFieldBlock* a = array->BlockOf(r);
            const MFieldBlock* b = array->BlockOf(n);
            if (array->GetElementKind() == MFieldElementKind::ContainerRef) {
                // With equal counts an index below a's count is valid in b too. Elements are
                // paired by position, so order matters.
                if (a->GetCount() != b->GetCount())
                    return 1;
                auto* ra = reinterpret_cast<XContainer* const*>(a->Elements());
                auto* rb = reinterpret_cast<XContainer* const*>(b->Elements());
                for (uint32_t e = 0; e < a->GetCount(); ++e) {
                    ZefResult result = CompareChild(ra[e], rb[e]);
                    if (result != 0)
                        return result;
                }
                continue;
            }
            if (array->GetElementKind() == MFieldElementKind::String) {
                // Equal texts in separate buffers are equal strings.
                if (a->GetCount() != b->GetCount())
                    return 1;
                auto* sa = reinterpret_cast<const XString*>(a->Elements());
                auto* sb = reinterpret_cast<const XString*>(b->Elements());
                for (uint32_t e = 0; e < a->GetCount(); ++e)
                    if (std::strcmp(sa[e].GetText(), sb[e].GetText()) != 0)
                        return 1;
                continue;
            }
            if (!field->Equals(r, n))
                return 1;
            continue;
        }
        if (field->GetKind() == XFieldKind::ContainerRef && field->GetValueType()->GetCode() == kVT_Container) {
            XContainer* a = *static_cast<XContainer* const*>(field->GetConstPointer(r));
            XContainer* b = *static_cast<XContainer* const*>(field->GetConstPointer(n));
            ZefResult result = CompareChild(a, b);
            if (result != 0)
                return result;
            continue;
        }
        if (!field->Equals(r, n))
            return 1;
    }
    return 0;
}
