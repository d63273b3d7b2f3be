#pragma once
// XIndexedGeoSet: a geo-set whose primitives select their vertices through IndexSet. The
// indices are taken in order from the start of the index array; entries beyond are ignored.
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/vertex/XIndexArray.h"

class XIndexedGeoSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XIndexedGeoSet, XGeoSet, "{7dd1bb1b-5a50-4266-bfd6-9c66cb7eea47}")
public:
    ~XIndexedGeoSet() override;

    ZefResult CheckCounts() const override;

    XIndexArray* m_IndexSet = nullptr;

    void SetIndexSet(XIndexArray* object) { ZefReplaceRef(m_IndexSet, object); }
};
