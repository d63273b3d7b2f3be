/*
 * Lays out an archipelago from four piece sets in three steps: island groups, single details, then
 * props grown on connectors the first two left. Placements are held by unique_ptr, so their
 * addresses survive the move into m_Placements and m_PropConnectors can point at them between
 * steps. The random draws form one sequence, so adding, dropping or reordering a draw changes what
 * is laid out after it. The sets must be in place before Generate, and FinaliseLandscape uses the
 * placements up.
 */
#include "code/brantle/land/generators/PrehistoricRandomLandGeneratorService.h"

#include "code/brantle/land/HeightmapLogicEntity.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(PrehistoricRandomLandGeneratorService, RandomLandGeneratorService)

namespace {

constexpr float kIslandTurn = 6.2831855f;

// Packs four characters with the first in the lowest byte, so "LUMP" gives 0x504D554C. The uint8_t
// casts keep a negative char from spreading its sign into the upper bytes.
constexpr uint32_t IslandKind(const char* code)
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

constexpr uint32_t kBranchEnd = IslandKind("BRND");
constexpr uint32_t kLump = IslandKind("LUMP");
constexpr uint32_t kProp = IslandKind("PROP");

XVector3 IslandPointThrough(const XVector3& p, const TemplatePlacement& owner)
{
    const XMatrix3 r = owner.GetRotation();
    return XVector3{p.x * r.m[0][0] + p.y * r.m[1][0] + p.z * r.m[2][0],
                    p.x * r.m[0][1] + p.y * r.m[1][1] + p.z * r.m[2][1],
                    p.x * r.m[0][2] + p.y * r.m[1][2] + p.z * r.m[2][2]} +
           owner.GetPosition();
}

} // namespace

bool PrehistoricRandomLandGeneratorService::LoadPieceSets()
{
    // The numbers run on through the four sets: with 10 island templates the first detail is
    // number 10. FinaliseLandscape must name the full sets in this same order.
    m_TemplateCounter = 0;
    return LoadStripPieceSet("PrehistoricIslands", &m_Islands) && LoadStripPieceSet("PrehistoricDetails", &m_Details) &&
           LoadStripPieceSet("PrehistoricProps", &m_Props) && LoadStripPieceSet("PrehistoricVolcano", &m_VolcanoSet);
}

void PrehistoricRandomLandGeneratorService::UsePieceSets(ZNTemplateSet* islands, ZNTemplateSet* details,
                                                         ZNTemplateSet* props, ZNTemplateSet* volcano)
{
    m_TemplateCounter = 0;
    // Zero tells FinaliseFromFullSets to load no full sets and to take the land from these
    // templates themselves.
    m_StripTemplates = 0;
    ZefPtr<ZNTemplateSet>* slots[4] = {&m_Islands, &m_Details, &m_Props, &m_VolcanoSet};
    ZNTemplateSet* sets[4] = {islands, details, props, volcano};
    for (int n = 0; n < 4; ++n) {
        *slots[n] = ZefPtr<ZNTemplateSet>(sets[n]);
        if (sets[n] != nullptr)
            for (uint32_t i = 0; i < sets[n]->m_Templates.GetCount(); ++i)
                if (ZNTemplate* t = sets[n]->m_Templates[i])
                    t->m_Complexity = int16_t(m_TemplateCounter++);
    }
}

void PrehistoricRandomLandGeneratorService::ReleasePieceSets()
{
    SaveHeights();
    ReleasePreviewInstances(&m_Placements);
    for (ZefPtr<ZNTemplateSet>* slot : {&m_Islands, &m_Details, &m_Props, &m_VolcanoSet})
        slot->Reset();
}

void PrehistoricRandomLandGeneratorService::ResetPlacements()
{
    m_PropConnectors.Clear();
    m_Placements.clear();
    m_HillPoints.clear();
    m_Volcano = false;
    RandomLandGeneratorService::ResetPlacements();
}

void PrehistoricRandomLandGeneratorService::Generate()
{
    ResetPlacements();
    if (!m_Islands || !m_Details || !m_Props || !m_VolcanoSet) {
        Fail("an island piece set is missing");
        return;
    }
    LayOutIslands();
    PlaceDetails();
    // Connectors left by the islands and details take the props, at most one a round. Only when
    // the list is empty is a root tried at the middle.
    GrowPieces(&m_Placements, &m_PropConnectors, m_Props.Get(), 25, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "");
    m_PropConnectors.Clear();
    CreatePreviewInstances(&m_Placements);
}

void PrehistoricRandomLandGeneratorService::FinaliseLandscape()
{
    FinaliseFromFullSets({"PrehistoricIslands", "PrehistoricDetails", "PrehistoricProps", "PrehistoricVolcano"},
                         {&m_Placements});
}

void PrehistoricRandomLandGeneratorService::DrawIslandPlace(XVector3* position, float* yaw)
{
    // One draw a statement fixes their order; they go to z, height, x and yaw in turn.
    const float f1 = Fraction();
    const float f2 = Fraction();
    const float f3 = Fraction();
    const float f4 = Fraction();
    *position = {(f3 - 0.5f) * 100.0f, HeightFractionHeight(f2 * 0.3f + 0.5f), (f1 - 0.5f) * 100.0f};
    *yaw = f4 * kIslandTurn;
}

void PrehistoricRandomLandGeneratorService::RaiseIslandHill(XVector3 point, bool volcanoHill)
{
    // The point is in world units already. The draws are made even without a heightmap. The
    // volcano's hill draws one number fewer because its radius is fixed at 500; the others get 300
    // to just under 500.
    const float g1 = Fraction();
    const float g2 = Fraction();
    const float radius = volcanoHill ? 500.0f : 300.0f + 200.0f * Fraction();
    const float wobble = Fraction();
    if (HeightmapLogicEntity* heightmap = Heightmap())
        heightmap->AddHill(point, radius, 0.0f, g2, g1, 1.0f, wobble);
}

void PrehistoricRandomLandGeneratorService::LayOutIslands()
{
    PlacementList local;
    OpenConnectorLists lists;
    uint32_t limit = 20;
    if (Fraction() >= 0.5f) {
        XVector3 position;
        float yaw = 0.0f;
        DrawIslandPlace(&position, &yaw);
        // With 0 rounds this places a root alone. The lists are not cleared afterwards, so if the
        // volcano has connectors the first island pass grows on those instead of planting a root
        // at its own drawn place.
        GrowPieces(&local, &lists, m_VolcanoSet.Get(), 0, position, {0.0f, yaw, 0.0f}, "1");
        limit = 15;
        m_Volcano = true;
    }
    // The limit is tested only between groups: with 19 pieces under a limit of 20, a group of a
    // root and 15 more still goes in, giving 35.
    for (uint32_t attempt = 0; attempt < 30 && m_Placements.size() < limit; ++attempt) {
        XVector3 position;
        float yaw = 0.0f;
        DrawIslandPlace(&position, &yaw);
        GrowPieces(&local, &lists, m_Islands.Get(), 15, position, {0.0f, yaw, 0.0f}, "1");
        // Done before the connectors are sorted out, so that no pruned piece leaves a hill point
        // or a prop connector.
        PruneUnattached(&local, &lists, kBranchEnd);
        for (size_t i = 0; i < lists.Connectors.size(); ++i) {
            const uint32_t flags = lists.Connectors[i]->m_Flags;
            if (flags == (kLump | kOpenConnector))
                m_HillPoints.push_back(IslandPointThrough(lists.Connectors[i]->m_Position, *lists.Owners[i]));
            else if (flags == (kProp | kOpenConnector)) {
                m_PropConnectors.Connectors.push_back(lists.Connectors[i]);
                m_PropConnectors.Owners.push_back(lists.Owners[i]);
            }
        }
        for (std::unique_ptr<TemplatePlacement>& placement : local)
            m_Placements.push_back(std::move(placement));
        local.clear();
        lists.Clear();
    }
    for (size_t i = 0; i < m_Placements.size(); ++i) {
        XVector3 c = m_Placements[i]->GetPosition() * m_Scale;
        // Written this way round so that a height that is no number is skipped too. A piece at 85
        // gets its hill at 70, one at 120 gets none.
        if (!(c.y < 100.0f))
            continue;
        c.y = std::min(std::max(c.y, 0.0f), 70.0f);
        RaiseIslandHill(c, i == 0 && m_Volcano);
    }
    for (const XVector3& p : m_HillPoints) {
        XVector3 c = p * m_Scale;
        c.y = std::min(std::max(c.y, 0.0f), 70.0f);
        RaiseIslandHill(c, false);
    }
    RebuildHeightmapGraphics();
}

void PrehistoricRandomLandGeneratorService::PlaceDetails()
{
    std::vector<ZNTemplate*> list;
    for (uint32_t n = 0; n < m_Details->m_Templates.GetCount(); ++n)
        list.push_back(m_Details->m_Templates[n]);
    uint32_t placed = 0;
    for (uint32_t tries = 0; tries < 300 && placed < 15 && !list.empty(); ++tries) {
        const float f1 = Fraction();
        const float f2 = Fraction();
        const float f3 = Fraction();
        const XVector3 position = {(f3 - 0.5f) * 100.0f, HeightFractionHeight(f2 * 0.3f + 0.5f), (f1 - 0.5f) * 100.0f};
        if (!(position.y > 0.0f))
            continue;
        Shuffle(&list);
        const float yaw = Fraction() * kIslandTurn;
        const float g1 = Fraction();
        const float g2 = Fraction();
        const float radius = (Fraction() + 1.0f) * 200.0f;
        if (PlacePieceAt(&m_Placements, &m_PropConnectors, list[0], position, {0.0f, yaw, 0.0f}, g2, g1, radius, 0.5f,
                         1.0f))
            ++placed;
    }
    RebuildHeightmapGraphics();
}
