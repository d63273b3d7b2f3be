#pragma once
// XCustomizeGeometryAction: converts the float vertex data of geo-sets into the packed forms
// of target platform 3: positions gain a fourth component, normals become signed bytes (x 64)
// and texture coordinates signed 16-bit values (x 4096), truncated toward zero and clamped to
// their range. Indexed geo-sets keep float positions and texture coordinates. With any other
// target platform nothing changes.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XVertexDataSet;

class XCustomizeGeometryAction : public XAction
{
    ZEF_DECLARE_CLASS(XCustomizeGeometryAction, XAction, "{b9edabbd-86d2-4eaa-847a-5050a485ec61}")
public:
    static constexpr uint32_t kPackedPlatform = 3;

    ~XCustomizeGeometryAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    virtual ZefResult SetTargetPlatform(uint32_t platform);
    virtual uint32_t GetTargetPlatform() const { return m_targetPlatform; }

    static ZefResult ConvertCoords(XAction* action, XContainer* set);
    static ZefResult ConvertNormals(XAction* action, XContainer* set);
    static ZefResult ConvertTexCoords(XAction* action, XContainer* set);
    static ZefResult ConvertGeoSet(XAction* action, XContainer* set);
    static ZefResult ConvertIndexedGeoSet(XAction* action, XContainer* set);
    static ZefResult ConvertMultiTexCoords(XAction* action, XContainer* set);
    static ZefResult VisitGeometry(XAction* action, XContainer* shape);

private:
    // Visits a vertex set and hands back its converted form (null: none).
    ZefPtr<XVertexDataSet> Converted(XContainer* set);

    ZefPtr<XVertexDataSet> m_result;
    ZefObjectBase* m_target = nullptr;
    uint32_t m_targetPlatform = 2;
};
