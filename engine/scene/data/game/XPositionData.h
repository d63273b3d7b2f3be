/*
 * Holds positions as five separate arrays, so position i is spread over index i of each; adding or
 * removing a position means changing all five.
 */
#pragma once
// XPositionData: named positions, one entry per position in each array.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

class XPositionData : public XContainer
{
    ZEF_DECLARE_CLASS(XPositionData, XContainer, "{de034903-c8c5-451a-93a6-1353b47b69f9}")
public:
    MFieldArray<XString> m_Name;
    MFieldArray<uint32_t> m_Type;
    MFieldArray<XVector3> m_Pos;
    MFieldArray<XVector3> m_Dir;
    MFieldArray<uint32_t> m_MineType;
};
