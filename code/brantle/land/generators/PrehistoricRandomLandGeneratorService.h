#pragma once
// The island theme ("Land.Theme" "PREHISTORIC"): an archipelago of island groups grown from
// connectors, now and then around a volcano, with hills raised under the pieces and at their open
// "LUMP" points, details on the high ground and props grown at open "PROP" points. Island pieces
// left with an open "BRND" end and nothing on it are pruned before the hills go up.
#include "code/brantle/land/generators/RandomLandGeneratorService.h"

class PrehistoricRandomLandGeneratorService final : public RandomLandGeneratorService
{
    ZEF_DECLARE_CLASS(PrehistoricRandomLandGeneratorService, RandomLandGeneratorService,
                      "{3E66A3F6-E8DA-4CCA-9D53-E18FB24B070F}")
public:
    bool LoadPieceSets() override;
    void Generate() override;
    void FinaliseLandscape() override;
    void ResetPlacements() override;
    void ReleasePieceSets() override;

    // Takes these sets instead of loading the theme's (tests), numbering their templates.
    void UsePieceSets(ZNTemplateSet* islands, ZNTemplateSet* details, ZNTemplateSet* props, ZNTemplateSet* volcano);

    // The steps of Generate, in order (public for the tests).
    void LayOutIslands();
    void PlaceDetails();

    const PlacementList& GetPlacements() const { return m_Placements; }
    const std::vector<XVector3>& GetHillPoints() const { return m_HillPoints; }
    bool HasVolcano() const { return m_Volcano; }

private:
    // A random point of the archipelago: x and z within 50 of the middle, at a height between
    // half and 0.8 of the height range; and a yaw.
    void DrawIslandPlace(XVector3* position, float* yaw);
    // A hill of the island rules: wobble pair and weight drawn, jitter weight 1.
    void RaiseIslandHill(XVector3 point, bool volcanoHill);

    ZefPtr<ZNTemplateSet> m_Islands, m_Details, m_Props, m_VolcanoSet;
    PlacementList m_Placements;
    OpenConnectorLists m_PropConnectors;
    std::vector<XVector3> m_HillPoints;
    bool m_Volcano = false;
};
