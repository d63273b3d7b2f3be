/*
 * Lays out a random city from four piece sets: palaces, then spokes, then slums grown over shared
 * connector lists, with hills raised at the pieces and up to 15 large details scattered about the
 * middle. LoadPieceSets or UsePieceSets must supply all four sets before Generate runs. The layout
 * follows from the sequence of random draws, so adding, dropping or reordering one changes the
 * city.
 */
#include "code/brantle/land/generators/ArabianRandomLandGeneratorService.h"

#include "code/brantle/land/HeightmapLogicEntity.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(ArabianRandomLandGeneratorService, RandomLandGeneratorService)

namespace {

constexpr float kCityTurn = 6.2831855f;

} // namespace

bool ArabianRandomLandGeneratorService::LoadPieceSets()
{
    m_TemplateCounter = 0;
    // The chain stops at the first set that fails to load, leaving the later ones untouched.
    return LoadStripPieceSet("ArabianSlums", &m_Slums) && LoadStripPieceSet("ArabianPalaces", &m_Palaces) &&
           LoadStripPieceSet("ArabianSpokes", &m_Spokes) && LoadStripPieceSet("ArabianLargeDetails", &m_LargeDetails);
}

void ArabianRandomLandGeneratorService::UsePieceSets(ZNTemplateSet* slums, ZNTemplateSet* palaces,
                                                     ZNTemplateSet* spokes, ZNTemplateSet* largeDetails)
{
    m_TemplateCounter = 0;
    m_StripTemplates = 0;
    ZefPtr<ZNTemplateSet>* slots[4] = {&m_Slums, &m_Palaces, &m_Spokes, &m_LargeDetails};
    ZNTemplateSet* sets[4] = {slums, palaces, spokes, largeDetails};
    for (int n = 0; n < 4; ++n) {
        *slots[n] = ZefPtr<ZNTemplateSet>(sets[n]);
        // Numbers run on across the sets in slot order and skip null templates: after 3 slums, the
        // first palace gets 3.
        if (sets[n] != nullptr)
            for (uint32_t i = 0; i < sets[n]->m_Templates.GetCount(); ++i)
                if (ZNTemplate* t = sets[n]->m_Templates[i])
                    t->m_Complexity = int16_t(m_TemplateCounter++);
    }
}

void ArabianRandomLandGeneratorService::ReleasePieceSets()
{
    SaveHeights();
    ReleasePreviewInstances(&m_Placements);
    for (ZefPtr<ZNTemplateSet>* slot : {&m_Slums, &m_Palaces, &m_Spokes, &m_LargeDetails})
        slot->Reset();
}

void ArabianRandomLandGeneratorService::ResetPlacements()
{
    m_Placements.clear();
    // m_Core is an index into m_Placements, so it is reset together with the list.
    m_Core = 0;
    RandomLandGeneratorService::ResetPlacements();
}

void ArabianRandomLandGeneratorService::Generate()
{
    // Done before the check, so a missing set leaves the placement list empty, not holding the
    // previous city.
    ResetPlacements();
    if (!m_Slums || !m_Palaces || !m_Spokes || !m_LargeDetails) {
        Fail("a city piece set is missing");
        return;
    }
    const float t = Fraction() * kCityTurn;
    float s = 0.0f, c = 1.0f;
    ZefDetSinCos(t, s, c);
    // A vector of length 0.5 in a random direction, shared by all hills of this city; a quarter
    // turn gives (0, 0.5).
    m_Wobble[0] = 0.5f * c;
    m_Wobble[1] = 0.5f * s;
    // The order matters: details take their height from the heightmap, so the city's hills come
    // first, and the previews come last because both steps append to m_Placements.
    LayOutCity();
    PlaceDetails();
    CreatePreviewInstances(&m_Placements);
}

void ArabianRandomLandGeneratorService::FinaliseLandscape()
{
    FinaliseFromFullSets({"ArabianSlums", "ArabianPalaces", "ArabianSpokes", "ArabianLargeDetails"}, {&m_Placements});
}

void ArabianRandomLandGeneratorService::LayOutCity()
{
    OpenConnectorLists lists;
    // Piece positions are in units before scaling, so the world height is divided by m_Scale.
    const XVector3 centre = {0.0f, 0.4f * kHeightRange / m_Scale, 0.0f};
    const float yaw = Fraction() * kCityTurn;
    GrowPieces(&m_Placements, &lists, m_Palaces.Get(), 1, centre, {0.0f, yaw, 0.0f}, "1");
    GrowPieces(&m_Placements, &lists, m_Spokes.Get(), 6, centre, {0.0f, yaw, 0.0f}, "1");
    // Placements below this index are palaces and spokes, which get the wide hills; the slums
    // follow.
    m_Core = m_Placements.size();
    GrowPieces(&m_Placements, &lists, m_Slums.Get(), 10, centre, {0.0f, yaw, 0.0f}, "1");
    for (size_t i = 0; i < m_Placements.size(); ++i) {
        // Drawn for core pieces as well, though 700 then replaces it, so each piece uses one draw
        // here. Slums get 300 to 500.
        float radius = 300.0f + 200.0f * Fraction();
        if (i < m_Core)
            radius = 700.0f;
        RaiseHill(m_Placements[i]->GetPosition(), radius, 0.0f, m_Wobble[0], m_Wobble[1], 0.5f, 1.0f);
    }
    RebuildHeightmapGraphics();
}

void ArabianRandomLandGeneratorService::PlaceDetails()
{
    std::vector<ZNTemplate*> list;
    for (uint32_t n = 0; n < m_LargeDetails->m_Templates.GetCount(); ++n)
        list.push_back(m_LargeDetails->m_Templates[n]);
    HeightmapLogicEntity* heightmap = Heightmap();
    // Fresh lists, so the city's open connectors play no part in placing details.
    OpenConnectorLists lists;
    uint32_t placed = 0;
    // The limit on tries ends the loop when few spots are suitable, so fewer than 15 details may
    // be placed.
    for (uint32_t tries = 0; tries < 300 && placed < 15 && !list.empty(); ++tries) {
        const float f1 = Fraction();
        const float f2 = Fraction();
        // Piece units again, about -50 to 50. At scale 2, x = 25 is world 50, and (50 + 1500) x
        // 100 / 3000 = 51.67 gives cell 51. The clamp holds points outside the world box to the
        // edge cells.
        const float x = (f2 - 0.5f) * 100.0f, z = (f1 - 0.5f) * 100.0f;
        // The terrain under the world point (cells of 30 units over the world box).
        const int32_t i = std::clamp(int32_t((m_Scale * x + 1500.0f) * 100.0f / 3000.0f), 0, 99);
        const int32_t j = std::clamp(int32_t((m_Scale * z + 1500.0f) * 100.0f / 3000.0f), 0, 99);
        const float h = heightmap != nullptr ? heightmap->GetHeight(uint32_t(i), uint32_t(j)) : 0.0f;
        const float y = (h * kHeightRange + kBaseHeight) / m_Scale;
        // Written as a negation so that a NaN height is skipped too; a skipped point still uses up
        // a try.
        if (!(y > 0.0f))
            continue;
        // Taking the first entry after a shuffle picks a template at random, and the same one may
        // come up again.
        Shuffle(&list);
        const float yaw = Fraction() * kCityTurn;
        const float radius = (Fraction() + 1.0f) * 200.0f;
        if (PlacePieceAt(&m_Placements, &lists, list[0], {x, y, z}, {0.0f, yaw, 0.0f}, m_Wobble[0], m_Wobble[1], radius,
                         0.5f, 1.0f))
            ++placed;
    }
    RebuildHeightmapGraphics();
}
