#pragma once
// XDeindexAction: turns the indexed geometry sets of a graph's shapes into plain ones whose
// vertex arrays are expanded through the index set (vertex i of the new set is vertex Index[i]
// of the old one). Strip, fan and line-strip lengths, Flags and PrimitiveCount carry over.
//
// A set is left indexed (one log line) when it has no plain form here (quads), when its indices
// are not an XIndexSet, or when one of its vertex sets is of a kind the action cannot expand;
// an index beyond its vertex array is refused (E_INVALIDARG), the shape keeping its set.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XGeoSet;
class XIndexSet;
class XMultiTexCoordSet;

class XDeindexAction : public XAction
{
    ZEF_DECLARE_CLASS(XDeindexAction, XAction, "{8E78838E-B4E2-4C9B-93A8-473161276CE6}")
public:
    ~XDeindexAction() override;

    ZefResult PreApply(XContainer* container) override;
    ZefResult PostApply(XContainer* container) override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }

    static ZefResult VisitShape(XAction* action, XContainer* shape);
    static ZefResult VisitPlainGeoSet(XAction* action, XContainer* set);
    static ZefResult VisitIndexedGeoSet(XAction* action, XContainer* set);
    static ZefResult VisitIndexSet(XAction* action, XContainer* set);
    static ZefResult ExpandCoord3s(XAction* action, XContainer* set);
    static ZefResult ExpandCoord3f(XAction* action, XContainer* set);
    static ZefResult ExpandCoord4f(XAction* action, XContainer* set);
    static ZefResult ExpandTexCoord4s(XAction* action, XContainer* set);
    static ZefResult ExpandNormal3f(XAction* action, XContainer* set);
    static ZefResult CopyConstColor(XAction* action, XContainer* set);
    static ZefResult ExpandColor4f(XAction* action, XContainer* set);
    static ZefResult ExpandColor4ub(XAction* action, XContainer* set);
    static ZefResult ExpandTexCoord2f(XAction* action, XContainer* set);
    static ZefResult VisitMultiTexCoords(XAction* action, XContainer* set);
    static ZefResult ExpandWeights(XAction* action, XContainer* set);
    static ZefResult ExpandPaletteWeights(XAction* action, XContainer* set);

    // The expanded copy of a vertex set goes into the new geometry (or the current multi-set).
    enum class Slot
    {
        Coord,
        Normal,
        Color,
        TexCoord,
        Weight,
    };
    ZefResult Store(XContainer* expanded, Slot slot);
    // The indices being expanded through (null outside an indexed set), and their count.
    const uint16_t* GetIndices(uint32_t* count) const;
    bool IsExpanding() const { return m_NewGeometry != nullptr; }

private:
    void ReleaseWorkingReferences();

    ZefPtr<ZefObjectBase> m_UserObject;
    ZefPtr<XGeoSet> m_NewGeometry;
    ZefPtr<XMultiTexCoordSet> m_CurrentMulti;
    XIndexSet* m_IndexSet = nullptr; // lent by the set being expanded
};
