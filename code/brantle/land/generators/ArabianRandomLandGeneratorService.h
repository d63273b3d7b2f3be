#pragma once
// The city theme ("Land.Theme" "ARABIAN"): one city grown outward from a palace, first along its
// spokes, then with slums on whatever is open; the palace and its spokes stand on wide hills, the
// slums on smaller ones, all wobbled alike; large details sit on the high ground around.
#include "code/brantle/land/generators/RandomLandGeneratorService.h"

class ArabianRandomLandGeneratorService final : public RandomLandGeneratorService
{
    ZEF_DECLARE_CLASS(ArabianRandomLandGeneratorService, RandomLandGeneratorService,
                      "{EE4807AB-F8B3-40C8-8B8E-80A8E896195D}")
public:
    bool LoadPieceSets() override;
    void Generate() override;
    void FinaliseLandscape() override;
    void ResetPlacements() override;
    void ReleasePieceSets() override;

    // Takes these sets instead of loading the theme's (tests), numbering their templates.
    void UsePieceSets(ZNTemplateSet* slums, ZNTemplateSet* palaces, ZNTemplateSet* spokes, ZNTemplateSet* largeDetails);

    // The steps of Generate, in order (public for the tests).
    void LayOutCity();
    void PlaceDetails();

    const PlacementList& GetPlacements() const { return m_Placements; }
    // The palace and its spokes: the first placements.
    size_t GetCoreCount() const { return m_Core; }

private:
    ZefPtr<ZNTemplateSet> m_Slums, m_Palaces, m_Spokes, m_LargeDetails;
    PlacementList m_Placements;
    float m_Wobble[2] = {0.0f, 0.0f};
    size_t m_Core = 0;
};
