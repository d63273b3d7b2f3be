#pragma once
// The town theme ("Land.Theme" "WILDWEST"): a town of streets (on smooth hills of the second
// surface) lined with buildings, seven large tilted pieces of land scattered over a coarse grid
// with small props grown on them, and groups of rocks. The large props are loaded and finalised
// with the others but no step places them.
#include "code/brantle/land/generators/RandomLandGeneratorService.h"

class WildWestRandomLandGeneratorService final : public RandomLandGeneratorService
{
    ZEF_DECLARE_CLASS(WildWestRandomLandGeneratorService, RandomLandGeneratorService,
                      "{057A8B69-C463-4302-BD33-3BD34544BF6E}")
public:
    bool LoadPieceSets() override;
    void Generate() override;
    void FinaliseLandscape() override;
    void ResetPlacements() override;
    void ReleasePieceSets() override;

    // Takes these sets instead of loading the theme's (tests), numbering their templates.
    void UsePieceSets(ZNTemplateSet* buildings, ZNTemplateSet* streets, ZNTemplateSet* rocks, ZNTemplateSet* landLarge,
                      ZNTemplateSet* propsLarge, ZNTemplateSet* propsSmall);

    void LayOutTown();
    void LayOutLand();
    void LayOutRocks();

    const PlacementList& GetTown() const { return m_Town; }
    const PlacementList& GetRocks() const { return m_Rocks; }
    const PlacementList& GetLand() const { return m_Land; }
    uint32_t GetStreetCount() const { return m_StreetCount; }

private:
    ZefPtr<ZNTemplateSet> m_Sets[6];
    PlacementList m_Town;
    PlacementList m_Rocks;
    PlacementList m_Land;
    uint32_t m_StreetCount = 0;
};
