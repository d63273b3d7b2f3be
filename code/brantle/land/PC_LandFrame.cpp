/*
 * Registers the live frame's fields with the class system and drops its tinted lighting on
 * destruction. The fields go through the engine's field macros, without the transient helpers that
 * PC_LandChunk uses.
 */
#include "code/brantle/land/PC_LandFrame.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kColorSetClass = {"XColorSet", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_CLASS(PC_LandFrame, LandFrame, .Schema = true)

PC_LandFrame::~PC_LandFrame()
{
    // SetTintedLighting stores the set through the same call, so this releases whichever set was
    // given last.
    ZefReplaceRef(m_TintedLighting, nullptr);
}

ZefResult PC_LandFrame::Schema(XContainerClass* cls)
{
    cls->AddMField(ZEF_MFIELD(PC_LandFrame, m_FloorRoofLightIndex, "FloorRoofLightIndex", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(PC_LandFrame, m_WallLightIndex, "WallLightIndex", XVT_Uint8));
    cls->Add(
        ZEF_FIELD_EX(PC_LandFrame, m_TintedLighting, "TintedLighting", XVT_Container, 0, &kColorSetClass, nullptr));
    cls->AddMField(ZEF_MFIELD(PC_LandFrame, m_Siblings, "Siblings", XVT_Uint16));
    // The starting 0 is not the mark for a frame with nothing solid, which is 0xFFFF.
    cls->Add(ZEF_FIELD(PC_LandFrame, m_MostSignificantMaterial, "MostSignificantMaterial", XVT_Uint16), 0);
    cls->Add(ZEF_FIELD(PC_LandFrame, m_SolidVoxelCount, "SolidVoxelCount", XVT_Uint16), 0);
    return cls->FinishSchema();
}
