#pragma once
// XNgcSkinCoordSet: skinning positions of another platform, stored as plain floats.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/vertex/XCoordSet.h"

class XNgcSkinCoordSet : public XCoordSet
{
    ZEF_DECLARE_CLASS(XNgcSkinCoordSet, XCoordSet, "{f0983cf9-8559-4579-8aeb-aba3065e9fa6}")
public:
    MFieldArray<float> m_Coord;
};
