#pragma once
// XGeoSet: primitives built from vertex data sets. Bits 1-2 of Flags hold the transparency
// class the transparency actions write. What PrimitiveCount counts depends on the class (points,
// lines, triangles, strips, fans); vertices are taken in order from the start of the sets.
//
// A set read from a file is checked once the whole file is in: the vertices and indices its
// primitives use must exist in its sets, or the set is refused (reported, and emptied so that
// no renderer reads past its arrays).
#include "engine/scene/data/geometry/XGeometry.h"
#include "engine/scene/data/vertex/XColorSet.h"
#include "engine/scene/data/vertex/XCoordSet.h"
#include "engine/scene/data/vertex/XNormalSet.h"
#include "engine/scene/data/vertex/XTexCoordSet.h"
#include "engine/scene/data/vertex/XWeightSet.h"

class XGeoSet : public XGeometry
{
    ZEF_DECLARE_CLASS(XGeoSet, XGeometry, "{f1337197-f57e-4acb-9770-63794a52deae}")
public:
    ~XGeoSet() override;

    uint32_t GetTransparency() const override { return (m_Flags >> 1) & 3; }

    // Checks that the primitives stay inside the vertex sets (and the index array of an
    // indexed set); S_OK or E_FAIL with one log line.
    virtual ZefResult CheckCounts() const;
    // The container record, then a fix-up that runs CheckLoaded once every object is read.
    ZefResult Read(XObjectInputStream* stream) override;
    // CheckCounts on a set just read; a refused set is emptied (PrimitiveCount 0).
    ZefResult CheckLoaded();

    // Number of vertices (or indices) the primitives use, from PrimitiveCount and the length
    // arrays; false when a length array is too short for PrimitiveCount.
    virtual bool GetUsedCount(uint64_t* count) const;

    uint32_t m_Flags = 0;
    uint32_t m_PrimitiveCount = 0;
    XCoordSet* m_CoordSet = nullptr;
    XNormalSet* m_NormalSet = nullptr;
    XColorSet* m_ColorSet = nullptr;
    XTexCoordSet* m_TexCoordSet = nullptr;
    XWeightSet* m_WeightSet = nullptr;

    void SetCoordSet(XCoordSet* object) { ZefReplaceRef(m_CoordSet, object); }
    void SetNormalSet(XNormalSet* object) { ZefReplaceRef(m_NormalSet, object); }
    void SetColorSet(XColorSet* object) { ZefReplaceRef(m_ColorSet, object); }
    void SetTexCoordSet(XTexCoordSet* object) { ZefReplaceRef(m_TexCoordSet, object); }
    void SetWeightSet(XWeightSet* object) { ZefReplaceRef(m_WeightSet, object); }
};
