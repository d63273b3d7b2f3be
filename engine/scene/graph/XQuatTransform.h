#pragma once
// XQuatTransform: a matrix core with a quaternion beside it. Nothing here derives Matrix from
// Quat; traversals use Matrix as stored. The change flag records that Quat was set.
#include "engine/runtime/math/XQuat.h"
#include "engine/scene/graph/XMatrix.h"

class XQuatTransform : public XMatrix
{
    ZEF_DECLARE_CLASS(XQuatTransform, XMatrix, "{9ccaf022-4453-4b46-ba87-b5d6312941d8}")
public:
    const XQuat& GetQuat() const { return m_Quat; }
    void SetQuat(const XQuat& quat)
    {
        m_Quat = quat;
        m_QuatChanged = 1;
    }
    bool IsQuatChanged() const { return m_QuatChanged != 0; }
    void ClearQuatChanged() { m_QuatChanged = 0; }

private:
    XQuat m_Quat = {0.0f, 0.0f, 1.0f, 0.0f};
    uint8_t m_QuatChanged = 1;
};
