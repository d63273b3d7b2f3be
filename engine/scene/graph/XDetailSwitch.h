#pragma once
// XDetailSwitch: a detail core that, in the dynamic mode, picks its child by the distance of
// Center in front of the eye: the first Range entry (ascending far limits, one per child) at
// or beyond the distance; beyond the last one nothing is shown.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/graph/XDetail.h"

class XDetailSwitch : public XDetail
{
    ZEF_DECLARE_CLASS(XDetailSwitch, XDetail, "{f5e7812f-0355-4bed-abbe-84644a893305}")
public:
    XVector3 m_Center = {0.0f, 0.0f, 0.0f};
    MFieldArray<float> m_Range;

    // Dynamic mode: Detail from the distance of Center under the model-view matrix; false when
    // the distance is beyond every range (nothing below the group is shown). Static mode: true.
    bool UpdateDetail(const XMatrix4& modelView);
};
