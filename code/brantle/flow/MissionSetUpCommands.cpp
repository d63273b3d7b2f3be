// The set-up commands the menus run before a game ("FE.Prepare"): fixed recipes that write the
// next game's teams, scheme and landscape, or a few front-end values. The quick starts make a
// ready game of two to four teams without any menu; "AttractGame" makes the demonstration game.
// Command names come from menu data: they are looked up in the table, never used otherwise.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/flow/FrontEndPresentation.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/FrontEndText.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/ZNTeamControlSeam.h"
#include "code/brantle/rules/GribpotService.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstdio>
#include <string>

namespace {

// Kept for the life of the program: the attract games play the five levels in turn.
int32_t s_SetUpCommandAttractCounter = -1;

// The index is advanced before it is used, so a counter starting at -1 plays "Multi.MineAllMine"
// first. The modulus in SetUpCommandAttractGame is written out as 5 and has to change together
// with this list.
const char* const kSetUpCommandAttractLevels[5] = {"Multi.MineAllMine", "Multi.NiceToSiege", "Multi.DestructAndServe",
                                                   "Multi.ValleyOfDinoGribs", "Multi.CarpetCapers"};

// Only the team count, the ally entries and the first-Grib entries are written. Names, hats, flags
// and the rest keep their old contents, so a recipe that makes teams has to fill those fields
// itself. Menu recipes pass 0 or 1, the two-team quick starts pass 2.
void SetUpCommandResetTeams(GameInitData* init, uint32_t count)
{
    init->m_NumberOfTeams = count;
    init->m_AllyTeam0 = init->m_AllyTeam1 = init->m_AllyTeam2 = init->m_AllyTeam3 = -1;
    init->m_AllyToStart = -1;
    init->m_T1_FirstGrib = init->m_T2_FirstGrib = init->m_T3_FirstGrib = init->m_T4_FirstGrib = -1;
}

void SetUpCommandWeatherAndLand()
{
    SetUpSetInt("FE.Land.Weather", 1);
    SetUpSetInt("FE.Land.Ind", 0);
}

// The team control service makes four new random Grib names. Before its service runs (a quick
// start before any menu) the team control draws them directly; with no team control at all the
// names are the set-up record's own defaults. Either way a team never takes names left from
// another game.
void SetUpCommandRandomNames()
{
    ZNTeamControl* teams = ZNGetTeamControl();
    // Also true when there is no team control, so the direct call in the loop is reached only with
    // a pointer that is not null.
    const bool heard = teams == nullptr || teams->IsServiceRunning();
    for (int32_t n = 1; n <= 4; ++n) {
        // Sent in both cases; the direct call only adds to it when the team control exists but its
        // service does not run yet.
        SetUpBroadcastInt("FE.GenRandomName", n);
        if (!heard)
            teams->GenerateRandomGribName(uint32_t(n));
    }
}

// Slots count from 1, while GetTeamGribName takes the team from 0, hence slot - 1. For the first
// Grib of slot 2 the three branches give the text stored under "User.HumanGrib1", the literal "T2
// Grib 1", or the literal "Grib 1". The first branch copies whatever names were drawn last, so
// SetUpCommandRandomNames has to run before this for each team that wants names of its own.
void SetUpCommandGribNames(GameInitData* init, uint32_t slot, bool fromUser)
{
    const bool generated = ZNGetTeamControl() != nullptr;
    for (uint32_t grib = 0; grib < 4; ++grib) {
        XString* field = init->GetTeamGribName(slot - 1, grib);
        if (field == nullptr)
            continue;
        // Large enough for the longest result, "User.HumanGrib4", which takes 15 characters and
        // the closing zero.
        char name[32];
        if (fromUser && generated) {
            std::snprintf(name, sizeof(name), "User.HumanGrib%u", grib + 1);
            *field = SetUpText(name).c_str();
        } else if (fromUser) {
            std::snprintf(name, sizeof(name), "T%u Grib %u", slot, grib + 1);
            *field = name;
        } else {
            std::snprintf(name, sizeof(name), "Grib %u", grib + 1);
            *field = name;
        }
    }
}

void SetUpCommandBlaster(GameInitData* init, uint32_t slot)
{
    // Without a team control the team's weapons stay as they are; the recipe goes on all the same.
    if (ZNTeamControl* teams = ZNGetTeamControl())
        teams->LoadWeaponInto("FETXT.Factory.Blaster", init, slot);
}

void SetUpCommandDefaultSky()
{
    SetUpSetText("Land.SkyBoxResource", "ARABIAN.DAYSky");
    SetUpSetText("Land.WaterResource", "ARABIAN.DAYWater");
    SetUpSetText("Land.WaterOffsetResource", "ARABIAN.DAYWaterOffs");
    SetUpSetText("Land.LightGradientResource", "LightGradient_A_DAY");
    SetUpSetText("Water.TweakName", "Water.ARABIAN.DAY");
}

// The basic scheme; false when "GM.SchemeData" is missing (logged).
bool SetUpCommandBasicScheme()
{
    // The edit tests false when the record is missing, and nothing is written then; callers use
    // the result to stop before their later steps.
    SchemeEdit scheme("GM.SchemeData");
    if (!scheme)
        return false;
    // The same turn and round times as SetUpCommandQuickDebug puts in "Quick.TurnTime" and
    // "Quick.RoundTime"; change them together if the two starts are to stay alike.
    scheme->m_TurnTime = 45000;
    scheme->m_RoundTime = 1200000;
    scheme->m_Wins = 1;
    scheme->m_GribHealth = 100;
    return true;
}

// The argument, else a random unlocked multiplayer level; with neither there is no level to
// choose and the level already set stays (nothing is sent).
void SetUpCommandLevelChoice(MissionService* missions, const char* argument)
{
    // A null argument and an empty one mean the same: choose at random.
    std::string level = argument != nullptr ? argument : "";
    if (level.empty()) {
        // Drawn before the list is looked at, so the graphics generator moves on by one even when
        // there turns out to be no level. The logic generator, which the attract game seeds, is
        // not touched here.
        const uint32_t r = ZefGraphicsRandom();
        // Without a service the count is 0 and the choice ends below, which also keeps the
        // remainder from dividing by zero.
        const uint32_t count = missions != nullptr ? missions->GetLevelCount(0) : 0;
        if (count == 0) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Quick start: no unlocked level to choose\n";
            return;
        }
        // Key 0 is the list counted above. With 7 levels and a draw of 23 the index is 23 % 7 = 2,
        // the third level.
        level = missions->GetLevelName(0, r % count);
    }
    SetUpBroadcastText("FE.SetLevel", level.c_str());
}

void SetUpCommandGribpot()
{
    static const char* const kReels[3] = {"FE.Gribpot.Reel1", "FE.Gribpot.Reel2", "FE.Gribpot.Reel3"};
    static const char* const kNames[3] = {"ZNFE.Gribpot.Name1", "ZNFE.Gribpot.Name2", "ZNFE.Gribpot.Name3"};
    // One display name serves all three reels, matching the value 1 that each reel is set to. A
    // null name is stored as an empty text.
    const char* name = GribpotService::GetModeDisplayName(1);
    for (int n = 0; n < 3; ++n) {
        SetUpSetInt(kReels[n], 1);
        SetUpSetText(kNames[n], name != nullptr ? name : "");
    }
}

// A hat different from the hats already worn (the empty text counts as a hat); bounded, as a
// generator that kept repeating would be broken: the last draw then stands.
std::string SetUpCommandOtherHat(const std::string* worn, size_t count)
{
    // Declared outside the loop so that the last draw survives when all 256 tries hit a worn hat.
    // With worn hats A and B and draws A, B, C, the third try ends the loop and C is returned.
    std::string hat;
    for (int tries = 0; tries < 256; ++tries) {
        hat = MissionService::RandomAccessory("Hat");
        bool taken = false;
        for (size_t i = 0; i < count; ++i)
            taken = taken || worn[i] == hat;
        if (!taken)
            break;
    }
    return hat;
}

// The hat is left out on purpose of order: it has to be compared with the other teams' hats, so
// callers choose it separately through SetUpCommandOtherHat or a plain draw.
void SetUpCommandAccessories(SetUpTeamFields& team)
{
    *team.Glasses = MissionService::RandomAccessory("Glasses").c_str();
    *team.Gloves = MissionService::RandomAccessory("Gloves").c_str();
    *team.Tash = MissionService::RandomAccessory("Tash").c_str();
}

// The values in which the ready-made teams differ; SetUpCommandPerson adds what they share.
struct SetUpCommandTeam
{
    // A text key, not the name itself: SetUpCommandPerson looks it up. Flag, in contrast, is
    // stored as given. Both pointers are borrowed, and callers pass literals.
    const char* NameText;
    int32_t Skill;
    uint32_t AlliedGroup;
    int32_t Grave;
    const char* Flag;
};

// Gives the team four Gribs and marks it local, whatever the spec says. A recipe that wants
// another IsLocal value has to write it after this call. Hat, handicap, weapons and Grib names are
// not touched.
void SetUpCommandPerson(GameInitData* init, uint32_t slot, const SetUpCommandTeam& spec, const char* speech)
{
    SetUpTeamFields team = GetSetUpTeamFields(init, slot);
    *team.Name = SetUpText(spec.NameText).c_str();
    *team.NumOfGribs = 4;
    *team.Skill = spec.Skill;
    *team.AlliedGroup = spec.AlliedGroup;
    *team.Grave = spec.Grave;
    *team.IsLocal = true;
    *team.Speech = speech;
    *team.Flag = spec.Flag;
}

// The two teams of the two-team quick starts: a person's against a computer's or another
// person's, both at this machine.
bool SetUpCommandTwoSides(bool computer)
{
    const char* speech = SpeechBankFolder();
    {
        // The inner block ends the edit before the function reports success, so callers carry on
        // with the record closed.
        GameInitEdit init("GM.GameInitData");
        if (!init)
            return false;
        SetUpCommandResetTeams(init.Get(), 2);
        SetUpCommandPerson(init.Get(), 1, {computer ? "Lang.QuickHuman" : "FETXT.TeamRed", 0, 0, 0, "Flag.OldGrib"},
                           speech);
        // These fields point into the record being edited, so they may be used only while init is
        // alive.
        SetUpTeamFields t1 = GetSetUpTeamFields(init.Get(), 1);
        *t1.Handicap = 0;
        SetUpCommandBlaster(init.Get(), 1);
        // The names are drawn first and copied next. The second draw, further down, replaces the
        // shared names before team 2 copies them; without it both teams would get the same four.
        SetUpCommandRandomNames();
        SetUpCommandGribNames(init.Get(), 1, true);
        SetUpCommandAccessories(t1);
        // Kept as a string of its own because team 2's hat is compared with it below.
        const std::string firstHat = MissionService::RandomAccessory("Hat");
        *t1.Hat = firstHat.c_str();
        SetUpCommandRandomNames();
        // Against the computer the team gets Skill 2, otherwise 0 as for team 1. The allied group
        // is 1 where team 1 has 0, which puts the two on different sides.
        SetUpCommandPerson(init.Get(), 2,
                           {computer ? "Lang.QuickCPU" : "FETXT.TeamBlue", computer ? 2 : 0, 1, 1,
                            computer ? "Flag.Terminator" : "Flag.Crown"},
                           speech);
        SetUpTeamFields t2 = GetSetUpTeamFields(init.Get(), 2);
        *t2.Handicap = 0;
        SetUpCommandBlaster(init.Get(), 2);
        SetUpCommandAccessories(t2);
        *t2.Hat = SetUpCommandOtherHat(&firstHat, 1).c_str();
        SetUpCommandGribNames(init.Get(), 2, true);
    }
    return true;
}

// The persons-only and person-against-computer quick starts of two teams.
bool SetUpCommandTwoTeams(MissionService* missions, const char* argument, bool computer)
{
    SetUpBroadcastText("FE.LoadScheme", "FETXT.Scheme.QuickGame");
    SetUpCommandWeatherAndLand();
    // On failure the scheme and weather have already been set, but the reels and the level are
    // left alone.
    if (!SetUpCommandTwoSides(computer))
        return false;
    SetUpCommandGribpot();
    SetUpCommandLevelChoice(missions, argument);
    return true;
}

// A further person's team of the three- and four-person quick starts.
void SetUpCommandExtraTeam(uint32_t slot, const SetUpCommandTeam& spec)
{
    // Expects the lower slots to be filled already by the smaller quick start. There is no reset
    // here, so those teams stay and the count just grows, from 2 to 3 and then from 3 to 4.
    GameInitEdit init("GM.GameInitData");
    if (!init)
        return;
    init->m_NumberOfTeams = slot;
    SetUpCommandPerson(init.Get(), slot, spec, SpeechBankFolder());
    SetUpCommandBlaster(init.Get(), slot);
    SetUpCommandRandomNames();
    SetUpCommandGribNames(init.Get(), slot, true);
    SetUpTeamFields team = GetSetUpTeamFields(init.Get(), slot);
    *team.Handicap = 0;
    SetUpCommandAccessories(team);
    // Hats of the teams before this one: for slot 4 the entries 0 to 2 hold those of teams 1 to 3,
    // and slot - 1 = 3 is the count passed on. The array therefore limits this function to slots 2
    // to 4.
    std::string worn[3];
    for (uint32_t other = 1; other < slot && other <= 3; ++other)
        worn[other - 1] = GetSetUpTeamFields(init.Get(), other).Hat->c_str();
    *team.Hat = SetUpCommandOtherHat(worn, slot - 1).c_str();
}

bool SetUpCommandQuickStart(MissionService* missions, const char* argument)
{
    const char* speech = SpeechBankFolder();
    // This draw serves team 1; the one inside the edit serves team 2, after team 1 has copied its
    // names.
    SetUpCommandRandomNames();
    SetUpBroadcastText("FE.LoadScheme", "FE.Scheme.Standard");
    SetUpCommandWeatherAndLand();
    {
        GameInitEdit init("GM.GameInitData");
        if (!init)
            return false;
        init->m_NumberOfTeams = 2;
        SetUpCommandPerson(init.Get(), 1, {"Lang.QuickHuman", 0, 0, 0, "Flag.OldGrib"}, speech);
        SetUpCommandBlaster(init.Get(), 1);
        SetUpCommandGribNames(init.Get(), 1, true);
        SetUpCommandRandomNames();
        SetUpCommandPerson(init.Get(), 2, {"Lang.QuickCPU", 2, 1, 1, "Flag.Terminator"}, speech);
        SetUpCommandBlaster(init.Get(), 2);
        // A fixed hat, so no comparison with team 1's hat is made here.
        init->m_T2_HatAttachment = "ZNFE.A.Hat.Terminator";
        SetUpCommandGribNames(init.Get(), 2, true);
    }
    // The basic values are written after the standard scheme's load was sent; the other way round
    // the load could replace them. When the scheme record is missing the teams are already made,
    // but no level is chosen.
    if (!SetUpCommandBasicScheme())
        return false;
    SetUpCommandGribpot();
    SetUpCommandDefaultSky();
    SetUpCommandLevelChoice(missions, argument);
    return true;
}

// Unlike the local quick start it sends no level, sky or random names. The Gribs get the fixed
// names "Grib 1" to "Grib 4", which do not depend on a draw made on one machine.
void SetUpCommandNetQuickStart()
{
    const char* speech = SpeechBankFolder();
    SetUpBroadcastText("FE.LoadScheme", "FE.Scheme.Standard");
    SetUpCommandWeatherAndLand();
    {
        GameInitEdit init("GM.GameInitData");
        if (!init)
            return;
        init->m_NumberOfTeams = 2;
        // The host plays the first team: exactly one team is local on each machine.
        const bool firstLocal = GetAppData()->AutoJoin ? false : true;
        SetUpCommandPerson(init.Get(), 1, {"Lang.QuickHuman", 0, 0, 0, "Flag.OldGrib"}, speech);
        // Has to follow SetUpCommandPerson, which marks every team local. With AutoJoin set, team
        // 1 becomes remote here and team 2 local below; without it the reverse.
        init->m_T1_IsLocal = firstLocal;
        SetUpCommandBlaster(init.Get(), 1);
        SetUpCommandGribNames(init.Get(), 1, false);
        // Skill is 0 despite the "Lang.QuickCPU" name, the same value as for team 1.
        SetUpCommandPerson(init.Get(), 2, {"Lang.QuickCPU", 0, 1, 1, "Flag.Terminator"}, speech);
        init->m_T2_HatAttachment = "ZNFE.A.Hat.Terminator";
        init->m_T2_IsLocal = !firstLocal;
        SetUpCommandBlaster(init.Get(), 2);
        SetUpCommandGribNames(init.Get(), 2, false);
    }
    if (SetUpCommandBasicScheme())
        SetUpCommandGribpot();
}

bool SetUpCommandKeepsSpeech(const XString& speech)
{
    // The comparison is exact, upper and lower case included; any other folder makes the attract
    // game use "voclassi".
    const std::string s = speech.c_str();
    return s == "voscot" || s == "vodisco" || s == "vocowbo" || s == "voastro";
}

void SetUpCommandAttractGame(MissionService* missions)
{
    SetUpBroadcastText("ZNMsg.SetUpGame", "ClearGame");
    // Advanced before anything can fail, so a failed start still moves on to the next level. From
    // -1 the sequence is 0, 1, 2, 3, 4 and then 0 again.
    s_SetUpCommandAttractCounter = (s_SetUpCommandAttractCounter + 1) % 5;
    // The logic generator starts from the same seed for each demonstration.
    ZefLogicRandomSeed(0);
    // The level is passed as the argument, so the quick start makes no random choice. The edit
    // below can open only after this returns, and it overwrites parts of what the quick start
    // wrote.
    if (!SetUpCommandQuickStart(missions, kSetUpCommandAttractLevels[s_SetUpCommandAttractCounter]))
        return;
    {
        GameInitEdit init("GM.GameInitData");
        if (!init)
            return;
        if (!SetUpCommandKeepsSpeech(init->m_T1_Speech))
            init->m_T1_Speech = "voclassi";
        if (!SetUpCommandKeepsSpeech(init->m_T2_Speech))
            init->m_T2_Speech = "voclassi";
        // Replaces the 0 and 2 of the quick start, so neither team keeps the Skill of a person's
        // team.
        init->m_T1_Skill = 5;
        init->m_T2_Skill = 3;
        const std::string cpu = SetUpText("Lang.QuickCPU");
        init->m_T1_Name = (cpu + " 1").c_str();
        init->m_T2_Name = (cpu + " 2").c_str();
        init->m_T1_HatAttachment = "ZNFE.A.Hat.Police";
        init->m_T1_TashAttachment = "ZNFE.A.Mustache.Cowboy";
        init->m_T2_HatAttachment = "ZNFE.A.Hat.Baseball";
        init->m_T1_Flag = "Flag.Police";
        init->m_T2_Flag = "Flag.Innocent";
    }
    // Reached only when the teams were made; after an early return the game type stays as it was.
    FrontEndService::SetGameType("Quick");
    FrontEndService::SetSubGameType("");
}

// A minimal game of one Grib a side, so only the first Grib of each team is named. No scheme or
// level is sent.
void SetUpCommandQuickDebug()
{
    SetUpCommandWeatherAndLand();
    GameInitEdit init("GM.GameInitData");
    if (!init)
        return;
    init->m_NumberOfTeams = 2;
    init->m_T1_Name = "Human";
    init->m_T1_NumOfGribs = 1;
    SetUpCommandBlaster(init.Get(), 1);
    init->m_T1_W1_Name = "Grib 1";
    init->m_T1_Skill = 0;
    init->m_T2_Name = "Robots";
    init->m_T2_NumOfGribs = 1;
    init->m_T2_W1_Name = "Robot 1";
    init->m_T2_Skill = 0;
    SetUpSetInt("Quick.TurnTime", 45000);
    SetUpSetInt("Quick.RoundTime", 1200000);
}

void SetUpCommandTeamAdjust()
{
    const std::string selected = SetUpText("FE.SelectedTeam");
    // These two values are reported when no team bears the selected name.
    uint32_t gribs = 1;
    uint32_t group = 0;
    {
        GameInitEdit init("GM.GameInitData");
        if (!init)
            return;
        const uint32_t count = init->m_NumberOfTeams;
        // A count of 3 searches slots 3, 2 and 1. Counts outside 2 to 4, zero included, search
        // slot 1 alone, so slots beyond the fourth are never asked for.
        const uint32_t highest = count >= 2 && count <= 4 ? count : 1;
        // Runs downwards without stopping at a match, so the lowest slot wins: if teams 1 and 3
        // share the name, team 1's values are reported. Ending at 1 also keeps the unsigned slot
        // from wrapping.
        for (uint32_t slot = highest; slot >= 1; --slot) {
            SetUpTeamFields team = GetSetUpTeamFields(init.Get(), slot);
            if (selected == team.Name->c_str()) {
                gribs = *team.NumOfGribs;
                group = *team.AlliedGroup;
            }
        }
    }
    // Holds any 32-bit number: at most 11 characters with the sign, and the closing zero.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", int32_t(gribs));
    SetUpSetText("FE.GribsInTeam", text);
    std::snprintf(text, sizeof(text), "%d", int32_t(group));
    SetUpSetText("FE.AlliedNumber", text);
}

} // namespace

void MissionService::RunSetUpCommand(const char* command, const char* argument)
{
    // With a level given in the application data no command runs at all; each one only sets the
    // level "Test". Commands that RunCommand starts itself do not pass through this test again.
    if (GetAppData()->LevelGiven) {
        SetUpBroadcastText("FE.SetLevel", "Test");
        return;
    }
    // A null command becomes an empty name, which matches nothing and ends in the error log.
    RunCommand(command != nullptr ? command : "", argument);
}

void MissionService::RunCommand(const std::string& command, const char* argument)
{
    const char* c = command.c_str();
    MissionService* self = this;
    // Names are compared whole and without regard to case, except "BasicScheme", which has to
    // match exactly.
    if (ZNEqualsNoCase(c, "Story")) {
        SetUpSetText("GameOver.GameType", "Story");
        SetUpSetText("GameOver.SubGameType", "Story");
        SetUpSetText("ZND.Level.TimeOfDay", "");
        // The general single-player values come first, then the story's own team is put in.
        // "SinglePlayer" may return early, but that is not reported back and the story carries on.
        RunCommand("SinglePlayer", nullptr);
        PrepareMissionTeam(SetUpText("ZNFE.MissionTeamName").c_str());
        // Without missions to play the story has no level: the one already set stays.
        if (m_SelectedMission < m_MissionList.size())
            SetUpBroadcastText("FE.SetLevel", m_MissionList[m_SelectedMission].c_str());
    } else if (ZNEqualsNoCase(c, "MultiPlayer")) {
        {
            GameInitEdit init("GM.GameInitData");
            if (!init)
                return;
            // Starts with no teams at all; the block closes the edit before the stored teams and
            // the tables are dealt with.
            SetUpCommandResetTeams(init.Get(), 0);
        }
        // Comes before the tables are filled below, so that no stored team still counts as in the
        // game when they are built.
        ClearTeamsInGame();
        SetUpCommandWeatherAndLand();
        SetUpSetText("FE.LevelToUse", "FE.Level.RandomLand");
        SetUpSetText("ZND.Level.Current", SetUpText("ZND.Level.LastPlayed").c_str());
        SetUpSetText("ZND.Level.TimeOfDay", SetUpText("ZND.Level.LastTimeOfDay").c_str());
        SetUpBroadcastText("FE.PopulateTable", "TeamsInLocalGame");
        SetUpBroadcastText("FE.PopulateTable", "Barracks");
        SetUpCommandGribpot();
    } else if (ZNEqualsNoCase(c, "SinglePlayer")) {
        {
            GameInitEdit init("GM.GameInitData");
            // A record with no teams is left alone, and the weather and reels are then not set
            // either. Any other count is cut to 1.
            if (!init || init->m_NumberOfTeams == 0)
                return;
            SetUpCommandResetTeams(init.Get(), 1);
        }
        SetUpCommandWeatherAndLand();
        SetUpCommandGribpot();
    } else if (ZNEqualsNoCase(c, "ResetNetwork")) {
        // The limit of 4 is kept twice, as a number here and inside the text below; the two have
        // to agree.
        SetUpSetInt("Game.MaxPlayers", 4);
        SetUpSetText("GS.Default.MaxPlayers", "GS.SetMaxPlayers#4");
        SetUpSetInt("GS.Client", 0);
        SetUpSetInt("GS.Login.SchemeLocked", 0);
        SetUpBroadcastPlain("Chat.Clear");
    } else if (ZNEqualsNoCase(c, "Network")) {
        ClearTeamsInGame();
        SetUpCommandWeatherAndLand();
        {
            GameInitEdit init("GM.GameInitData");
            // By now the InGame flags and the weather have been changed, even if the record is
            // missing; only the later steps are skipped.
            if (!init)
                return;
            SetUpCommandResetTeams(init.Get(), 0);
        }
        SetUpSetText("FE.LevelToUse", "FE.Level.RandomLand");
        SetUpBroadcastText("FE.PopulateTable", "TeamsInLocalGame");
        SetUpCommandDefaultSky();
        SetUpCommandGribpot();
    } else if (ZNEqualsNoCase(c, "QuickStart")) {
        (void)SetUpCommandQuickStart(self, argument); // a missing record is logged there
    } else if (ZNEqualsNoCase(c, "NetQuickStart")) {
        SetUpCommandNetQuickStart();
    } else if (ZNEqualsNoCase(c, "AttractGame")) {
        SetUpCommandAttractGame(self);
    } else if (ZNEqualsNoCase(c, "QuickDebug")) {
        SetUpCommandQuickDebug();
    } else if (ZNEqualsNoCase(c, "TeamAdjust")) {
        SetUpCommandTeamAdjust();
    } else if (ZNEqualsNoCase(c, "Gribpot")) {
        SetUpCommandGribpot();
    } else if (ZNEqualsNoCase(c, "Locks")) {
        BuildLevelLists();
    } else if (ZNEqualsNoCase(c, "ControllerSave")) {
        // Remembers the rumble setting so that "ControllerCancel" can put it back. A cancel with
        // no save before it writes 0, the member's starting value.
        m_RememberedRumble = SetUpInt("SAVE.Rumble");
    } else if (ZNEqualsNoCase(c, "ControllerCancel")) {
        SetUpSetInt("SAVE.Rumble", m_RememberedRumble);
    } else if (ZNEqualsNoCase(c, "ForceCancel")) {
        SetUpSetInt("FE.TrianglePressed", 0);
    } else if (ZNEqualsNoCase(c, "ZNFE_TEST")) {
        SetUpSetText("ZNFE_TestSpotAnim", "Bounce");
        SetUpSetText("ZNFE_TestSpotAudio", "Gribpot.SpinStop");
    } else if (ZNEqualsNoCase(c, "Scheme")) {
        // The scheme's name is remembered only when the flag is 0. It is cleared afterwards in
        // either case, so one press affects one "Scheme" command.
        if (SetUpInt("FE.TrianglePressed") == 0)
            SetUpSetText("FE.LastSchemeUserSelected", SetUpText("Q.Name").c_str());
        SetUpSetInt("FE.TrianglePressed", 0);
    } else if (command == "BasicScheme") {
        (void)SetUpCommandBasicScheme(); // a missing record is logged there
    } else if (ZNEqualsNoCase(c, "QuickStartHvC") || ZNEqualsNoCase(c, "QuickStartHvH")) {
        (void)SetUpCommandTwoTeams(self, argument, ZNEqualsNoCase(c, "QuickStartHvC")); // as above
    } else if (ZNEqualsNoCase(c, "TwoLocalSides")) {
        // The sides of a game whose set-up chose its level and scheme already (the destruction
        // game from the main menu): two persons' teams at this machine.
        (void)SetUpCommandTwoSides(false); // as above
    } else if (ZNEqualsNoCase(c, "QuickStartHvHvH")) {
        // Builds the two-team game first and adds the third team to it. The argument is not handed
        // on, so the level is chosen at random.
        RunCommand("QuickStartHvH", nullptr);
        SetUpCommandExtraTeam(3, {"FETXT.TeamGreen", 0, 2, 2, "Flag.Cool"});
    } else if (ZNEqualsNoCase(c, "QuickStartHvHvHvH")) {
        // Nested twice: teams 1 and 2, then 3, then 4 below. This order gives each new team a hat
        // list that includes all the earlier ones.
        RunCommand("QuickStartHvHvH", nullptr);
        SetUpCommandExtraTeam(4, {"FETXT.TeamYellow", 0, 3, 3, "Flag.Axe"});
    } else {
        // The name is menu data: only its first characters reach the log.
        *ZefGetLog() << "ERROR: Game type does not exist : " << command.substr(0, 64).c_str() << "\n";
    }
}
