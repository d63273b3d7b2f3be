#pragma once
// XCoord3fSet: float positions, the vertex array the OpenGL draw action uses.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/vertex/XCoordSet.h"

class XCoord3fSet : public XCoordSet
{
    ZEF_DECLARE_CLASS(XCoord3fSet, XCoordSet, "{896d8d3e-e9de-42b1-acd0-33b0249b2838}")
public:
    MFieldArray<XVector3> m_Coord;
};
