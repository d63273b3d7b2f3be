#pragma once
// XShader: the base of what a shape is drawn with. Bits 1-2 of Flags hold the transparency
// class (0 opaque, 1 blended, 2 cut-out) that the transparency actions write.
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

class XShader : public XContainer
{
    ZEF_DECLARE_CLASS(XShader, XContainer, "{58a4c3a0-8c4d-4e94-ae28-975cc0d246e0}")
public:
    // The shader operation after the container's: nothing in any shader class.
    virtual void Reserved() {}

    uint32_t m_Flags = 0;
    XString m_Name;
};
