#pragma once
// XMultiIndexSetAction: removes duplicate vertex values from indexed geo-sets, attribute by
// attribute, and replaces each set's index array by an XMultiIndexSet that keeps one index
// list per attribute (8-bit lists while the values fit). Sets with weights are left alone.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XIndexedGeoSet;
class XMultiIndexSet;

class XMultiIndexSetAction : public XAction
{
    ZEF_DECLARE_CLASS(XMultiIndexSetAction, XAction, "{5ad92f37-ab3a-436e-83f5-61f6f3e1aa18}")
public:
    ~XMultiIndexSetAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    // Kept for callers; the conversion does not read it.
    virtual ZefResult SetIndexMode(uint32_t mode);
    virtual uint32_t GetIndexMode() const { return m_indexMode; }
    // Starts a set: a new multi-index set is made to collect the attributes' index lists.
    virtual ZefResult BeginGeoSet(XIndexedGeoSet* set);
    // Puts the collected multi-index set into the set's IndexSet and lets go of both.
    virtual ZefResult EndGeoSet();
    virtual XIndexedGeoSet* GetGeoSet() const { return m_geoSet; }
    virtual XMultiIndexSet* GetMultiIndexSet() const { return m_multiIndexSet.Get(); }

    static ZefResult ConvertGeoSet(XAction* action, XContainer* set);
    static ZefResult ConvertPositions(XAction* action, XContainer* set);
    static ZefResult ConvertNormals(XAction* action, XContainer* set);
    static ZefResult ConvertColors(XAction* action, XContainer* set);
    static ZefResult ConvertTexCoords(XAction* action, XContainer* set);

private:
    ZefObjectBase* m_target = nullptr;
    uint32_t m_indexMode = 2;
    XIndexedGeoSet* m_geoSet = nullptr;
    ZefPtr<XMultiIndexSet> m_multiIndexSet;
};
