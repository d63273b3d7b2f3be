#pragma once
// LandChunk: one render block of a land frame, 7 x 7 x 7 voxels from voxel (BaseX, BaseY, BaseZ)
// (multiples of 7; the last chunk along an axis may be smaller).
#include "engine/scene/graph/XInteriorNode.h"

class LandChunk : public XInteriorNode
{
    ZEF_DECLARE_CLASS(LandChunk, XInteriorNode, "{0D03335A-7347-478E-8855-CFEC9E4FBF39}")
public:
    uint8_t m_BaseX = 0, m_BaseY = 0, m_BaseZ = 0;
};
