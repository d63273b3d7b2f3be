#pragma once
// XMatrixEntry: a display-list entry giving the matrix for the entries after it, with the
// frustum planes its bounds intersect (filled by the cull-sort).
#include "engine/runtime/math/XMatrix4.h"
#include "engine/scene/base/ZefSceneClass.h"

class XMatrixEntry : public XContainer
{
    ZEF_DECLARE_CLASS(XMatrixEntry, XContainer, "{cde7dff9-2195-4355-ad0d-01cd046938b9}")
public:
    uint16_t m_FrustumIntersectionMask = 0;
    XMatrix4 m_Matrix = XMatrix4::Identity;
};
