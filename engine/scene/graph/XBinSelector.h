#pragma once
// XBinSelector: a group that routes its subtree's shapes into the render bins OpaqueBin and
// TransparentBin (the outer pair comes back after the subtree). Actions other than the
// cull-sort treat it as a group.
#include "engine/scene/graph/XGroup.h"

class XBinSelector : public XGroup
{
    ZEF_DECLARE_CLASS(XBinSelector, XGroup, "{d6a2e9c4-c341-496c-80b7-be5dd0f3739b}")
public:
    uint8_t m_OpaqueBin = 1;
    uint8_t m_TransparentBin = 2;
};
