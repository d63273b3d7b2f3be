#pragma once
// The building-site theme ("Land.Theme" "BUILDING"): three building groups scattered over a
// coarse grid, each grown a round or two from a slightly tilted root on its own hill, and ten
// loose details on wobbled hills around them.
#include "code/brantle/land/generators/RandomLandGeneratorService.h"

class ConstructionRandomLandGeneratorService final : public RandomLandGeneratorService
{
    ZEF_DECLARE_CLASS(ConstructionRandomLandGeneratorService, RandomLandGeneratorService,
                      "{B29E6A18-2B74-4739-B510-65D28CEB42E1}")
public:
    bool LoadPieceSets() override;
    void Generate() override;
    void FinaliseLandscape() override;
    void ResetPlacements() override;
    void ReleasePieceSets() override;

    // Takes these sets instead of loading the theme's (tests), numbering their templates.
    void UsePieceSets(ZNTemplateSet* buildings, ZNTemplateSet* details);

    void LayOutBuildings();
    void PlaceDetails();

    const PlacementList& GetBuildings() const { return m_Buildings; }
    const PlacementList& GetDetails() const { return m_Details; }

private:
    ZefPtr<ZNTemplateSet> m_BuildingSet, m_DetailSet;
    PlacementList m_Buildings;
    PlacementList m_Details;
};
