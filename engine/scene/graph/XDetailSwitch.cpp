/*
 * Registers the switch and derives the detail value from viewing distance by searching its range
 * list.
 */
#include "engine/scene/graph/XDetailSwitch.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XDetailSwitch, XDetail, .Schema = true)

ZefResult XDetailSwitch::Schema(XContainerClass* cls)
{
    const XVector3 zero = {0.0f, 0.0f, 0.0f};
    if (XField* f = cls->Add(ZEF_FIELD(XDetailSwitch, m_Center, "Center", XVT_Coord3f)))
        f->SetDefault(&zero);
    cls->AddMField(ZEF_MFIELD(XDetailSwitch, m_Range, "Range", XVT_Float32));
    return cls->FinishSchema();
}

bool XDetailSwitch::UpdateDetail(const XMatrix4& modelView)
{
    if (m_DetailMode != kDetailModeDynamic)
        return true;
    XVector3 eye;
    eye.TransformPoint4(m_Center, modelView);
    // The camera looks down -z, so depth in front is -z; a centre behind the eye counts as
    // distance 0.
    float distance = -eye.z;
    if (!(distance > 0.0f))
        distance = 0.0f;
    const uint32_t count = m_Range.GetCount();
    // The first range not below the distance wins, so ranges should ascend. With 10 and 50,
    // distance 30 gives Detail 1; distance 60 returns false and leaves Detail alone.
    for (uint32_t i = 0; i < count; ++i) {
        if (m_Range[i] >= distance) {
            m_Detail = float(i);
            return true;
        }
    }
    return false;
}
