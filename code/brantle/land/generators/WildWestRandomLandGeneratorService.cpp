/*
 * Lays out a town, scattered land and rocks from six piece sets, each step growing placements into
 * its own list and raising hills in the heightmap. The sets must be in place, through
 * LoadPieceSets or UsePieceSets, before Generate, which resets everything, runs the three steps
 * and then makes the preview models. The steps draw from the same random source, so their order
 * and the number of draws in each shape the result.
 */
#include "code/brantle/land/generators/WildWestRandomLandGeneratorService.h"

#include "engine/runtime/math/ZefDetMath.h"

ZEF_IMPLEMENT_CLASS(WildWestRandomLandGeneratorService, RandomLandGeneratorService)

namespace {

constexpr float kTownTurn = 6.2831855f;
// The sets in load order.
enum WildWestSet
{
    kBuildings,
    kStreets,
    kRocks,
    kLandLarge,
    kPropsLarge,
    kPropsSmall
};
// The order must match the WildWestSet values, because m_Sets is filled by position here and read
// by those values in the layout steps.
const char* const kWildWestSetNames[6] = {"WildWestBuildings", "WildWestStreets",    "WildWestRocks",
                                          "WildWestLandLarge", "WildWestPropsLarge", "WildWestPropsSmall"};

} // namespace

bool WildWestRandomLandGeneratorService::LoadPieceSets()
{
    m_TemplateCounter = 0;
    // The first set that fails ends the loading; the sets loaded before it stay in their slots.
    for (int n = 0; n < 6; ++n)
        if (!LoadStripPieceSet(kWildWestSetNames[n], &m_Sets[n]))
            return false;
    return true;
}

void WildWestRandomLandGeneratorService::UsePieceSets(ZNTemplateSet* buildings, ZNTemplateSet* streets,
                                                      ZNTemplateSet* rocks, ZNTemplateSet* landLarge,
                                                      ZNTemplateSet* propsLarge, ZNTemplateSet* propsSmall)
{
    m_TemplateCounter = 0;
    m_StripTemplates = 0;
    ZNTemplateSet* sets[6] = {buildings, streets, rocks, landLarge, propsLarge, propsSmall};
    for (int n = 0; n < 6; ++n) {
        m_Sets[n] = ZefPtr<ZNTemplateSet>(sets[n]);
        // Numbers run on across the sets: with three buildings and two streets, the buildings get
        // 0 to 2 and the streets 3 and 4. A null template uses up no number, and a null set leaves
        // its slot empty, which Generate refuses.
        if (sets[n] != nullptr)
            for (uint32_t i = 0; i < sets[n]->m_Templates.GetCount(); ++i)
                if (ZNTemplate* t = sets[n]->m_Templates[i])
                    t->m_Complexity = int16_t(m_TemplateCounter++);
    }
}

void WildWestRandomLandGeneratorService::ReleasePieceSets()
{
    SaveHeights();
    // Only the preview models are released here; the placements stay in their lists until
    // ResetPlacements.
    for (PlacementList* list : {&m_Town, &m_Rocks, &m_Land})
        ReleasePreviewInstances(list);
    for (ZefPtr<ZNTemplateSet>& slot : m_Sets)
        slot.Reset();
}

void WildWestRandomLandGeneratorService::ResetPlacements()
{
    m_Town.clear();
    m_Rocks.clear();
    m_Land.clear();
    m_StreetCount = 0;
    RandomLandGeneratorService::ResetPlacements();
}

void WildWestRandomLandGeneratorService::Generate()
{
    ResetPlacements();
    // The check comes before any layout, so a missing set leaves the lists empty instead of half a
    // town.
    for (const ZefPtr<ZNTemplateSet>& set : m_Sets)
        if (!set) {
            Fail("a town piece set is missing");
            return;
        }
    LayOutTown();
    LayOutLand();
    LayOutRocks();
    for (PlacementList* list : {&m_Town, &m_Rocks, &m_Land})
        CreatePreviewInstances(list);
}

void WildWestRandomLandGeneratorService::FinaliseLandscape()
{
    FinaliseFromFullSets({kWildWestSetNames[0], kWildWestSetNames[1], kWildWestSetNames[2], kWildWestSetNames[3],
                          kWildWestSetNames[4], kWildWestSetNames[5]},
                         {&m_Town, &m_Rocks, &m_Land});
}

void WildWestRandomLandGeneratorService::LayOutTown()
{
    OpenConnectorLists lists;
    const float f1 = Fraction();
    const float f2 = Fraction();
    const float f3 = Fraction();
    // Fractions of 0.5 put the centre at x = z = 0 with a height fraction of 0.5 * 0.3 + 0.5 =
    // 0.65.
    const XVector3 centre = {(f3 - 0.5f) * 10.0f, HeightFractionHeight(f2 * 0.3f + 0.5f), (f1 - 0.5f) * 10.0f};
    const float yaw = Fraction() * kTownTurn;
    GrowPieces(&m_Town, &lists, m_Sets[kStreets].Get(), 8, centre, {0.0f, yaw, 0.0f}, "");
    // Buildings are appended to the same list, so the count is taken between the two calls:
    // indices below it are streets.
    m_StreetCount = uint32_t(m_Town.size());
    // The connector lists carry over from the streets, which lets the buildings grow from what the
    // streets left open.
    GrowPieces(&m_Town, &lists, m_Sets[kBuildings].Get(), 12, centre, {0.0f, yaw, 0.0f}, "1");
    for (size_t i = 0; i < m_Town.size(); ++i) {
        const XVector3 point = m_Town[i]->GetPosition() + XVector3{0.0f, 10.0f / m_Scale, 0.0f};
        // All three numbers are drawn for streets too, though they use just the radius, so each
        // piece takes the same number of draws.
        const float g1 = Fraction();
        const float g2 = Fraction();
        const float radius = 300.0f + 200.0f * Fraction();
        if (i < m_StreetCount)
            RaiseHill(point, radius, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        else
            RaiseHill(point, radius, 0.0f, g2, g1, 1.0f, 1.0f);
    }
    RebuildHeightmapGraphics();
}

void WildWestRandomLandGeneratorService::LayOutLand()
{
    OpenConnectorLists local, accumulated;
    for (int n = 0; n < 7; ++n) {
        const size_t before = m_Land.size();
        XVector3 position = {0.0f, 0.0f, 0.0f};
        // A position where nothing could be placed is drawn again, up to five times; the loop
        // stops as soon as the list has grown, so position is then that of the placed piece.
        for (int attempt = 0; attempt < 5 && m_Land.size() == before; ++attempt) {
            const float column = float(Pick(7));
            const float row = float(Pick(7));
            const float f3 = Fraction();
            const float f4 = Fraction();
            const float f5 = Fraction();
            // Cells are 16 units wide and the offset covers half of one: column 3 with f5 = 0.5
            // gives 4 + 48 - 56 = -4.
            position = {f5 * 8.0f + column * 16.0f - 56.0f, HeightFractionHeight(f4 * 0.6f + 0.4f),
                        f3 * 8.0f + row * 16.0f - 56.0f};
            const XVector3 tilt = DrawTilt();
            GrowPieces(&m_Land, &local, m_Sets[kLandLarge].Get(), 0, position, tilt, "");
        }
        float s = 0.0f, c = 1.0f;
        // One angle supplies both values, so the pair passed to RaiseHill has a constant length of
        // 0.2 and a random direction. The angle is drawn even when no piece was placed; the radius
        // is not.
        ZefDetSinCos(Fraction() * kTownTurn, s, c);
        if (m_Land.size() != before)
            RaiseHill(position + XVector3{0.0f, 10.0f / m_Scale, 0.0f}, 400.0f + 200.0f * Fraction(), 0.0f, 0.2f * s,
                      0.2f * c, 2.0f, 2.0f);
        // The open connectors are gathered aside and local is emptied, so the next large piece
        // starts afresh while the small props can later grow on all of them.
        accumulated.Connectors.insert(accumulated.Connectors.end(), local.Connectors.begin(), local.Connectors.end());
        accumulated.Owners.insert(accumulated.Owners.end(), local.Owners.begin(), local.Owners.end());
        local.Clear();
    }
    if (!accumulated.Connectors.empty())
        GrowPieces(&m_Land, &accumulated, m_Sets[kPropsSmall].Get(), 15, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "");
    RebuildHeightmapGraphics();
}

void WildWestRandomLandGeneratorService::LayOutRocks()
{
    std::vector<XVector3> points;
    for (int n = 0; n < 8; ++n) {
        const float column = float(Pick(7));
        const float row = float(Pick(7));
        const float f3 = Fraction();
        const float f4 = Fraction();
        const float f5 = Fraction();
        points.push_back({f5 * 8.0f + column * 16.0f, HeightFractionHeight(f4 * 0.6f), f3 * 8.0f + row * 16.0f});
    }
    // All points are drawn before any rock is placed, because CentreScatter works on the whole
    // list; hence no fixed offset is subtracted above, unlike in LayOutLand.
    CentreScatter(&points);
    OpenConnectorLists lists;
    for (const XVector3& point : points) {
        const XVector3 tilt = DrawTilt();
        // A pick of 2 gives 7 rounds.
        const uint32_t rounds = Pick(5) + 5;
        const size_t before = m_Rocks.size();
        GrowPieces(&m_Rocks, &lists, m_Sets[kRocks].Get(), rounds, point, tilt, "");
        // A point where no rock was placed gets no hill and no new try, and draws no radius.
        if (m_Rocks.size() != before)
            RaiseHill(point + XVector3{0.0f, 30.0f / m_Scale, 0.0f}, 200.0f + 100.0f * Fraction(), 0.0f, 0.0f, 0.0f,
                      2.0f, 0.0f);
        // Connectors left by one group must not be carried to the next point.
        lists.Clear();
    }
    RebuildHeightmapGraphics();
}
