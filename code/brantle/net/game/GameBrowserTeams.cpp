// The team set-up of a game's lobby: the teams each machine keeps (TeamEntry, sorted by owner),
// the requests a player sends the host to add, remove or change a team, the host's arbitration
// of them, and the set-up "GM.GameInitData" rebuilt from the entries after every change.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "code/brantle/net/game/GameBrowserBase.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Allied groups a team can be in; anything else asks the team service for a free one.
constexpr uint32_t kTeamsAlliedGroups = 4;
constexpr uint32_t kTeamsMaxGribs = 4;
// Stands for "no time-out running" in m_AddTeamTimeout and m_RemoveTeamTimeout.
constexpr uint32_t kTeamsNoTimeout = 0xFFFF;

// Makes a record through its class object. The pointer is empty when that fails, so callers test
// it before use.
template <class Record> ZefPtr<Record> TeamsNew()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Borrows the set-up record, or gives null when it is missing or of another class. The methods
// here fetch it anew rather than keep the pointer.
GameInitData* TeamsGameInit()
{
    XContainer* record = nullptr;
    if (ZNGetDataContainer("GM.GameInitData", &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        return nullptr;
    return static_cast<GameInitData*>(record);
}

uint32_t TeamsSlotsInUse(const GameInitData& init)
{
    // Clamped so that a bad team count can't lead a loop past the last slot.
    return std::min(init.m_NumberOfTeams, GameInitData::kTeamSlots);
}

void TeamsInfo(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// A team sent by a peer names a team: without a record or a name nothing can be done with it.
bool TeamsIsNamed(const StoredTeamData* team)
{
    return team != nullptr && team->m_TeamName.GetText()[0] != '\0';
}

// Safe to call with nothing running: 0 and kTeamsNoTimeout are skipped, and the handle ends as
// kTeamsNoTimeout in each case, so a second call does nothing.
void TeamsCancelRelay(uint32_t* handle)
{
    if (*handle != kTeamsNoTimeout && *handle != 0)
        if (XMessageRelayService* relay = XMessageRelayService::Get())
            (void)relay->CancelMessage(int32_t(*handle)); // one already delivered has no handle left
    *handle = kTeamsNoTimeout;
}

// Relayed messages are due by the task manager's clock.
uint32_t TeamsTaskTime()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

// The time-out carries no text: a relayed record outlives any text it could point at.
uint32_t TeamsRelayTimeout(const char* name, uint32_t delayMs)
{
    XMessageRelayService* relay = XMessageRelayService::Get();
    const int32_t id = ZNFindMessageId(name);
    if (relay == nullptr || id == -1)
        return kTeamsNoTimeout;
    TaskMessage* record = ZefNewMessage<TaskMessage>(uint16_t(id));
    if (record == nullptr)
        return kTeamsNoTimeout;
    const int32_t handle = relay->RelayMessage(record, TeamsTaskTime() + delayMs);
    // The relay reports failure by a negative handle, which becomes the one "none" value that
    // TeamsCancelRelay knows.
    return handle < 0 ? kTeamsNoTimeout : uint32_t(handle);
}

// The team of a set-up slot as a stored team: its name, player, look and Grib names.
void TeamsCopySlot(const GameInitData& init, uint32_t slot, StoredTeamData* team)
{
// The set-up has no array of teams but separate fields for each, numbered from 1, so the number is
// pasted into the field names. Slot 0 reads m_T1_Name and slot 3 reads m_T4_Name. A look field
// added to the set-up must be added here too, or SendSelectedTeamUpdate will not pass it on.
#define ZN_TEAMS_COPY_SLOT(n)                                                                                          \
    team->m_TeamName = init.m_T##n##_Name;                                                                             \
    team->m_Player = init.m_T##n##_Player;                                                                             \
    team->m_Flag = init.m_T##n##_Flag;                                                                                 \
    team->m_SWeapon = init.m_T##n##_SWeapon;                                                                           \
    team->m_Grave = init.m_T##n##_Grave;                                                                               \
    team->m_Skill = init.m_T##n##_Skill;                                                                               \
    team->m_Speech = init.m_T##n##_Speech;                                                                             \
    team->m_Hat = init.m_T##n##_HatAttachment;                                                                         \
    team->m_Gloves = init.m_T##n##_GlovesAttachment;                                                                   \
    team->m_Tash = init.m_T##n##_TashAttachment;                                                                       \
    team->m_Glasses = init.m_T##n##_GlassesAttachment;                                                                 \
    names = {&init.m_T##n##_W1_Name, &init.m_T##n##_W2_Name, &init.m_T##n##_W3_Name,                                   \
             &init.m_T##n##_W4_Name, &init.m_T##n##_W5_Name, &init.m_T##n##_W6_Name};
    std::array<const XString*, GameInitData::kGribsPerTeam> names{};
    switch (slot) {
    case 0:
        ZN_TEAMS_COPY_SLOT(1)
        break;
    case 1:
        ZN_TEAMS_COPY_SLOT(2)
        break;
    case 2:
        ZN_TEAMS_COPY_SLOT(3)
        break;
    case 3:
        ZN_TEAMS_COPY_SLOT(4)
        break;
    // A slot beyond the fourth leaves the team as it came.
    default:
        return;
    }
#undef ZN_TEAMS_COPY_SLOT
    // The names are copied after the switch, from the addresses the macro gathered. If the array
    // can't be edited, the team keeps its other fields and gets no names from here.
    XString* out = team->m_Gribs.Edit(uint32_t(names.size()));
    for (uint32_t i = 0; out != nullptr && i < names.size(); ++i)
        out[i] = *names[i];
}

} // namespace

// Compares names exactly, capitals included. With a null owner a team of that name counts whoever
// brought it; with an owner it must be that player's.
bool GameBrowserBase::HasTeamNamed(const char* teamName, const char* owner) const
{
    if (teamName == nullptr)
        return false;
    for (const TeamEntry& entry : m_TeamEntries)
        if (entry.Team && std::strcmp(entry.Team->m_TeamName.GetText(), teamName) == 0 &&
            (owner == nullptr || std::strcmp(entry.Team->m_Player.GetText(), owner) == 0))
            return true;
    return false;
}

// Counts up from 2 until no entry has the name: if "Reds" and "Reds (2)" are in the game, the
// answer is "Reds (3)". The entries are finite, so the loop ends. The plain name itself is never
// given back, even when it is free.
std::string GameBrowserBase::FreeTeamName(const char* teamName) const
{
    const std::string name = teamName != nullptr ? teamName : "";
    for (uint32_t n = 2;; ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        // Cut to the longest text a peer's team name may be, never inside a character.
        size_t keep = std::min(name.size(), kMaxPeerTextLength - suffix.size());
        // A UTF-8 byte of the form 10xxxxxx continues a character. If the cut would fall between
        // the bytes C3 and A9 of one letter, name[keep] is A9, so keep steps back once and both
        // bytes are dropped.
        while (keep > 0 && keep < name.size() && (uint8_t(name[keep]) & 0xC0) == 0x80)
            --keep;
        const std::string candidate = name.substr(0, keep) + suffix;
        if (!HasTeamNamed(candidate.c_str()))
            return candidate;
    }
}

void GameBrowserBase::DropTeamEntriesOf(const char* nick)
{
    // Entries without a team go in any case, and with a null nick they are all that goes. The
    // set-up is not rebuilt here, so a caller that needs it to match must call RebuildSetup
    // afterwards.
    std::erase_if(m_TeamEntries, [nick](const TeamEntry& entry) {
        return !entry.Team || (nick != nullptr && std::strcmp(entry.Team->m_Player.GetText(), nick) == 0);
    });
}

// Withdraws the player's present team, fills a TeamMessage from the stored team and sends it to
// the host. No entry is made here: that happens in OnTeamAdd once the request has been accepted.
// S_FALSE means that the barracks have no team of this name.
ZefResult GameBrowserBase::AddTeam(const char* teamName)
{
    const std::string name = teamName != nullptr ? teamName : "";
    TeamsInfo("GameBrowser::AddTeam() - asking host to add team " + name + "\r\n");
    SetBusy(true);
    // A player has one team: the one chosen before is withdrawn first, its Grib count kept.
    uint32_t keptGribs = 0;
    if (const GameInitData* init = TeamsGameInit()) {
        // The team is always the local player's: without a chosen player the withdrawn team is
        // the local player's too, or a second pick would leave the player with two teams.
        std::string chooser = SetUpText("ZNNET.SelectedPlayerNick");
        if (chooser.empty())
            chooser = m_LocalNick;
        for (uint32_t slot = 0; slot < TeamsSlotsInUse(*init); ++slot) {
            if (init->GetTeamPlayer(slot) != chooser.c_str())
                continue;
            // Read before the removal, which can rebuild the set-up and close up its slots. For
            // the same reason the name is copied first and the loop ends right after the removal.
            keptGribs = init->GetTeamNumOfGribs(slot);
            const std::string old = init->GetTeamName(slot).GetText();
            (void)RemoveTeam(old.c_str());
            break;
        }
    }
    TeamDataColective* barracks = TeamValues::FindBarracks();
    if (barracks == nullptr) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create data resource : DATA.TeamBarracks\n";
        SetBusy(false);
        return E_FAIL;
    }
    StoredTeamData* team = TeamValues::FindTeam(barracks, name.c_str());
    if (team == nullptr) {
        SetBusy(false);
        return S_FALSE;
    }
    // The barracks' own record is filled in for the message, so its custom weapon text is set
    // aside here and written back once the message is complete.
    const std::string customWeapon = team->m_CustomWeapon.GetText();
    TeamControlService* teams = TeamControlService::GetInstance();
    if (teams != nullptr)
        TeamControlService::LoadWeaponInto(customWeapon.c_str(), team);
    // The host refuses a guest's team whose player is not the sender, so the team must carry the
    // same nick as the message.
    team->m_Player = XString(m_LocalNick.c_str());
    ZefPtr<TeamMessage> message = TeamsNew<TeamMessage>();
    if (!message)
        return E_OUTOFMEMORY;
    const uint32_t free = teams != nullptr ? teams->GribsForNewTeam() : 0;
    // The places of the withdrawn team are added to the free ones and capped at four: 2 free and 4
    // kept give 4, while 0 free and 3 kept give 3.
    message->m_GribCount = std::min(kTeamsMaxGribs, free + keptGribs);
    message->m_Nick = XString(m_LocalNick.c_str());
    message->m_Team.Set(team);
    message->m_Action = kAction_Add;
    message->m_Alliance = teams != nullptr ? teams->FreeAlliedGroup() : 0;
    message->m_InvertX = SetUpInt("Camera.InvertX") == 1;
    message->m_InvertY = SetUpInt("Camera.InvertY") == 1;
    message->m_InvertYFP = SetUpInt("Camera.InvertYFP") == 1;
    team->m_CustomWeapon = XString(customWeapon.c_str());
    // Another player's team has this name (every barracks starts with the same one): this team
    // asks to join under a name of its own, which every machine then knows it by. The stored
    // team keeps its name.
    if (HasTeamNamed(name.c_str()) && !HasTeamNamed(name.c_str(), m_LocalNick.c_str())) {
        ZefPtr<StoredTeamData> renamed = TeamsNew<StoredTeamData>();
        if (!renamed || ZefFailed(XContainer::CopyFields(renamed.Get(), team)))
            return E_FAIL;
        // The new name goes into the copy alone. With "Reds" taken, the request goes out as "Reds
        // (2)".
        renamed->m_TeamName = XString(FreeTeamName(name.c_str()).c_str());
        message->m_Team.Set(renamed.Get());
    }
    return SendToHost(message.Get());
}

// Asks the host to withdraw a team and starts a time-out in case no answer comes. The team itself
// is taken out in OnTeamRemoved, which also cancels the time-out.
ZefResult GameBrowserBase::RemoveTeam(const char* teamName)
{
    if (teamName == nullptr)
        return S_FALSE;
    // An earlier request's time-out is cancelled first; its handle would otherwise be overwritten
    // and could no longer be cancelled.
    TeamsCancelRelay(&m_RemoveTeamTimeout);
    m_RemoveTeamTimeout =
        TeamsRelayTimeout("GS.RemoveTeamTimeout", uint32_t(ZNDataWholeOr("GS.ModifyTeamTimeout", 10000)));
    ZefPtr<TeamMessage> message = TeamsNew<TeamMessage>();
    if (!message)
        return E_OUTOFMEMORY;
    StoredTeamData* team = nullptr;
    // A guest looks among its stored teams first and turns to the entries when the name is not
    // there.
    if (!m_IsHost)
        team = TeamValues::FindTeam(TeamValues::FindBarracks(), teamName);
    // The host names the game's own team; so does a guest whose team the host renamed on arrival.
    for (const TeamEntry& entry : m_TeamEntries)
        if (team == nullptr && entry.Team && std::strcmp(entry.Team->m_TeamName.GetText(), teamName) == 0 &&
            (m_IsHost || m_LocalNick == entry.Team->m_Player.GetText()))
            team = entry.Team.Get();
    // Stays null when neither search finds the name; OnTeamRemove then removes nothing.
    message->m_Team.Set(team);
    message->m_Nick = XString(m_LocalNick.c_str());
    message->m_Action = kAction_Remove;
    return SendToHost(message.Get());
}

// Sends a team message to the handler for its action. The same code runs on the host and on the
// guests, and the handlers tell the two apart by m_IsHost and by whether the sender's nick is the
// host's.
ZefResult GameBrowserBase::HandleTeamMessage(TeamMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    const bool fromHost = IsHostNick(message->m_Nick.GetText());
    ZefResult result = S_OK;
    switch (message->m_Action) {
    case kAction_Add:
        result = OnTeamAdd(fromHost, message);
        break;
    case kAction_Remove:
        result = OnTeamRemove(fromHost, message);
        break;
    case kAction_Update:
        result = OnTeamUpdate(fromHost, message);
        break;
    case kAction_AddDenied:
        result = OnTeamAddDenied(message->m_Team.Get());
        break;
    case kAction_RequestDigest:
        // A newcomer asks for the teams, and the host alone answers. The teams go out before the
        // welcome, and if sending them fails the welcome is held back.
        if (m_IsHost) {
            result = SendTeamsTo(message->m_Team.Get(), message->m_Nick.GetText());
            if (!ZefFailed(result))
                result = SendWelcome(message->m_Nick.GetText());
        }
        break;
    default:
        break;
    }
    // S_FALSE also ends here: a refused or empty request changed no team, so the start switch
    // needs no new look.
    if (result != S_OK)
        return result;
    (void)UpdateStartSwitch();
    return S_OK;
}

// On a guest this carries out what the host has decided. On the host it judges the request, adds
// the team and passes the message on to the other players with the final group.
ZefResult GameBrowserBase::OnTeamAdd(bool fromHost, TeamMessage* message)
{
    StoredTeamData* team = message->m_Team.Get();
    if (!TeamsIsNamed(team))
        return S_FALSE;
    if (!m_IsHost) {
        // An add that does not come from the host is ignored, since the host has not ruled on it
        // yet.
        if (fromHost)
            (void)AddTeamEntry(team, message->m_Handicap, message->m_Alliance, message->m_GribCount, message->m_InvertX,
                               message->m_InvertY, message->m_InvertYFP);
        return S_OK;
    }
    if (fromHost) {
        // The host's own request is handled here: a name already in the game is refused at once
        // instead of being told to everyone, who would keep the team they have.
        if (HasTeamNamed(team->m_TeamName.GetText())) {
            (void)OnTeamAddDenied(team);
            return S_FALSE;
        }
    } else if (HasTeamNamed(team->m_TeamName.GetText()) ||
               std::strcmp(team->m_Player.GetText(), message->m_Nick.GetText()) != 0) {
        // A guest brings only a team of its own, and only one of a name nobody brought yet.
        message->m_Action = kAction_AddDenied;
        (void)SendToPlayerChannel(message->m_Nick.GetText(), message);
        return S_FALSE;
    }
    // The host's own request already holds a group from its team service. A guest's choice is
    // replaced by one the host picks, because the guest may not know of teams that have just
    // joined.
    uint32_t group = message->m_Alliance;
    if (!fromHost) {
        const TeamControlService* teams = TeamControlService::GetInstance();
        if (teams == nullptr)
            return E_FAIL;
        group = teams->FreeAlliedGroup();
    }
    (void)AddTeamEntry(team, message->m_Handicap, group, message->m_GribCount, message->m_InvertX, message->m_InvertY,
                       message->m_InvertYFP);
    // The message goes out under the host's nick. With the guest's nick still in it, the other
    // machines would take it for an unjudged request and ignore it.
    message->m_Nick = XString(m_LocalNick.c_str());
    message->m_Alliance = group;
    (void)SendToAllPlayers(message, false);
    return S_OK;
}

// A removal under the host's nick is carried out at once on any machine. One under a guest's nick
// is judged by the host, which then repeats it under its own name.
ZefResult GameBrowserBase::OnTeamRemove(bool fromHost, TeamMessage* message)
{
    StoredTeamData* team = message->m_Team.Get();
    if (fromHost && TeamsIsNamed(team))
        (void)OnTeamRemoved(team);
    if (m_IsHost && !fromHost && TeamsIsNamed(team)) {
        // A guest withdraws only a team it brought.
        bool owns = false;
        // Name and player must match in the same entry; knowing another player's team name is not
        // enough.
        for (const TeamEntry& entry : m_TeamEntries)
            owns =
                owns || (entry.Team && std::strcmp(entry.Team->m_TeamName.GetText(), team->m_TeamName.GetText()) == 0 &&
                         std::strcmp(entry.Team->m_Player.GetText(), message->m_Nick.GetText()) == 0);
        if (owns) {
            (void)OnTeamRemoved(team);
            // The guests obey only the host's nick, so it replaces the sender's before the message
            // is passed on.
            message->m_Nick = XString(m_LocalNick.c_str());
            (void)SendToAllPlayers(message, false);
        }
    }
    SetUpBroadcastText("FE.PopulateTable", "TeamsNetwork");
    return S_OK;
}

// Takes over a change the host made to a team. The host skips it, as its own set-up was the source
// of the change.
ZefResult GameBrowserBase::OnTeamUpdate(bool fromHost, TeamMessage* message)
{
    StoredTeamData* team = message->m_Team.Get();
    if (m_IsHost || !fromHost || !TeamsIsNamed(team))
        return S_OK;
    if (TeamControlService* teams = TeamControlService::GetInstance())
        (void)teams->UpdateTeamInGame(team, message->m_Alliance, message->m_GribCount, message->m_Handicap);
    uint32_t slot = 0;
    // The set-up has been changed by now, and its values are copied back into the entry. Without
    // this the next RebuildSetup would bring back the old group, Grib count and handicap.
    if (const GameInitData* init = TeamsGameInit())
        if (init->FindTeamByName(team->m_TeamName.GetText(), &slot) == S_OK)
            UpdateTeamEntry(slot);
    SetUpBroadcastText("FE.PopulateTable", "TeamsNetwork");
    return S_OK;
}

ZefResult GameBrowserBase::OnTeamAddDenied(const StoredTeamData* team)
{
    // The refusal names the team, and its player decides who is told. Other players' machines do
    // nothing, and their busy state is left alone.
    if (team != nullptr && m_LocalNick == team->m_Player.GetText()) {
        SetBusy(false);
        SetUpBroadcastText("FE.ShowError", "GS.Error.DuplicateTeam");
    }
    return S_OK;
}

ZefResult GameBrowserBase::OnTeamRemoved(const StoredTeamData* team)
{
    // The awaited answer has come, so the time-out RemoveTeam started must not fire any more.
    TeamsCancelRelay(&m_RemoveTeamTimeout);
    return team != nullptr ? RemoveTeamLocally(team->m_TeamName.GetText()) : S_FALSE;
}

// Adds a copy of the team to the sorted entries and rebuilds the set-up from them. A name already
// present gives S_FALSE and changes nothing, so a team that the host sends twice is entered once.
ZefResult GameBrowserBase::AddTeamEntry(StoredTeamData* team, int32_t handicap, uint32_t alliedGroup,
                                        uint32_t gribCount, bool invertX, bool invertY, bool invertYFP)
{
    if (!TeamsIsNamed(team) || HasTeamNamed(team->m_TeamName.GetText()))
        return S_FALSE;
    TeamsInfo(std::string("Adding team ") + team->m_TeamName.GetText() + " for player " + team->m_Player.GetText() +
              " as alliance " + std::to_string(alliedGroup) + "\r\n");
    // The entry keeps a copy: the message that brought the team is a peer's and goes away.
    ZefPtr<StoredTeamData> copy = TeamsNew<StoredTeamData>();
    if (!copy || ZefFailed(XContainer::CopyFields(copy.Get(), team)))
        return E_FAIL;
    TeamEntry entry;
    entry.Team = copy;
    entry.Handicap = handicap;
    entry.AlliedGroup = alliedGroup;
    entry.GribCount = gribCount;
    entry.InvertX = invertX;
    entry.InvertY = invertY;
    entry.InvertYFP = invertYFP;
    // Finds the first entry whose player sorts after the new one: with "anna" and "carl" present,
    // "bob" goes before "carl". RebuildSetup fills the slots in this order, so machines that heard
    // of the players in a different order still agree. Two teams of one player stay in order of
    // arrival.
    auto at = std::find_if(m_TeamEntries.begin(), m_TeamEntries.end(), [&](const TeamEntry& other) {
        return std::strcmp(other.Team->m_Player.GetText(), copy->m_Player.GetText()) > 0;
    });
    m_TeamEntries.insert(at, std::move(entry));
    (void)RebuildSetup();
    // Looked up after the rebuild, because a team that found no place has no slot. The local
    // player is set ready only when a team of theirs is really in the set-up.
    if (const GameInitData* init = TeamsGameInit()) {
        for (uint32_t slot = 0; slot < TeamsSlotsInUse(*init); ++slot) {
            if (init->GetTeamPlayer(slot) == m_LocalNick.c_str()) {
                (void)SetPlayerReady(m_LocalNick.c_str(), true);
                break;
            }
        }
    }
    if (m_LocalPlayer)
        (void)RequestReadyChange(m_LocalPlayer->m_Ready);
    SetBusy(false);
    return S_OK;
}

// Takes the team out of the entries on this machine and rebuilds the set-up. The steps before the
// rebuild need the old slots, so they must stay ahead of it.
ZefResult GameBrowserBase::RemoveTeamLocally(const char* teamName)
{
    if (teamName == nullptr)
        return S_FALSE;
    // The host may have the settings of this very team open; they are closed before the team goes.
    // The pop-up has a different name for some game types, so the type picks which one to close.
    if (m_IsHost && SetUpText("ZNFE.TeamSelectedName") == teamName) {
        const std::string type = SetUpText("GameOver.SubGameType");
        const char* popUp = type == "Statue" || type == "Destruction" ? "ZNNETP.TeamSettingsNoHandicap"
                            : type == "Survivor"                      ? "ZNNETP.TeamSettingsNoAlly"
                                                                      : "ZNNETP.TeamSettings";
        SetUpBroadcastText("ZNMsg.KillPopUpNamed", popUp);
    }
    std::erase_if(m_TeamEntries, [teamName](const TeamEntry& entry) {
        return entry.Team && std::strcmp(entry.Team->m_TeamName.GetText(), teamName) == 0;
    });
    // A player who withdraws their own team is no longer ready to start.
    const TeamControlService* teams = TeamControlService::GetInstance();
    if (teams != nullptr && teams->IsTeamLocal(teamName))
        (void)RequestReadyChange(false);
    // The rounds won follow their teams as the set-up closes up; a name in no slot moves nothing.
    uint32_t slot = 0;
    const GameInitData* init = TeamsGameInit();
    if (init != nullptr && init->FindTeamByName(teamName, &slot) == S_OK) {
        // Moves each later slot's count down by one. With 2, 1, 3 and 0 rounds won in four slots,
        // removing slot 1 gives 2, 3, 0 and 0. Running upwards matters: a slot is read before it
        // is overwritten.
        for (uint32_t i = slot; i + 1 < GameInitData::kTeamSlots; ++i) {
            const TeamPersistDataContainer* next = ZNGetTeamPersistData(int32_t(i + 1));
            GameDataWriteHandle handle;
            TeamPersistDataContainer* current = ZNGetTeamPersistDataForWrite(int32_t(i), &handle);
            if (current != nullptr && next != nullptr)
                current->m_RoundsWon = next->m_RoundsWon;
        }
    }
    (void)RebuildSetup();
    SetUpBroadcastText("FE.PopulateTable", "ChatMessages");
    SetUpBroadcastText("FE.PopulateTable", "ChatPlayers");
    SetBusy(false);
    return S_OK;
}

// Makes the set-up follow the entries: all teams are taken out, then the entries are added again
// in their sorted order. The entries are the source, so a change made to the set-up alone is lost
// here unless UpdateTeamEntry has copied it back.
ZefResult GameBrowserBase::RebuildSetup()
{
    ZefPtr<XDataResource> resource;
    // Declared for the whole method, so the edit stays open from the clearing to the last team
    // added.
    DataResourceEdit edit;
    if (ZNGetDataResource("GM.GameInitData", &resource) == S_OK)
        (void)resource->BeginEdit(&edit);
    SetUpBroadcastPlain("FE.RemoveAllTeamsFromGame");
    GameInitData* init = TeamsGameInit();
    if (init != nullptr) {
        // The alliances belong to the old slots, so they are reset before teams take new ones.
        init->m_AllyTeam0 = init->m_AllyTeam1 = init->m_AllyTeam2 = init->m_AllyTeam3 = -1;
        init->m_AllyToStart = -1;
    }
    TeamControlService* teams = TeamControlService::GetInstance();
    const PlayerList* players = GetPlayerList();
    const TeamControlService::AlliesQuery allies = TeamControlService::GetAlliesQuery();
    // Without an answer on alliances the entry's own group stands.
    const bool alliesAllowed = allies == nullptr || allies();
    for (const TeamEntry& entry : m_TeamEntries) {
        const Player* owner = players != nullptr ? players->FindByNick(entry.Team->m_Player.GetText()) : nullptr;
        // An entry whose player is not in the list yet is passed over but kept, so a later rebuild
        // can still bring it in.
        if (owner == nullptr || teams == nullptr || init == nullptr)
            continue;
        // Group 2 stays 2 while alliances are allowed. A group of 4 or more, or any group when
        // they are not allowed, lets the team service choose.
        const uint32_t group = alliesAllowed && entry.AlliedGroup < kTeamsAlliedGroups
                                   ? entry.AlliedGroup
                                   : TeamControlService::kAnyAlliedGroup;
        // The team service takes a copy it may put in order; the entry keeps its own.
        ZefPtr<StoredTeamData> team = TeamsNew<StoredTeamData>();
        if (!team || ZefFailed(XContainer::CopyFields(team.Get(), entry.Team.Get())))
            continue;
        if (teams->AddTeamToGame(team.Get(), "TeamsNetwork", group) != 0)
            continue; // no slot or Grib place left, or a team the service refuses
        uint32_t slot = 0;
        // The team service chose the slot, so it is looked up by name before the entry's other
        // values are written to it.
        if (init->FindTeamByName(team->m_TeamName.GetText(), &slot) == S_OK) {
            // The handicap may come from a peer, so it is held between -1 and 1: a 3 becomes 1.
            init->SetTeamHandicap(slot, std::clamp<int32_t>(entry.Handicap, -1, 1));
            // The entry can lower the number the team service gave but not raise it: 2 asked and 3
            // given leaves 2, while 4 asked and 3 given leaves 3. A count of 0 asks for nothing
            // and keeps the given number.
            if (entry.GribCount >= 1)
                init->SetTeamNumOfGribs(slot, std::min(entry.GribCount, init->GetTeamNumOfGribs(slot)));
            init->SetTeamInvertY(slot, entry.InvertY);
            init->SetTeamInvertX(slot, entry.InvertX);
            init->SetTeamInvertYFP(slot, entry.InvertYFP);
        }
        // The local player's team has found its place, so the wait for the host's answer is over.
        // A team skipped above leaves the time-out running.
        if (owner->m_Local)
            TeamsCancelRelay(&m_AddTeamTimeout);
    }
    (void)edit.EndEdit();
    // The tables are told to refill after the edit has been closed, so they show the finished
    // set-up.
    SetUpBroadcastText("FE.PopulateTable", "TeamsNetwork");
    SetUpBroadcastText("FE.PopulateTable", "ZNNETP.SelectTeam");
    return S_OK;
}

// The way back from RebuildSetup: copies group, Grib count and handicap from a slot into the entry
// of the same name. The invert settings are left as the player sent them. A slot not in use
// changes nothing.
void GameBrowserBase::UpdateTeamEntry(uint32_t slot)
{
    const GameInitData* init = TeamsGameInit();
    if (init == nullptr || slot >= TeamsSlotsInUse(*init))
        return;
    const XString& name = init->GetTeamName(slot);
    for (TeamEntry& entry : m_TeamEntries) {
        if (!entry.Team || entry.Team->m_TeamName != name)
            continue;
        entry.AlliedGroup = init->GetTeamAlliedGroup(slot);
        entry.GribCount = init->GetTeamNumOfGribs(slot);
        entry.Handicap = init->GetTeamHandicap(slot);
    }
}

// Gives a newcomer the present teams, one add message for each entry. The sender's own nick gives
// S_FALSE, since its entries are here already.
ZefResult GameBrowserBase::SendTeamsTo(const StoredTeamData*, const char* nick)
{
    if (nick == nullptr || m_LocalNick == nick)
        return S_FALSE;
    for (const TeamEntry& entry : m_TeamEntries) {
        ZefPtr<TeamMessage> message = TeamsNew<TeamMessage>();
        if (!message)
            return E_OUTOFMEMORY;
        // Signed by the sender, not by the team's player: the receiver's OnTeamAdd accepts a team
        // only under the host's nick.
        message->m_Nick = XString(m_LocalNick.c_str());
        message->m_Action = kAction_Add;
        message->m_Alliance = entry.AlliedGroup;
        message->m_Handicap = entry.Handicap;
        message->m_InvertX = entry.InvertX;
        message->m_InvertY = entry.InvertY;
        message->m_InvertYFP = entry.InvertYFP;
        message->m_Team.Set(entry.Team.Get());
        message->m_GribCount = entry.GribCount;
        (void)SendToPlayerChannel(nick, message.Get());
    }
    return S_OK;
}

// Sends the other players the selected team as it now stands in the set-up. The message is handled
// by OnTeamUpdate, which takes it only under the host's nick. S_FALSE means that no slot has the
// selected name.
ZefResult GameBrowserBase::SendSelectedTeamUpdate()
{
    GameInitData* init = TeamsGameInit();
    uint32_t slot = 0;
    if (init == nullptr || init->FindTeamByName(SetUpText("ZNFE.TeamSelectedName").c_str(), &slot) != S_OK)
        return S_FALSE;
    ZefPtr<StoredTeamData> team = TeamsNew<StoredTeamData>();
    ZefPtr<TeamMessage> message = TeamsNew<TeamMessage>();
    if (!team || !message)
        return E_OUTOFMEMORY;
    // A new record is filled from the slot, so neither the barracks nor the entry is touched by
    // what is sent.
    TeamsCopySlot(*init, slot, team.Get());
    // Without a custom weapon in the slot both weapon fields stay as the new record has them.
    if (const StoreWeaponFactory* weapon = init->GetTeamCustomWeapon(slot)) {
        team->m_SecretWeapon.Set(weapon->m_Weapon.Get());
        team->m_SecretWeaponCluster.Set(weapon->m_Cluster.Get());
    }
    message->m_Team.Set(team.Get());
    message->m_Action = kAction_Update;
    message->m_Nick = XString(m_LocalNick.c_str());
    // OnTeamUpdate hands these three to the team service with the team, then reads them back from
    // the slot into its own entry.
    message->m_Alliance = init->GetTeamAlliedGroup(slot);
    message->m_GribCount = init->GetTeamNumOfGribs(slot);
    message->m_Handicap = init->GetTeamHandicap(slot);
    (void)SendToAllPlayers(message.Get(), false);
    (void)UpdateStartSwitch();
    return S_OK;
}
