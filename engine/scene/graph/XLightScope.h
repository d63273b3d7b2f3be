#pragma once
// XLightScope: a core that brings the listed lights into the group's subtree, positioned
// under ViewMatrix.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XLight.h"

class XLightScope : public XCore
{
    ZEF_DECLARE_CLASS(XLightScope, XCore, "{e2c2ced7-c0a6-48b3-8e2f-596b71fc96e4}")
public:
    // Reads the stored fields, then refuses array elements of the wrong class.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldRefArray<XLight> m_Lights;
    XMatrix4 m_ViewMatrix = XMatrix4::Identity;
};
