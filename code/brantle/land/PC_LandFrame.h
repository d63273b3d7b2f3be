#pragma once
// PC_LandFrame: the game's live land frame: the lighting indexes and tinted lighting of the mesh
// builder, the sibling batch it is drawn with (Siblings, frame indexes, itself included), its
// most significant material (0xFFFF when nothing is solid; plain counters 0-63, second-texture
// counters 128 + material) and its count of solid voxels at load.
#include "code/brantle/land/LandFrame.h"
#include "engine/scene/data/vertex/XColorSet.h"

class PC_LandFrame : public LandFrame
{
    ZEF_DECLARE_CLASS(PC_LandFrame, LandFrame, "{1F96706F-BB22-4FFB-A7D4-528CD6AE874B}")
public:
    ~PC_LandFrame() override;

    MFieldArray<uint8_t> m_FloorRoofLightIndex;
    MFieldArray<uint8_t> m_WallLightIndex;
    XColorSet* m_TintedLighting = nullptr;
    MFieldArray<uint16_t> m_Siblings;
    uint16_t m_MostSignificantMaterial = 0;
    uint16_t m_SolidVoxelCount = 0;

    void SetTintedLighting(XColorSet* set) { ZefReplaceRef(m_TintedLighting, set); }
};
