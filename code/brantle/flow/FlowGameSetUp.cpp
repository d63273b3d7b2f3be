// The set-ups of the front end's game types: each writes the data values the flow control and
// the match read when the game starts (teams, landscape, time of day, seed, sub-type), asks the
// front end's tables to refill and names the kind of game. Set-ups call each other by name.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/ZNTeamControlSeam.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/GribpotService.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void GameSetUpNetLog(const std::string& text)
{
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->WriteLogLine(__FILE__, __LINE__, text.c_str(), true);
}

const char* const kGameSetUpTimesOfDay[3] = {"DAY", "EVENING", "NIGHT"};

// Rule R: the match picks in a local game; rule N: chosen now.
void GameSetUpTimeOfDay(bool randomInLocalGame)
{
    if (randomInLocalGame && IsLocalGame()) {
        SetUpSetText("ZND.Level.TimeOfDay", "RANDOM");
        return;
    }
    const char* time = kGameSetUpTimesOfDay[ZefGraphicsRandom() % 3];
    SetUpSetText("ZND.Level.TimeOfDay", time);
    if (!randomInLocalGame)
        GameSetUpNetLog(std::string("Setting ZND.Level.TimeOfDay to ") + time);
}

// The landscape seed "/LANDSEED" gives for the run; 0 when none was given.
int32_t GameSetUpSwitchSeed()
{
    const AppData* app = ZNPeekAppData();
    return app != nullptr ? int32_t(app->LandSeed) : 0;
}

int32_t GameSetUpKeptSeed()
{
    if (const int32_t given = GameSetUpSwitchSeed(); given != 0) {
        SetUpSetInt("ZND.Level.Seed", given);
        return given;
    }
    int32_t seed = SetUpInt("ZND.LastSeed");
    // Bounded: a generator that kept giving 0 would be broken; the seed 1 then stands in.
    for (int tries = 0; seed == 0 && tries < 64; ++tries) {
        seed = int32_t(ZefGraphicsRandom());
        if (seed != 0)
            SetUpSetInt("ZND.LastSeed", seed);
    }
    if (seed == 0) {
        seed = 1;
        SetUpSetInt("ZND.LastSeed", seed);
    }
    SetUpSetInt("ZND.Level.Seed", seed);
    return seed;
}

void GameSetUpFreshSeed()
{
    const int32_t given = GameSetUpSwitchSeed();
    SetUpSetInt("ZND.Level.Seed", given != 0 ? given : int32_t(ZefGraphicsRandom()));
}

void GameSetUpStartTip()
{
    if (ZNTeamControl* teams = ZNGetTeamControl())
        teams->CheckGameStart("LocalGame");
}

void GameSetUpName(const char* textName)
{
    SetUpSetText("ZND.MultiGameName", SetUpDisplayText(textName).c_str());
}

void GameSetUpTable(const char* table)
{
    SetUpBroadcastText("FE.PopulateTable", table);
}

void GameSetUpLevel(const char* lastPlayed)
{
    const std::string level = SetUpText(lastPlayed);
    SetUpSetText("ZND.Level.Current", level.c_str());
    // The set-up page names the landscape it shows; a row of the landscape list names its own.
    SetUpSetText("ZND.Level.PrettyName", SetUpLevelShownName(level).c_str());
}

void GameSetUpSelectScheme(const char* scheme)
{
    // The scheme control service selects it by message; without it nothing hears.
    SetUpBroadcastText("FE.LoadScheme", scheme);
}

void GameSetUpClearTeams()
{
    {
        // Without the record (logged) the stored teams keep their flags too.
        GameInitEdit init("GM.GameInitData");
        if (!init)
            return;
        init->m_NumberOfTeams = 0;
        for (uint32_t slot = 1; slot <= GameInitData::kTeamSlots; ++slot) {
            SetUpTeamFields team = GetSetUpTeamFields(init.Get(), slot);
            *team.NumOfGribs = 0;
            *team.FirstGrib = -1;
            *team.IsLocal = true;
        }
        init->m_AllyTeam0 = init->m_AllyTeam1 = init->m_AllyTeam2 = init->m_AllyTeam3 = -1;
        init->m_AllyToStart = -1;
    }
    if (MissionService* missions = MissionService::GetInstance())
        missions->ClearTeamsInGame();
    else
        MissionService::ClearBarracksInGame();
}

void GameSetUpGribpotNames()
{
    static const char* const kReels[3] = {"FE.Gribpot.Reel1", "FE.Gribpot.Reel2", "FE.Gribpot.Reel3"};
    static const char* const kNames[3] = {"ZNFE.Gribpot.Name1", "ZNFE.Gribpot.Name2", "ZNFE.Gribpot.Name3"};
    for (int n = 0; n < 3; ++n) {
        const char* name = GribpotService::GetModeDisplayName(uint32_t(SetUpInt(kReels[n])));
        SetUpSetText(kNames[n], name != nullptr ? name : "");
    }
}

void GameSetUpClearGame()
{
    GameSetUpClearTeams();
    GameSetUpSelectScheme("FE.Scheme.Standard");
    if (MissionService* missions = MissionService::GetInstance())
        missions->RunSetUpCommand("Gribpot", nullptr);
    SetUpSetInt("FE.Land.Weather", 1);
    SetUpSetInt("FE.Land.Ind", 0);
    SetUpSetInt("GameOver.RoundNumber", 0);
    SetUpSetInt("ElapsedMatchTime", 0);
    SetUpSetText("ZND.Level.TimeOfDay", "DAY");
    SetUpSetText("ZND.Level.Theme", "");
    SetUpSetText("ZND.Level.Script", "");
    SetUpSetText("ZNNET.Display.SubGameType", SetUpDisplayText("FETXT.Deathmatch").c_str());
    SetUpSetInt("ZNNET.IsDestruction", 0);
}

// The kinds of the multiplayer sub-types: their level and theme kept from the last game.
struct GameSetUpKind
{
    const char* Name;
    const char* LastPlayed;
    const char* LastTheme; // null: no theme kept
    const char* Table;
    const char* GameName;
};

void GameSetUpRun(const std::string& name);

void GameSetUpSubType(const GameSetUpKind& kind)
{
    const std::string sub = kind.Name;
    GameSetUpClearGame();
    // Destruction and statue spin the slot machine names first, as their menus show them.
    if (sub == "Destruction" || sub == "Statue")
        GameSetUpGribpotNames();
    GameSetUpLevel(kind.LastPlayed);
    GameSetUpTimeOfDay(true);
    if (kind.LastTheme != nullptr) {
        SetUpSetText("ZND.Level.Theme", SetUpText(kind.LastTheme).c_str());
        GameSetUpFreshSeed();
    } else {
        GameSetUpKeptSeed();
    }
    GameSetUpTable("ZNCreateAGame");
    GameSetUpTable(kind.Table);
    GameSetUpStartTip();
    if (sub == "Survivor")
        GameSetUpGribpotNames();
    GameSetUpName(kind.GameName);
    if (sub == "Fort")
        GameSetUpGribpotNames();
    SetUpSetText("GameOver.SubGameType", kind.Name);
    if (sub == "Destruction") {
        GameSetUpSelectScheme("FETXT.Scheme.MultiDestruction");
        SetUpSetInt("ZNNET.IsDestruction", 1);
    }
}

void GameSetUpRun(const std::string& name)
{
    static const GameSetUpKind kKinds[] = {
        {"Fort", "ZND.Level.LastPlayed.Fort", "ZND.Level.LastTheme.Fort", "ZNLandscapesFort", "FETXTH.Fort"},
        {"Destruction", "ZND.Level.LastPlayed.Dest", "ZND.Level.LastTheme.Dest", "ZNLandscapesDestruction",
         "FETXTH.Destruction"},
        {"Statue", "ZND.Level.LastPlayed.Stat", "ZND.Level.LastTheme.Stat", "ZNLandscapesStatue",
         "FETXTH.StatueDefend"},
        {"Survivor", "ZND.Level.LastPlayed.Surv", nullptr, "ZNLandscapesSurvivor", "FETXTH.Survivor"},
    };
    for (const GameSetUpKind& kind : kKinds) {
        if (name == kind.Name) {
            GameSetUpSubType(kind);
            return;
        }
    }
    if (name == "ClearTeams") {
        GameSetUpClearTeams();
    } else if (name == "ClearGame") {
        GameSetUpClearGame();
    } else if (name == "Gribpot") {
        GameSetUpGribpotNames();
    } else if (name == "Multiplayer") {
        GameSetUpClearGame();
        GameSetUpLevel("ZND.Level.LastPlayed");
        GameSetUpTimeOfDay(true);
        const int32_t seed = GameSetUpKeptSeed();
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "ZNFE.Level.Seed : " << seed << "\n";
        GameSetUpTable("ZNCreateAGame");
        GameSetUpTable("ZNLandscapesMulti");
        GameSetUpStartTip();
        GameSetUpName("FETXTH.Deathmatch");
        GameSetUpGribpotNames();
        SetUpSetText("GameOver.SubGameType", "");
        SetUpSetInt("ZNNET.GribpotEnabled", 1);
    } else if (name == "NetworkHost") {
        GameSetUpStartTip();
        GameSetUpTimeOfDay(false);
        GameSetUpName("FETXTH.Network");
        SetUpSetInt("ZNNET.GribpotEnabled", 1);
        GameSetUpGribpotNames();
    } else if (name == "NetworkClient") {
        GameSetUpClearTeams();
        GameSetUpStartTip();
        GameSetUpName("FETXTH.Network");
        SetUpSetText("GameOver.SubGameType", "");
    } else if (name == "Network") {
        GameSetUpClearGame();
        // Before any network game was played there is no last level: the lobby keeps the level it
        // starts with, since an empty one would publish no landscape and play a land of no theme.
        if (!SetUpText("ZND.Level.LastPlayed").empty())
            GameSetUpLevel("ZND.Level.LastPlayed");
        GameSetUpKeptSeed();
        GameSetUpTable("ZNLandscapesMulti");
        GameSetUpTimeOfDay(false);
        GameSetUpName("FETXTH.Network");
        SetUpSetInt("ZNNET.GribpotEnabled", 1);
        GameSetUpGribpotNames();
        SetUpSetText("GameOver.SubGameType", "");
    } else if (name == "Tutorial" || name == "Challenges") {
        GameSetUpClearGame();
        GameSetUpGribpotNames();
        GameSetUpTable(name == "Tutorial" ? "ZNTutorial" : "ZNChallenge");
        SetUpSetText("GameOver.GameType", name == "Tutorial" ? "Tutorial" : "Challenge");
        SetUpSetText("GameOver.SubGameType", "");
    } else {
        // The name is menu data: only its first characters reach the log.
        *ZefGetLog() << "ERROR: Unknown game setup - '" << name.substr(0, 64).c_str() << "\n";
    }
}

} // namespace

void FlowControlService::SetUpGame(const char* setUpName, bool clearSubType)
{
    std::string name = setUpName != nullptr ? setUpName : "";
    GameSetUpNetLog("FlowControlService::SetUpGame() " + name);
    if (name.empty() && !IsLocalGame())
        name = "Multiplayer";
    if (clearSubType)
        SetUpSetText("GameOver.SubGameType", "");
    GameSetUpRun(name);
}

bool GameTypeAllows(const char* feature)
{
    if (feature == nullptr || *feature == '\0')
        return false;
    const std::string f = feature;
    const std::string s = SetUpText("GameOver.SubGameType");
    const bool destruction = s == "Destruction";
    const bool statue = s == "Statue";
    if (f == "Allies")
        return !destruction && !statue && s != "Survivor";
    if (f == "CPU" || f == "Handicap")
        return !destruction && !statue;
    if (f == "Landscape")
        return !destruction && !statue && s != "Fort";
    if (f == "Destruction" || f == "Statue" || f == "Survivor" || f == "Fort")
        return s == f;
    if (f == "Quick")
        return SetUpText("GameOver.GameType") == "Quick";
    return false;
}
