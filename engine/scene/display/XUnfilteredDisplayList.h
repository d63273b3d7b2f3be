#pragma once
// XUnfilteredDisplayList: the cull-sort's output in stream form, as 32-bit tokens.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneClass.h"

class XUnfilteredDisplayList : public XContainer
{
    ZEF_DECLARE_CLASS(XUnfilteredDisplayList, XContainer, "{1aae6d7e-3c5d-48ca-90a6-843cbe376957}")
public:
    MFieldArray<uint32_t> m_DisplayListStream;
};
