#pragma once
// XIndexArray: the root of the index containers an indexed geo-set draws through.
// IndexAPIHandle is the rendering interface's handle for the data: 0 when new, never stored.
#include "engine/scene/base/ZefSceneClass.h"

class XIndexArray : public XContainer
{
    ZEF_DECLARE_CLASS(XIndexArray, XContainer, "{4f350a17-ed9f-4048-a5a2-7d1b9dbc594a}")
public:
    uint32_t m_IndexAPIHandle = 0;
};
