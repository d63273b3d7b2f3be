#pragma once
// ZefGraphComparison: walks two container graphs in lockstep and tells whether they are equal
// field by field. Deep mode compares referenced containers by their fields too; identity mode
// requires references to be the very same objects. A pair met again further down (a graph
// that loops back) counts as equal there, so loops end.
//
// Container data resources compare their values with it; the scene's compare action builds on it
// and decides per container class how one pair compares (CompareTop), falling back on the
// field rule (CompareFields).
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <vector>

class XContainer;

class ZefGraphComparison
{
public:
    static constexpr uint32_t kCompareDeep = 0;
    static constexpr uint32_t kCompareIdentity = 1;

    ZefGraphComparison() = default;
    virtual ~ZefGraphComparison();
    ZefGraphComparison(const ZefGraphComparison&) = delete;
    ZefGraphComparison& operator=(const ZefGraphComparison&) = delete;

    // The reference graph (held).
    void SetReference(XContainer* reference);
    XContainer* GetReference() const { return m_reference; }
    void SetMode(uint32_t mode) { m_mode = mode; }
    uint32_t GetMode() const { return m_mode; }

    // 0 when the graph equals the reference, 1 at the first difference.
    ZefResult Compare(XContainer* graph);

    // Empties both stacks and pushes the reference and the compared graph; End empties them.
    void Begin(XContainer* graph);
    void End();
    // The pair being compared: the tops of the stacks (null when empty).
    XContainer* GetReferenceTop() const { return m_referenceStack.empty() ? nullptr : m_referenceStack.back(); }
    XContainer* GetComparedTop() const { return m_comparedStack.empty() ? nullptr : m_comparedStack.back(); }

    // The field rule for one pair: the same class, then every stored field (transient and
    // obsolete ones skipped); referenced containers are compared through ComparePair.
    ZefResult CompareFields(XContainer* reference, XContainer* compared);
    // Compares two referenced containers: nulls and identical objects at once, in identity
    // mode nothing else is equal; otherwise the pair is pushed and CompareTop decides.
    ZefResult ComparePair(XContainer* reference, XContainer* compared);

protected:
    // Compares the pair on top of the stacks; the field rule unless a subclass knows better.
    virtual ZefResult CompareTop();

private:
    bool OnStack(const XContainer* reference, const XContainer* compared) const;

    XContainer* m_reference = nullptr;
    uint32_t m_mode = kCompareDeep;
    std::vector<XContainer*> m_referenceStack;
    std::vector<XContainer*> m_comparedStack;
};
