// Teams in a game: the four team slots of the next game's set-up ("GM.GameInitData"), filled
// from the stored teams, updated, compacted when a team leaves and emptied; the team-list
// commands of the set-up screen, the start check that enables the start button, and the queries
// of the game browser and the front end.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SoundBankData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"

#include <algorithm>
#include <string>

namespace {

// The special weapon choice 0 to 3 as an inventory id: banana bomb, the rido-viri, old woman,
// super sheep.
constexpr int32_t kSpecialWeaponIds[] = {7, 6, 17, 19};

// A team record's special weapon as an inventory id: a choice 0 to 3 is mapped, one of the four
// ids stays, anything else is the first choice's.
int32_t SpecialWeaponIdOf(int32_t value)
{
    if (value >= 0 && value < 4)
        return kSpecialWeaponIds[value];
    for (int32_t id : kSpecialWeaponIds)
        if (value == id)
            return id;
    return kSpecialWeaponIds[0];
}

uint32_t SlotsInUse(const GameInitData& init)
{
    return std::min(init.m_NumberOfTeams, GameInitData::kTeamSlots);
}

// The slot index (0 to 3) of the slot in use with that name, searching from the last one down;
// -1 when none has it.
int32_t LastSlotNamed(const GameInitData& init, const char* name)
{
    for (uint32_t i = SlotsInUse(init); i-- > 0;)
        if (init.GetTeamName(i) == name)
            return int32_t(i);
    return -1;
}

bool IsNetworkGameType()
{
    return TeamValues::Text("GameOver.GameType") == "Network";
}

void RefreshTeamTables()
{
    TeamValues::BroadcastText("FE.PopulateTable", "TeamsInLocalGame");
    if (IsLocalGame())
        TeamValues::BroadcastText("FE.PopulateTable", "Barracks");
}

} // namespace

bool TeamControlService::IsKnownSpeechBank(const char* bank)
{
    XContainer* record = nullptr;
    if (bank == nullptr || ZefFailed(ZNGetDataContainer("FE.SoundBankStore", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SoundBankColective::sClass))
        return false;
    const auto* store = static_cast<const SoundBankColective*>(record);
    for (uint32_t i = 0; i < store->m_SoundBanks.GetCount(); ++i)
        if (store->m_SoundBanks[i] != nullptr && store->m_SoundBanks[i]->m_RealName == bank)
            return true;
    return false;
}

namespace {

// The Grib places of the game: one fewer in a network game for four players with two teams in.
uint64_t GribPlaceLimit(const GameInitData& init)
{
    if (!IsLocalGame() && TeamValues::Number("ZNNET.Value.MaxPlayers") == 4 && init.m_NumberOfTeams == 2)
        return TeamControlService::kNetworkTwoTeamGribPlaces;
    return TeamControlService::kGribPlaces;
}

// The Gribs of the slots in use but one (none left out: kSlots).
uint64_t GribsInUse(const GameInitData& init, uint32_t leftOut)
{
    uint64_t used = 0;
    for (uint32_t i = 0; i < SlotsInUse(init); ++i)
        if (i != leftOut)
            used += init.GetTeamNumOfGribs(i);
    return used;
}

} // namespace

uint32_t TeamControlService::GribsForNewTeam() const
{
    const GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr)
        return 0;
    const uint64_t limit = GribPlaceLimit(*init);
    const uint64_t used = GribsInUse(*init, kSlots);
    if (used >= limit)
        return 0;
    return uint32_t(std::min<uint64_t>(limit - used, kMaxGribsPerTeam));
}

uint32_t TeamControlService::FreeAlliedGroup() const
{
    const GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr)
        return 0;
    for (uint32_t group = 0; group < kSlots; ++group) {
        bool taken = false;
        for (uint32_t i = 0; i < SlotsInUse(*init) && !taken; ++i)
            taken = init->GetTeamAlliedGroup(i) == group;
        if (!taken)
            return group;
    }
    return 0;
}

uint32_t TeamControlService::AddTeamToGame(StoredTeamData* team, const char* tableName, uint32_t alliedGroup)
{
    if (team == nullptr || IsTeamInGame(team->m_TeamName.c_str()))
        return 1;
    const std::string nickname = TeamValues::Text("GS.Login.Nick");
    GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr)
        return 1;
    // The free slot is tested before anything changes: a full game changes nothing and reports
    // that the team did not join.
    const uint32_t slot = SlotsInUse(*init);
    if (slot >= kSlots)
        return 1;
    const uint32_t gribs = GribsForNewTeam();
    if (gribs == 0)
        return 1;
    const bool localGame = IsLocalGame();
    // In a network game the team comes from another player: it is put in order, or refused,
    // before it takes the slot.
    if (!localGame && !CheckPeerTeam(team))
        return 1;
    if (!IsKnownSpeechBank(team->m_Speech.c_str()))
        team->m_Speech = "voclassi";
    // A network team is played here when this player's nickname plays it; no nickname plays
    // a team without a player.
    const bool local = localGame || (!nickname.empty() && nickname == team->m_Player.c_str());
    // A group beyond the four sides is taken as a request for a free one.
    if (alliedGroup == kAnyAlliedGroup || alliedGroup >= kSlots)
        alliedGroup = FreeAlliedGroup();
    init->FillTeamSlot(slot, *team, SpecialWeaponIdOf(team->m_SWeapon), gribs, alliedGroup, local);
    if (localGame) {
        // The slot gets a record of its own: another slot may still refer to the old one.
        ZefPtr<StoreWeaponFactory> weapon = TeamValues::NewRecord<StoreWeaponFactory>();
        if (weapon != nullptr) {
            StoreWeaponFactory* old = init->GetTeamCustomWeapon(slot);
            if (old != nullptr)
                (void)XContainer::CopyFields(weapon.Get(), old);
            LoadWeaponInto(team->m_CustomWeapon.c_str(), weapon.Get());
            init->SetTeamCustomWeapon(slot, weapon.Get());
        }
    } else {
        // A team added from the edit values has no special-weapon records yet: it gets the defaults.
        if (team->m_SecretWeapon.Get() == nullptr || team->m_SecretWeaponCluster.Get() == nullptr)
            SetDefaultSecretWeapon(team);
        ZefPtr<StoreWeaponFactory> weapon = TeamValues::NewRecord<StoreWeaponFactory>();
        if (weapon != nullptr) {
            weapon->m_Weapon.Set(team->m_SecretWeapon.Get());
            weapon->m_Cluster.Set(team->m_SecretWeaponCluster.Get());
            if (WeaponFactoryContainer* shared = weapon->m_Weapon.Get()) {
                std::string name;
                if (!TeamValues::ReadText(team->m_CustomWeapon.c_str(), &name))
                    name = team->m_CustomWeapon.c_str();
                shared->m_Name = name.c_str();
            }
            init->SetTeamCustomWeapon(slot, weapon.Get());
        }
    }
    team->m_InGame = true;
    init->m_NumberOfTeams = slot + 1;
    // The drive tests wait for this line.
    TeamValues::LogLine("Team '" + std::string(team->m_TeamName.c_str()) + "' joins the game in slot " +
                        std::to_string(slot + 1) + "\n");
    TeamValues::BroadcastText("FE.PopulateTable", tableName);
    TeamValues::BroadcastText("FE.PopulateTable", "TeamsInLocalGame");
    return 0;
}

uint32_t TeamControlService::UpdateTeamInGame(const StoredTeamData* team, uint32_t alliedGroup, uint32_t numOfGribs,
                                              int32_t handicap)
{
    GameInitData* init = TeamValues::FindGameInit();
    if (team == nullptr || init == nullptr)
        return 0;
    const int32_t found = LastSlotNamed(*init, team->m_TeamName.c_str());
    if (found < 0)
        return 0; // no slot of that name: nothing
    const uint32_t slot = uint32_t(found);
    // The record comes from the game browser, in a network game from another player: a checked
    // copy reaches the slot, never the record itself.
    ZefPtr<StoredTeamData> checked = TeamValues::NewRecord<StoredTeamData>();
    if (checked == nullptr || ZefFailed(XContainer::CopyFields(checked.Get(), team)) || !CheckPeerTeam(checked.Get()))
        return 0;
    checked->m_SWeapon = SpecialWeaponIdOf(team->m_SWeapon);
    // The counts stay within the game: one of the four sides (another keeps the slot's), at
    // least one Grib and no more than a team's names and the places the other slots leave (none
    // left keeps the slot's count), a handicap of -1, 0 or 1.
    if (alliedGroup >= kSlots)
        alliedGroup = init->GetTeamAlliedGroup(slot);
    const uint64_t limit = GribPlaceLimit(*init);
    const uint64_t others = GribsInUse(*init, slot);
    const uint32_t most = uint32_t(std::min<uint64_t>(others < limit ? limit - others : 0, kGribNames));
    numOfGribs = most == 0 ? init->GetTeamNumOfGribs(slot) : std::clamp<uint32_t>(numOfGribs, 1, most);
    handicap = std::clamp<int32_t>(handicap, -1, 1);
    (void)init->PutStoredTeam(*checked, alliedGroup, numOfGribs, handicap); // the slot was found above
    return 0;
}

void TeamControlService::AddBarracksTeamToGame(const char* name)
{
    const GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr || SlotsInUse(*init) >= kSlots)
        return;
    if (StoredTeamData* team = TeamValues::FindTeam(TeamValues::FindBarracks(), name))
        (void)AddTeamToGame(team, "Barracks", kAnyAlliedGroup); // a refusal leaves the game as it was
}

void TeamControlService::RemoveTeamFromGame(const char* name)
{
    const bool allies = sAlliesQuery != nullptr && sAlliesQuery();
    GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr || name == nullptr || SlotsInUse(*init) == 0)
        return;
    uint32_t slot = 0;
    if (init->FindTeamByName(name, &slot) != S_OK)
        return;
    // The later teams move down with their own fields and weapon references; no record that a
    // stored team shares is written.
    if (ZefFailed(init->RemoveTeam(slot, allies)))
        return;
    TeamDataColective* barracks = TeamValues::FindBarracks();
    if (barracks == nullptr)
        return;
    if (StoredTeamData* team = TeamValues::FindTeam(barracks, name))
        team->m_InGame = false;
    RefreshTeamTables();
    // Rounds won move with their teams.
    for (uint32_t i = slot; i < init->m_NumberOfTeams; ++i) {
        const TeamPersistDataContainer* next = ZNGetTeamPersistData(int32_t(i + 1));
        GameDataWriteHandle handle;
        TeamPersistDataContainer* current = ZNGetTeamPersistDataForWrite(int32_t(i), &handle);
        if (current != nullptr && next != nullptr)
            current->m_RoundsWon = next->m_RoundsWon;
    }
}

void TeamControlService::RemoveSelectedTeam(const char* name)
{
    if (IsNetworkGameType())
        TeamValues::BroadcastText("GS.RemoveSelectedTeam", name);
    else
        RemoveTeamFromGame(name);
}

void TeamControlService::RemoveAllTeamsFromGame()
{
    GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr || init->m_NumberOfTeams == 0)
        return;
    init->m_NumberOfTeams = 0;
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        init->ClearTeamSlot(slot);
    if (TeamDataColective* barracks = TeamValues::FindBarracks())
        for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i)
            if (StoredTeamData* team = barracks->m_Teams[i])
                team->m_InGame = false;
    RefreshTeamTables();
}

void TeamControlService::SetTeamLocal(const char* name)
{
    GameInitData* init = TeamValues::FindGameInit();
    uint32_t slot = 0;
    if (init != nullptr && init->FindTeamByName(name, &slot) == S_OK)
        init->SetTeamIsLocal(slot, true);
}

void TeamControlService::CheckGameStart(const char* gameType)
{
    if (gameType == nullptr || gameType[0] == '\0') {
        SetDataNumber("FE.CanGameStart", 0);
        return;
    }
    std::string text = TeamValues::Text("FE.Tip.StartGame");
    int32_t start = 0;
    int32_t full = 0;
    const GameInitData* init = TeamValues::FindGameInit();
    if (std::string(gameType) == "LocalGame" && init != nullptr) {
        const uint32_t teams = SlotsInUse(*init);
        if (teams < 2) {
            text = TeamValues::Text("FE.Tip.Please");
        } else {
            bool groups[kSlots] = {};
            uint32_t marked = 0;
            for (uint32_t i = 0; i < teams; ++i) {
                const uint32_t group = init->GetTeamAlliedGroup(i);
                if (group < kSlots && !groups[group]) {
                    groups[group] = true;
                    ++marked;
                }
            }
            if (marked < 2)
                text = TeamValues::Text("FE.Tip.Please");
            else
                start = 1;
            uint64_t gribs = 0;
            for (uint32_t i = 0; i < 3; ++i)
                gribs += init->GetTeamNumOfGribs(i);
            full = teams >= kSlots || gribs >= kGribPlaces ? 1 : 0;
        }
    }
    TeamValues::SetText("Game.Start.Text", text.c_str());
    SetDataNumber("FE.CanGameStart", start);
    SetDataNumber("FE.CanWeAddTeam", full);
    // The drive tests press start once it is logged as open.
    TeamValues::LogLine(start != 0 ? "The set-up's game can start\n" : "The set-up's game cannot start yet\n");
}

bool TeamControlService::IsTeamInGame(const char* name) const
{
    const GameInitData* init = TeamValues::FindGameInit();
    return init != nullptr && name != nullptr && init->FindTeamByName(name, nullptr) == S_OK;
}

bool TeamControlService::IsTeamLocal(const char* name) const
{
    const GameInitData* init = TeamValues::FindGameInit();
    uint32_t slot = 0;
    return init != nullptr && init->FindTeamByName(name, &slot) == S_OK && init->GetTeamIsLocal(slot);
}

std::string TeamControlService::TeamNameOfPlayer(const char* player) const
{
    const GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr || player == nullptr)
        return std::string();
    for (uint32_t i = SlotsInUse(*init); i-- > 0;)
        if (init->GetTeamPlayer(i) == player)
            return init->GetTeamName(i).c_str();
    return std::string();
}

bool TeamControlService::HasMoreThanOneSide() const
{
    const GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr)
        return false;
    for (uint32_t i = 1; i < SlotsInUse(*init); ++i)
        if (init->GetTeamAlliedGroup(i) != init->GetTeamAlliedGroup(0))
            return true;
    return false;
}

void TeamControlService::PrepareTeamListCommand(const char* command)
{
    std::string text = command != nullptr ? command : "";
    GameInitData* init = TeamValues::FindGameInit();
    if (init == nullptr)
        return;
    if (text.size() == 7 && text.compare(0, 6, "Select") == 0) {
        // "Select1" .. "Select4": another character names no slot.
        const char digit = text[6];
        if (digit < '1' || digit > '4')
            return;
        TeamValues::SetText("ZNFE.TeamSelectedName", init->GetTeamName(uint32_t(digit - '1')).c_str());
        text = "Select";
    }
    const std::string selected = TeamValues::Text("ZNFE.TeamSelectedName");
    const int32_t slot = LastSlotNamed(*init, selected.c_str());
    if (slot < 0)
        return;
    if (text == "Select") {
        SetDataNumber("ZNFE.TeamSelectedGribs", int32_t(init->GetTeamNumOfGribs(uint32_t(slot))));
        SetDataNumber("ZNFE.TeamSelectedHandicap", init->GetTeamHandicap(uint32_t(slot)));
        SetDataNumber("ZNFE.TeamSelectedAlliedGroup", int32_t(init->GetTeamAlliedGroup(uint32_t(slot))));
    } else if (text == "Update") {
        // The values come from the menus: a Grib count or group outside the game's limits is
        // brought within them.
        const int32_t gribs = std::clamp(TeamValues::Number("ZNFE.TeamSelectedGribs"), 0, int32_t(kGribNames));
        const int32_t group = std::clamp(TeamValues::Number("ZNFE.TeamSelectedAlliedGroup"), 0, int32_t(kSlots - 1));
        init->SetTeamNumOfGribs(uint32_t(slot), uint32_t(gribs));
        init->SetTeamHandicap(uint32_t(slot), TeamValues::Number("ZNFE.TeamSelectedHandicap"));
        init->SetTeamAlliedGroup(uint32_t(slot), uint32_t(group));
        if (!IsLocalGame())
            TeamValues::Broadcast("GS.UpdateTeam");
    } else if (text == "RemoveTeam") {
        if (IsLocalGame())
            RemoveTeamFromGame(selected.c_str());
        else
            TeamValues::BroadcastText("GS.RemoveTeam", selected.c_str());
    }
}
