#pragma once
// XLightGrid: a grid of XSize x YSize x ZSize values over the box Min to Max.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneClass.h"

class XLightGrid : public XContainer
{
    ZEF_DECLARE_CLASS(XLightGrid, XContainer, "{36af52af-a8f3-4bac-8a98-3d609ba925da}")
public:
    // Data holds a value for every cell; S_OK or E_FAIL with one log line.
    ZefResult CheckCounts() const;
    // The record, then CheckCounts: a refused grid has no cells.
    ZefResult Read(XObjectInputStream* stream) override;

    XVector3 m_Min = {0.0f, 0.0f, 0.0f};
    XVector3 m_Max = {0.0f, 0.0f, 0.0f};
    uint32_t m_XSize = 0;
    uint32_t m_YSize = 0;
    uint32_t m_ZSize = 0;
    MFieldArray<float> m_Data;
};
