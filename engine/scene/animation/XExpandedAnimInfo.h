#pragma once
// XExpandedAnimInfo: animation flags of a mesh resource, attached as a run-time field.
#include "engine/scene/base/ZefSceneClass.h"

#include <cstdint>

class XExpandedAnimInfo : public XContainer
{
    ZEF_DECLARE_CLASS(XExpandedAnimInfo, XContainer, "{2d480be2-e5e7-4b69-b028-607f5a52c870}")
public:
    uint32_t m_Flags = 0;
};
