/*
 * Scatters a few building groups and then loose details, raising ground under them as it goes.
 * Generate needs both piece sets; it lays out the buildings first, then the details, and makes the
 * previews once both lists are filled. Each layout step draws its random values in a fixed
 * sequence, so reordering the draws changes the result.
 */
#include "code/brantle/land/generators/ConstructionRandomLandGeneratorService.h"

#include "engine/runtime/math/ZefDetMath.h"

ZEF_IMPLEMENT_CLASS(ConstructionRandomLandGeneratorService, RandomLandGeneratorService)

namespace {

constexpr float kSiteTurn = 6.2831855f;

} // namespace

bool ConstructionRandomLandGeneratorService::LoadPieceSets()
{
    m_TemplateCounter = 0;
    // Both building types end up in one set, so a group can mix them. The append needs the first
    // load to have filled m_BuildingSet, which the chain ensures.
    return LoadStripPieceSet("BuildingTypeA", &m_BuildingSet) &&
           AppendStripPieceSet("BuildingTypeB", m_BuildingSet.Get()) &&
           LoadStripPieceSet("ConstructionDetails", &m_DetailSet);
}

void ConstructionRandomLandGeneratorService::UsePieceSets(ZNTemplateSet* buildings, ZNTemplateSet* details)
{
    m_TemplateCounter = 0;
    m_StripTemplates = 0;
    m_BuildingSet = ZefPtr<ZNTemplateSet>(buildings);
    m_DetailSet = ZefPtr<ZNTemplateSet>(details);
    // Numbers run on from the buildings into the details, so no two templates share one across two
    // separate sets.
    for (ZNTemplateSet* set : {buildings, details})
        if (set != nullptr)
            for (uint32_t i = 0; i < set->m_Templates.GetCount(); ++i)
                if (ZNTemplate* t = set->m_Templates[i])
                    t->m_Complexity = int16_t(m_TemplateCounter++);
}

void ConstructionRandomLandGeneratorService::ReleasePieceSets()
{
    SaveHeights();
    ReleasePreviewInstances(&m_Buildings);
    ReleasePreviewInstances(&m_Details);
    m_BuildingSet.Reset();
    m_DetailSet.Reset();
}

void ConstructionRandomLandGeneratorService::ResetPlacements()
{
    m_Buildings.clear();
    m_Details.clear();
    RandomLandGeneratorService::ResetPlacements();
}

void ConstructionRandomLandGeneratorService::Generate()
{
    ResetPlacements();
    if (!m_BuildingSet || !m_DetailSet) {
        Fail("a building-site piece set is missing");
        return;
    }
    LayOutBuildings();
    PlaceDetails();
    CreatePreviewInstances(&m_Buildings);
    CreatePreviewInstances(&m_Details);
}

void ConstructionRandomLandGeneratorService::FinaliseLandscape()
{
    // Three names for two held sets, since the building set was merged from two.
    FinaliseFromFullSets({"BuildingTypeA", "BuildingTypeB", "ConstructionDetails"}, {&m_Buildings, &m_Details});
}

void ConstructionRandomLandGeneratorService::LayOutBuildings()
{
    std::vector<XVector3> points;
    for (int n = 0; n < 3; ++n) {
        const float column = float(Pick(7));
        const float row = float(Pick(7));
        const float f3 = Fraction();
        const float f4 = Fraction();
        const float f5 = Fraction();
        // The jitter is at most half the 15-unit spacing, so points in different squares stay
        // apart; column 2 with f5 at 0.4 gives 33. Two points may still draw the same square.
        points.push_back({f5 * 7.5f + column * 15.0f, HeightFractionHeight(f4 * 0.8f), f3 * 7.5f + row * 15.0f});
    }
    // Takes the whole list, so all points must be in it before the groups grow.
    CentreScatter(&points);
    OpenConnectorLists lists;
    for (const XVector3& point : points) {
        const XVector3 tilt = DrawTilt();
        const uint32_t rounds = (Random() & 1u) + 1u;
        GrowPieces(&m_Buildings, &lists, m_BuildingSet.Get(), rounds, point, tilt, "");
        // Named draws fix their order; inside the call, C++ would leave the order of the arguments
        // open.
        const float g1 = Fraction();
        const float g2 = Fraction();
        const float radius = 400.0f + 100.0f * Fraction();
        RaiseHill(point + XVector3{0.0f, 20.0f / m_Scale, 0.0f}, radius, 0.0f, g2, g1, 1.0f, 0.0f);
        // Without this the next group could join this one's open connectors.
        lists.Clear();
    }
    RebuildHeightmapGraphics();
}

void ConstructionRandomLandGeneratorService::PlaceDetails()
{
    std::vector<ZNTemplate*> list;
    for (uint32_t n = 0; n < m_DetailSet->m_Templates.GetCount(); ++n)
        list.push_back(m_DetailSet->m_Templates[n]);
    OpenConnectorLists lists;
    // Ten attempts, not ten successes: a piece that cannot be placed is not retried.
    for (int n = 0; n < 10 && !list.empty(); ++n) {
        lists.Clear();
        const float yaw = Fraction() * kSiteTurn;
        const float f2 = Fraction();
        const float f3 = Fraction();
        const float f4 = Fraction();
        // The 105 units equal the seven 15-unit squares of the building grid, here centred on 0.
        // Heights use fractions from 0.3 up.
        const XVector3 position = {(f4 - 0.5f) * 105.0f, HeightFractionHeight(f3 * 0.7f + 0.3f), (f2 - 0.5f) * 105.0f};
        Shuffle(&list);
        float s = 0.0f, c = 1.0f;
        // The angle picks a point on an ellipse: 0 gives offsets 0 and 0.2, a quarter turn 0.6 and
        // 0.
        ZefDetSinCos(Fraction() * kSiteTurn, s, c);
        const float radius = 300.0f + 200.0f * Fraction();
        (void)PlacePieceAt(&m_Details, &lists, list[0], position, {0.0f, yaw, 0.0f}, 0.6f * s, 0.2f * c, radius, 1.0f,
                           3.0f);
    }
    RebuildHeightmapGraphics();
}
