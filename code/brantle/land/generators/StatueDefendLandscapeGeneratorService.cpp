/*
 * Assembles a whole landscape in one pass: it reads the theme and the match set-up, draws a hub
 * set, loads it with the islands, grows both into one placement list, raises a hill for each piece
 * and stores the pieces as land frames. CountAlliedGroups has to run first, because its count goes
 * into the hub set's name and its flags choose which islands grow. The random numbers are drawn in
 * a fixed order, so moving, adding or dropping a draw changes what the later ones decide.
 */
#include "code/brantle/land/generators/StatueDefendLandscapeGeneratorService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(StatueDefendLandscapeGeneratorService, RandomLandGeneratorService)

namespace {

constexpr float kStatueTurn = 6.2831855f;
const char* const kStatueSizes[3] = {"Large", "Medium", "Small"};

} // namespace

void StatueDefendLandscapeGeneratorService::ResetPlacements()
{
    m_Placements.clear();
    RandomLandGeneratorService::ResetPlacements();
}

uint32_t StatueDefendLandscapeGeneratorService::CountAlliedGroups(const GameInitData& init)
{
    // The flags outlive a call, so they are cleared first or a group of the previous match would
    // still get an island.
    for (uint8_t& flag : m_Groups)
        flag = 0;
    uint32_t groups = 0;
    const uint32_t teams = init.m_NumberOfTeams;
    auto take = [this, &groups](uint32_t group) {
        // The remainder keeps the index inside the four flags. With four teams in groups 0, 1, 0,
        // 1 (team 4 first) the count goes 1, 2, 2, 2.
        group %= 4u;
        if (m_Groups[group] == 0)
            ++groups;
        m_Groups[group] = 1;
    };
    if (teams == 4) {
        m_Groups[init.m_T4_AlliedGroup % 4u] = 1;
        groups = 1;
    }
    if (teams >= 3)
        take(init.m_T3_AlliedGroup);
    take(init.m_T2_AlliedGroup);
    take(init.m_T1_AlliedGroup);
    return groups;
}

std::string StatueDefendLandscapeGeneratorService::HubSetName(const std::string& theme, uint32_t size, uint32_t groups,
                                                              bool noRope)
{
    // Size 4 and three groups for theme "X" give 4 % 3 = 1 and so "XStatueMediumHubs3p"; a single
    // group adds no number.
    std::string name = theme + "Statue" + kStatueSizes[size % 3u] + "Hubs";
    if (groups >= 2 && groups <= 4)
        name += std::to_string(groups) + "p";
    if (noRope)
        name += "NROPE";
    return name;
}

void StatueDefendLandscapeGeneratorService::FinaliseLandscape()
{
    const char* themeText = "";
    (void)ZNGetDataString("Land.Theme", &themeText); // none: no theme, and so no sets
    const std::string theme = themeText;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GameInitData::sClass)) {
        Fail("the match set-up \"GM.GameInitData\" is missing");
        return;
    }
    const uint32_t groups = CountAlliedGroups(*static_cast<const GameInitData*>(record));
    const uint32_t r = Random();
    if (ZNNetworkLog* log = ZNGetNetworkLog()) {
        log->LogInt("StatueDefendLandscapeGeneratorService", 138,
                    "StatueDefendLandscapeGeneratorService::FinaliseLandscape size", int32_t(r % 3u), true);
        log->LogUnsigned("StatueDefendLandscapeGeneratorService", 139, "Random land random=", r, true);
    }
    // The second number is drawn just for themes starting with 'B', so for other themes the yaw
    // below takes the very next draw.
    const bool noRope = !theme.empty() && theme[0] == 'B' && (Random() & 0x80u) != 0;
    m_HubName = HubSetName(theme, r % 3u, groups, noRope);
    ZefPtr<ZNTemplateSet> hubs, islands;
    m_TemplateCounter = 0;
    // A theme starting with 'W' has a second hub set, its name ending in "b", which is appended to
    // the first before anything grows.
    if (!LoadPieceSet(m_HubName.c_str(), &hubs) ||
        (!theme.empty() && theme[0] == 'W' && !AppendPieceSet((m_HubName + "b").c_str(), hubs.Get())) ||
        !LoadPieceSet((theme + "StatueIslands").c_str(), &islands)) {
        Fail("a statue-defence piece set did not load");
        return;
    }
    ResetPlacements();
    // The hub and the islands share this yaw and the same start position, so they are grown in one
    // frame.
    const float yaw = Fraction() * kStatueTurn;
    OpenConnectorLists lists;
    GrowPieces(&m_Placements, &lists, hubs.Get(), 0, {0.0f, 3.0f, 0.0f}, {0.0f, yaw, 0.0f}, "TEAMBASE4");
    for (uint32_t k = 0; k < 4; ++k)
        if (m_Groups[k] != 0) {
            // Group 2 gives "TEAMBASE2 CODE TM02".
            const std::string name = "TEAMBASE" + std::to_string(k) + " CODE TM0" + std::to_string(k);
            GrowPieces(&m_Placements, &lists, islands.Get(), 1, {0.0f, 3.0f, 0.0f}, {0.0f, yaw, 0.0f}, name.c_str());
        }
    for (const std::unique_ptr<TemplatePlacement>& placement : m_Placements) {
        // Separate statements fix the order of the draws; as arguments of one call their order
        // would be unspecified.
        const float g1 = Fraction();
        const float g2 = Fraction();
        const float radius = 400.0f + 200.0f * Fraction();
        // Positions are world units over the landscape scale, so 20 world units are divided by
        // m_Scale before they are added.
        RaiseHill(placement->GetPosition() + XVector3{0.0f, 20.0f / m_Scale, 0.0f}, radius, 0.0f, g2, g1, 1.0f, 1.0f);
    }
    RebuildHeightmapGraphics();
    SaveHeights();
    NewGeneratorRoot();
    for (const std::unique_ptr<TemplatePlacement>& placement : m_Placements)
        AddLandFrameStore(*placement);
    // Says which land a statue-defence match is played on: the hub and its islands.
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Statue defence land: " << m_HubName.c_str() << " with "
        << uint32_t(m_Placements.empty() ? 0u : m_Placements.size() - 1u) << " islands for " << groups
        << " allied groups\n";
    // The list has to last until the frames are stored and the islands counted. The hub name and
    // the group flags are kept.
    ResetPlacements();
}
