/*
 * Compares two container graphs by recursion, keeping the pairs on the current path in two
 * parallel stacks. Compare pushes the root pair and calls CompareTop, which hands the pair on top
 * to CompareFields. Container references found among the fields go to ComparePair, which pushes
 * them and calls CompareTop again, so an override of CompareTop sees nested pairs as well as the
 * root. The first nonzero result ends the walk and is passed up unchanged.
 */
#include "engine/runtime/described/ZefGraphComparison.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstring>

namespace {
// Deep graphs are compared by recursion; beyond this depth the graphs count as different
// rather than risking the stack.
constexpr size_t kMaxDepth = 4096;
} // namespace

ZefGraphComparison::~ZefGraphComparison()
{
    ZefReplaceRef(m_reference, nullptr);
}

void ZefGraphComparison::SetReference(XContainer* reference)
{
    ZefReplaceRef(m_reference, reference);
}

void ZefGraphComparison::Begin(XContainer* graph)
{
    // Pairs left from an earlier walk would make OnStack report loops that are not there.
    End();
    m_referenceStack.push_back(m_reference);
    m_comparedStack.push_back(graph);
}

void ZefGraphComparison::End()
{
    m_referenceStack.clear();
    m_comparedStack.clear();
}

ZefResult ZefGraphComparison::Compare(XContainer* graph)
{
    Begin(graph);
    ZefResult result;
    // Two nulls count as equal here. The mode is not looked at, so even in identity mode two
    // distinct roots go on to CompareTop.
    if (m_reference == graph)
        result = S_OK;
    else if (m_reference == nullptr || graph == nullptr)
        result = S_FALSE;
    else
        result = CompareTop();
    End();
    return result;
}

bool ZefGraphComparison::OnStack(const XContainer* reference, const XContainer* compared) const
{
    // Both halves must match at the same depth: with (A, B) on the stacks, (A, C) is still a new
    // pair.
    for (size_t i = 0; i < m_referenceStack.size(); ++i)
        if (m_referenceStack[i] == reference && m_comparedStack[i] == compared)
            return true;
    return false;
}

ZefResult ZefGraphComparison::ComparePair(XContainer* reference, XContainer* compared)
{
    if (reference == compared)
        return S_OK;
    if (reference == nullptr || compared == nullptr)
        return S_FALSE;
    if (m_mode == kCompareIdentity)
        return S_FALSE;
    // A pair already being compared further up is a loop: it is equal unless something else
    // on the way differs.
    if (OnStack(reference, compared))
        return S_OK;
    // The root pair pushed by Begin counts too, leaving room for 4095 nested pairs below it.
    if (m_referenceStack.size() >= kMaxDepth)
        return S_FALSE;
    m_referenceStack.push_back(reference);
    m_comparedStack.push_back(compared);
    ZefResult result = CompareTop();
    // Popped whatever the result, so a pair shared by two branches is compared again and not taken
    // for a loop. An override of CompareTop must leave both stacks as it found them.
    m_referenceStack.pop_back();
    m_comparedStack.pop_back();
    return result;
}

ZefResult ZefGraphComparison::CompareTop()
{
    return CompareFields(GetReferenceTop(), GetComparedTop());
}

ZefResult ZefGraphComparison::CompareFields(XContainer* r, XContainer* n)
{
    if (r == n)
        return S_OK;
    // The classes must be identical, not merely related; this lets the field list taken from one
    // object serve both.
    if (r == nullptr || n == nullptr || r->GetClass() != n->GetClass())
        return S_FALSE;
    XContainerClass* cls = n->GetContainerClass();
    if (cls == nullptr)
        return S_FALSE;
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        if (field->IsTransient() || field->IsObsolete())
            continue;
        if (field->IsArray()) {
            const MField* array = static_cast<const MField*>(field);
            const MFieldBlock* a = array->BlockOf(r);
            const MFieldBlock* b = array->BlockOf(n);
            if (array->GetElementKind() == MFieldElementKind::ContainerRef) {
                // Checked first, so the loop cannot index past the shorter array. Elements are
                // paired by position.
                if (a->GetCount() != b->GetCount())
                    return S_FALSE;
                auto* ra = reinterpret_cast<XContainer* const*>(a->Elements());
                auto* rb = reinterpret_cast<XContainer* const*>(b->Elements());
                for (uint32_t e = 0; e < a->GetCount(); ++e) {
                    ZefResult result = ComparePair(ra[e], rb[e]);
                    // S_FALSE is a success code, so a test for failure alone would miss a
                    // difference.
                    if (result != 0)
                        return result;
                }
                continue;
            }
            if (array->GetElementKind() == MFieldElementKind::String) {
                // Equal texts in separate buffers are equal strings.
                if (a->GetCount() != b->GetCount())
                    return S_FALSE;
                auto* sa = reinterpret_cast<const XString*>(a->Elements());
                auto* sb = reinterpret_cast<const XString*>(b->Elements());
                for (uint32_t e = 0; e < a->GetCount(); ++e)
                    if (std::strcmp(sa[e].GetText(), sb[e].GetText()) != 0)
                        return S_FALSE;
                continue;
            }
            if (!field->Equals(r, n))
                return S_FALSE;
            continue;
        }
        // Only when both tests hold is the slot read as a container pointer; other fields are left
        // to their own Equals.
        if (field->GetKind() == XFieldKind::ContainerRef && field->GetValueType()->GetCode() == kVT_Container) {
            XContainer* a = *static_cast<XContainer* const*>(field->GetConstPointer(r));
            XContainer* b = *static_cast<XContainer* const*>(field->GetConstPointer(n));
            ZefResult result = ComparePair(a, b);
            if (result != 0)
                return result;
            continue;
        }
        if (!field->Equals(r, n))
            return S_FALSE;
    }
    return S_OK;
}
