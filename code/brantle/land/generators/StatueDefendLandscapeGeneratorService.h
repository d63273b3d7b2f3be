#pragma once
// The landscape of a statue-defence match: a hub from the theme's hand-made hub sets (chosen by a
// random size and the number of allied groups) with one island grown at the hub for each allied
// group, named as the groups' team bases. It has no preview: Generate does nothing and the whole
// landscape is assembled when it is finalised, with a hill under every piece.
#include "code/brantle/land/generators/RandomLandGeneratorService.h"

#include <string>

class GameInitData;

class StatueDefendLandscapeGeneratorService final : public RandomLandGeneratorService
{
    ZEF_DECLARE_CLASS(StatueDefendLandscapeGeneratorService, RandomLandGeneratorService,
                      "{B0981792-76CB-4AA7-B287-FE32C2FA92E2}")
public:
    void FinaliseLandscape() override;
    void ResetPlacements() override;
    bool BuildsWhenFinalised() const override { return true; }

    // Sets the flag of every allied group among the teams present (team 4's only with four teams,
    // team 3's only with three or more) and answers how many there are.
    uint32_t CountAlliedGroups(const GameInitData& init);
    bool HasGroup(uint32_t group) const { return group < 4 && m_Groups[group] != 0; }
    // The hub set's name: theme + "Statue" + size word + "Hubs" + "2p"/"3p"/"4p" for 2 to 4
    // groups, + "NROPE" when asked.
    static std::string HubSetName(const std::string& theme, uint32_t size, uint32_t groups, bool noRope);

    const PlacementList& GetPlacements() const { return m_Placements; }
    const std::string& GetHubSetName() const { return m_HubName; }

private:
    PlacementList m_Placements;
    uint8_t m_Groups[4] = {0, 0, 0, 0};
    std::string m_HubName;
};
