// The barracks: the player's stored teams in the save game ("DATA.TeamBarracks"), every team that
// can join a game. Creating a team with its defaults, adding and updating one from the edit
// values, deleting, the naming rules and the proposal of a free name, random Grib names, and the
// counts and room tests of the menus.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>

namespace {

// Flag and speech bank of a new team by the language index.
struct BarracksLanguageDefaults
{
    const char* Flag;
    const char* Speech;
};

constexpr BarracksLanguageDefaults kBarracksLanguageDefaults[] = {
    {"Flag.UK", "voclassi"},      {"Flag.USA", "voclassi"},      {"Flag.Czech", "voclassi"},
    {"Flag.France", "vofrench"},  {"Flag.Germany", "vogerman"},  {"Flag.Italy", "voitalia"},
    {"Flag.Japan", "voclassi"},   {"Flag.Poland", "voclassi"},   {"Flag.RussianFederation", "voclassi"},
    {"Flag.Spain", "vospanis"},   {"Flag.Slovakia", "voclassi"}, {"Flag.NorthKorea", "voclassi"},
    {"Flag.Chinese", "voclassi"},
};

std::string BarracksGribValueName(uint32_t slot)
{
    return "User.HumanGrib" + std::to_string(slot);
}

// The six Grib names of the edit values into the team.
void CopyEditGribNames(StoredTeamData* team)
{
    XString* names = team->EditGribNames(TeamControlService::kGribNames, 0, nullptr);
    for (uint32_t i = 0; names != nullptr && i < TeamControlService::kGribNames; ++i)
        names[i] = TeamValues::Text(BarracksGribValueName(i + 1).c_str()).c_str();
}

// The edit values every add and update takes.
void CopyEditLooks(StoredTeamData* team)
{
    team->m_Grave = TeamValues::Number("User.Grave");
    team->m_SWeapon = TeamValues::Number("User.SWeapon");
    team->m_Flag = TeamValues::Text("User.Flag").c_str();
    team->m_Speech = TeamValues::Text("User.Speech").c_str();
    team->m_Hat = TeamValues::Text("User.Hat").c_str();
    team->m_Gloves = TeamValues::Text("User.Gloves").c_str();
    team->m_Glasses = TeamValues::Text("User.Glasses").c_str();
    team->m_Tash = TeamValues::Text("User.Tash").c_str();
}

} // namespace

void TeamControlService::CreateTeam(const char* name, bool nameFromValue, bool load)
{
    std::string teamName = name != nullptr ? name : "";
    if (nameFromValue && !TeamValues::ReadText(teamName.c_str(), &teamName)) {
        TeamValues::LogMissing(name);
        return;
    }
    // A name that would re-target the menus' action strings is never stored (the empty name of
    // a team still to be named is allowed).
    if (TeamNameRules::HasReservedCharacter(teamName)) {
        TeamValues::LogLine("ERROR: team name '" + teamName + "' has reserved characters\n");
        return;
    }
    TeamDataColective* barracks = TeamValues::FindBarracks();
    if (barracks == nullptr)
        return;
    const uint32_t count = barracks->m_Teams.GetCount();
    if (count >= kMaxTeams) {
        TeamValues::LogLine("ERROR: Too many teams already\n");
        return;
    }
    if (TeamValues::FindTeam(barracks, teamName.c_str()) != nullptr) {
        TeamValues::LogLine("ERROR: team '" + teamName + "'already exists\n");
        return;
    }
    ZefPtr<StoredTeamData> team = TeamValues::NewRecord<StoredTeamData>();
    if (team == nullptr)
        return;
    team->m_TeamName = teamName.c_str();
    team->m_NewTeam = nameFromValue ? 1 : 0;
    SetDefaultSecretWeapon(team.Get());
    for (uint32_t slot = 1; slot <= kGribNames; ++slot)
        GenerateRandomGribName(slot);
    CopyEditGribNames(team.Get());
    const int32_t language = TeamValues::Number("SAVE.Language");
    if (language >= 0 && size_t(language) < std::size(kBarracksLanguageDefaults)) {
        team->m_Flag = kBarracksLanguageDefaults[language].Flag;
        team->m_Speech = kBarracksLanguageDefaults[language].Speech;
    }
    const int32_t skill = TeamValues::Number("User.Skill");
    if (skill != 0)
        team->m_Flag = "Flag.Terminator";
    team->m_Skill = skill;
    if (ZefFailed(barracks->m_Teams.Append(team.Get()))) {
        TeamValues::LogLine("ERROR: team '" + teamName + "' could not be stored\n");
        return;
    }
    TeamValues::SetText("MCa.Team", teamName.c_str());
    if (load)
        LoadTeam(teamName.c_str(), false);
}

void TeamControlService::SetDefaultSecretWeapon(StoredTeamData* team)
{
    MakeDefaultSecretWeapon(team);
}

void TeamControlService::GenerateRandomGribName(uint32_t slot)
{
    if (slot < 1 || slot > kGribNames)
        return;
    std::string others[kGribNames];
    for (uint32_t i = 1; i <= kGribNames; ++i)
        if (i != slot)
            others[i - 1] = TeamValues::Text(BarracksGribValueName(i).c_str());
    auto taken = [&](const std::string& candidate) {
        return candidate.empty() || std::find(std::begin(others), std::end(others), candidate) != std::end(others);
    };
    std::string list;
    const bool haveList = TeamValues::ReadText("FE.RandomGribNames", &list);
    const uint32_t names = haveList ? uint32_t(std::count(list.begin(), list.end(), ',')) + 1 : 1;
    std::string candidate;
    // A list of fewer than six distinct names cannot always give a free one: after a bounded
    // number of draws the last one (or "Grib") is given the lowest free number instead.
    for (uint32_t draw = 0; draw < kRandomNameDraws; ++draw) {
        uint32_t k = ZefGraphicsRandom() % names;
        size_t start = 0;
        while (k > 0 && start != std::string::npos) {
            start = list.find(',', start);
            if (start != std::string::npos)
                ++start;
            --k;
        }
        const size_t end = start == std::string::npos ? std::string::npos : list.find(',', start);
        candidate = start == std::string::npos ? std::string() : list.substr(start, end - start);
        if (!taken(candidate))
            break;
    }
    if (taken(candidate)) {
        const std::string base = candidate.empty() ? std::string("Grib") : candidate;
        for (uint32_t number = 1; number <= kGribNames + 1; ++number) {
            candidate = base + " " + std::to_string(number);
            if (!taken(candidate))
                break;
        }
    }
    TeamValues::SetText(BarracksGribValueName(slot).c_str(), candidate.c_str());
}

void TeamControlService::StoreEditedTeam(bool update)
{
    const std::string name = TeamValues::Text("User.HumanTeamName");
    TeamDataColective* barracks = TeamValues::FindBarracks();
    if (barracks == nullptr)
        return;
    StoredTeamData* team = TeamValues::FindTeam(barracks, name.c_str());
    if (team != nullptr && update) {
        CopyEditGribNames(team);
        CopyEditLooks(team);
        return;
    }
    if (team != nullptr) {
        TeamValues::LogLine("ERROR: Adding team that exists : " + name + "\n");
        return;
    }
    if (update) {
        TeamValues::LogLine("ERROR: Can't update team that exist : " + name + "\n");
        return;
    }
    // An added team counts against the same limit as a created one, and its name follows the
    // same rules.
    if (barracks->m_Teams.GetCount() >= kMaxTeams) {
        TeamValues::LogLine("ERROR: Too many teams already\n");
        return;
    }
    if (TeamNameRules::HasReservedCharacter(name)) {
        TeamValues::LogLine("ERROR: team name '" + name + "' has reserved characters\n");
        return;
    }
    ZefPtr<StoredTeamData> added = TeamValues::NewRecord<StoredTeamData>();
    if (added == nullptr)
        return;
    added->m_TeamName = name.c_str();
    CopyEditGribNames(added.Get());
    added->m_Skill = TeamValues::Number("User.Skill");
    CopyEditLooks(added.Get());
    if (ZefFailed(barracks->m_Teams.Append(added.Get())))
        TeamValues::LogLine("ERROR: team '" + name + "' could not be stored\n");
}

void TeamControlService::DeleteTeam(bool onlyIfNew)
{
    const std::string name = TeamValues::Text("User.HumanTeamName");
    TeamDataColective* barracks = TeamValues::FindBarracks();
    if (barracks == nullptr)
        return;
    bool removed = false;
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
        const StoredTeamData* team = barracks->m_Teams[i];
        if (team == nullptr || !(team->m_TeamName == name.c_str()))
            continue;
        if (onlyIfNew && team->m_NewTeam != 1)
            return; // an accepted team stays, silently
        removed = ZefSucceeded(barracks->m_Teams.Remove(i));
        break;
    }
    // Without a save writer (no scheme control) the change lives until the program ends; a
    // failed write leaves the previous save game whole.
    if (ZefFailed(ZNWriteSaveGame()))
        TeamValues::LogLine("ERROR: the save game could not be written\n");
    if (removed)
        LoadTeam("", true);
    else
        TeamValues::LogLine("ERROR: Team '" + name + "' does not exist \n");
}

void TeamControlService::CheckTeamName(const char* argument)
{
    if (argument == nullptr || argument[0] == '\0')
        return;
    TeamDataColective* barracks = TeamValues::FindBarracks();
    if (barracks == nullptr)
        return;
    if (std::string(argument) == "Find New") {
        const std::string base = TeamValues::Text("Lang.HumanTeam");
        // At most 20 names are taken, so one of the first 21 candidates is free.
        for (uint32_t k = 1; k <= kMaxTeams + 1 + barracks->m_Teams.GetCount(); ++k) {
            const std::string candidate = base + " " + std::to_string(k);
            if (TeamValues::FindTeam(barracks, candidate.c_str()) == nullptr) {
                TeamValues::SetText("User.TeamName", candidate.c_str());
                break;
            }
        }
        return;
    }
    const std::string candidate = TeamValues::Text("User.TeamName");
    bool refused = TeamNameRules::IsRefusedTeamNameShape(candidate);
    if (!refused) {
        // A team may not be called like a data value either ("User.Skill", "Flag.UK").
        DataResourceKind kind = kDRK_Undefined;
        refused = TeamValues::FindTeam(barracks, candidate.c_str()) != nullptr ||
                  ZefSucceeded(ZNGetDataType(candidate.c_str(), &kind));
    }
    SetDataNumber(argument, refused ? 1 : 0);
}

bool TeamControlService::IsRoomInBarracks()
{
    const TeamDataColective* barracks = TeamValues::FindBarracks();
    return barracks != nullptr && barracks->m_Teams.GetCount() < kMaxTeams;
}

bool TeamControlService::IsRoomForComputerTeam()
{
    uint32_t computer = 0;
    uint32_t human = 0;
    if (TeamValues::FindBarracks() == nullptr)
        return false;
    (void)CountBarracksTeams(&computer, &human);
    return computer < kMaxComputerTeams;
}

uint32_t TeamControlService::CountBarracksTeams(uint32_t* computer, uint32_t* human)
{
    uint32_t computerCount = 0;
    uint32_t humanCount = 0;
    if (const TeamDataColective* barracks = TeamValues::FindBarracks()) {
        for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
            const StoredTeamData* team = barracks->m_Teams[i];
            if (team == nullptr)
                continue;
            if (team->m_Skill != 0)
                ++computerCount;
            else
                ++humanCount;
        }
    }
    if (computer != nullptr)
        *computer = computerCount;
    if (human != nullptr)
        *human = humanCount;
    return computerCount + humanCount;
}
