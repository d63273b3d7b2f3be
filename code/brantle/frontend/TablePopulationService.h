#pragma once
// Fills the front end's list data values from game data on request: "FE.PopulateTable" with the
// table's name as its text ("FE.PopulateTable$Menus" in an action string). Each request rebuilds
// its list under one edit guard, so the lists bound to it see the old rows or all of the new ones.
// A name is compared whole and case-sensitive with the table of tables; some names are known and
// do nothing, an unknown one is logged. Tables whose game data has no source in this build yet are
// known names that leave their list as it is (logged once each). Keeps no state between requests.
// Main thread only.
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <string>

class TablePopulationService : public Service
{
    ZEF_DECLARE_CLASS(TablePopulationService, Service, "{d12781a8-2266-4bb9-9b10-f68fced468bf}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t) override { return -1; }

    // Runs the request for one table; false when the name is not a table.
    bool Populate(const char* table);

    // The tables filled here.
    static void PopulateMenus();
    static void PopulatePause();
    // The mission briefing pop-up's three objectives ("ZND.Mission.Obj1" to 3 and their icons).
    static void PopulateBriefing();
    // The set-up's team page (TablePopulationSetUp.cpp).
    static void PopulateCreateAGame();
    static void PopulateAllTeamAvailable();
    static void PopulateTeamSettings();
    // The barracks' team pickers (TablePopulationBarracks.cpp).
    static void PopulateTutorialTeam();
    static void PopulateChallengeTeam();
    static void PopulateStoryTeam();
    static void PopulateEditTeam();
    static void PopulateDeleteTeam();
    // The network game's lists: the games found and the lobby's player and team rows
    // (TablePopulationNetwork.cpp).
    static void PopulateGames();
    static void PopulatePlayers();
    static void PopulateTeamsNetwork();
    // The team editor's look pop-ups and the pre-round list (TablePopulationTeamLook.cpp).
    static void PopulateFlags();
    static void PopulateGraves();
    static void PopulateSoundBanks();
    static void PopulateTeamAttachments();
    static void PopulatePreRound();
    // The chat console's lists and the lobby's pop-ups (TablePopulationChat.cpp).
    static void PopulateChatPlayers();
    static void PopulateChatMessages();
    static void PopulateNetworkSelectTeam();
    static void PopulateGamePassword();
    // The scheme pop-ups (TablePopulationSchemes.cpp); the network one fills "ZNNET.List.Scheme"
    // under each of its three names.
    static void PopulateSchemes();
    static void PopulateCopySchemes();
    static void PopulateDeleteSchemes();
    static void PopulateEditSchemes();
    static void PopulateNetworkSchemes();
    // The landscape pop-up of one level type (TablePopulationLandscapes.cpp): a network list hides
    // the random themes, a match list keeps locked levels and adds a no-preference row.
    static void PopulateLandscapes(ZNFE_LevelTypeEnum type, bool network, bool match);

private:
    MessageInterestHolder m_Interest;
    std::string m_Reported;
};
