#pragma once
// XDetail: level of detail. Child floor(Detail), clamped to the children there are, is
// visited. In the dynamic mode an XDetailSwitch computes Detail from the viewing distance.
#include "engine/scene/graph/XCore.h"

enum DetailMode : uint32_t
{
    kDetailModeDynamic = 0,
    kDetailModeStatic = 1,
};

class XDetail : public XCore
{
    ZEF_DECLARE_CLASS(XDetail, XCore, "{1fccba77-c894-4fac-a5a3-a3f99d2e91c9}")
public:
    float m_Detail = 0.0f;
    uint32_t m_DetailMode = kDetailModeDynamic;

    // The child Detail selects among count children; false when there are none. A Detail that
    // is not a number selects child 0.
    static bool SelectChild(float detail, uint32_t count, uint32_t* index);

    static const XEnumInfo kDetailModeEnum;
};
