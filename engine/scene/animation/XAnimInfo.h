#pragma once
// XAnimInfo: what the animation of a mesh touches besides transforms; the graphical resources
// attach it to a mesh resource as a run-time field.
#include "engine/scene/base/ZefSceneClass.h"

class XAnimInfo : public XContainer
{
    ZEF_DECLARE_CLASS(XAnimInfo, XContainer, "{14624473-d780-41e2-a511-ffb1086d7520}")
public:
    bool m_HasAnimatedAlpha = false;
    bool m_HasAnimatedColor = false;
};
