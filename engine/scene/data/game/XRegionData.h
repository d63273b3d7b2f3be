/*
 * Keeps a region as one array of XVector3 points, with no other state of its own.
 */
#pragma once
// XRegionData: the outline of a region.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneClass.h"

class XRegionData : public XContainer
{
    ZEF_DECLARE_CLASS(XRegionData, XContainer, "{8c9a275b-3949-4054-bdc7-b0997e16073d}")
public:
    MFieldArray<XVector3> m_Vertices;
};
