// The end of a game: an ending message stops the match once, counts the round, chooses the menu
// the front end shows next and the text it shows, pays the podium coins, and leaves the game.
#include "code/brantle/rules/GameLogicService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_MenuStack.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/rules/GameOverLogicEntity.h"
#include "code/brantle/rules/PodiumStandings.h"
#include "code/brantle/rules/TimerLogicEntity.h"
#include "code/brantle/rules/ZNAddShopCoins.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The ending messages, in the order of GameLogicService::EndingKind.
constexpr const char* kEndingNames[] = {
    "GameLogic.Win",
    "GameLogic.Draw",
    "GameLogic.DrawImmediately",
    "GameLogic.QuitGame",
    "GameLogic.RestartGame",
    "GameLogic.ReplayRound",
    "GameLogic.Mission.Success",
    "GameLogic.Mission.Success.Debug",
    "GameLogic.Mission.Failure",
    "GameLogic.Tutorial.Success",
    "GameLogic.Tutorial.Failure",
    "GameLogic.Tutorial.End",
    "GameLogic.Challenge.Success",
    "GameLogic.Challenge.Failure",
};
static_assert(std::size(kEndingNames) == GameLogicService::kEndingCount);
// Their ids, resolved once per process.
MessageNameHandle sEndings[GameLogicService::kEndingCount];

MessageNameHandle sCloseConsole("Chat.CloseConsole", MessageNameHandle::kStatic);
MessageNameHandle sAIGameEnded("AI.GameEnded", MessageNameHandle::kStatic);
MessageNameHandle sWeaponDelete("Weapon.Delete", MessageNameHandle::kStatic);
MessageNameHandle sUtilityDelete("Utility.Delete", MessageNameHandle::kStatic);
MessageNameHandle sKillAllPopUp("ZNMsg.KillAllPopUp", MessageNameHandle::kStatic);
MessageNameHandle sPresentAwards("Stats.PresentAwards", MessageNameHandle::kStatic);
MessageNameHandle sPopulateRound("Stats.Populate.Round", MessageNameHandle::kStatic);
MessageNameHandle sPopulateMatch("Stats.Populate.Match", MessageNameHandle::kStatic);
MessageNameHandle sGameLogicEndOfGameActing("Acting.Trigger", MessageNameHandle::kStatic);
MessageNameHandle sGotoFrontEnd("GameLogic.GotoFrontEnd", MessageNameHandle::kStatic);
MessageNameHandle sStoryMovie("ZNMsg.DoStoryMovie", MessageNameHandle::kStatic);
MessageNameHandle sQuitApp("FCS.QuitApp", MessageNameHandle::kStatic);

// Coins by finishing position; position 4 is a team that does not play on this machine.
constexpr int32_t kPodiumCoins[] = {10, 6, 4, 2, 0};

std::string Text(const char* valueName)
{
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString(valueName, &text)) || text == nullptr)
        return {};
    return text;
}

void AddInt(const char* valueName, int32_t amount)
{
    const int64_t sum = int64_t(ZNDataIntOr(valueName, 0)) + amount;
    (void)ZNSetDataInt(valueName, sum > INT32_MAX   ? INT32_MAX
                                  : sum < INT32_MIN ? INT32_MIN
                                                    : int32_t(sum)); // absent: none
}

template <class Record> const Record* Container(const char* valueName)
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(valueName, &record)) || record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<const Record*>(record);
}

// "ZNFE.Mission.Coins": the coin template filled with the count, when the template takes exactly
// one integer; any other template is shown as it stands.
void MissionCoinText(int32_t coins)
{
    const std::string format = Text("FETXT.EasterEgg.Coins.Template");
    char text[256];
    if (!GameLogicService::FormatWithInts(text, sizeof(text), format.c_str(), &coins, 1))
        std::snprintf(text, sizeof(text), "%s", format.c_str());
    (void)ZNSetDataString("ZNFE.Mission.Coins", text); // absent: the front end shows none
}

// Sets the unlockable item of that name to unlocked; an empty or unknown name does nothing.
void Unlock(const std::string& itemName)
{
    if (itemName.empty())
        return;
    ZefPtr<XDataResource> value;
    if (ZefFailed(ZNGetDataResource(itemName.c_str(), &value)) || !value)
        return;
    DataResourceEdit edit;
    XContainer* record = value->BeginEdit(&edit);
    if (record != nullptr && record->GetClass() != nullptr &&
        record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass))
        static_cast<ZNFE_UnlockableItem*>(record)->m_State = kUS_Unlocked;
}

// The completion counter "C." + the level: unsigned, or 0 when the level was never completed.
uint32_t CompletionCount(const std::string& counterName)
{
    uint32_t count = 0;
    if (ZefSucceeded(ZNGetDataBool(counterName.c_str(), &count)))
        return count;
    int32_t signedCount = 0;
    return ZefSucceeded(ZNGetDataInt(counterName.c_str(), &signedCount)) && signedCount > 0 ? uint32_t(signedCount) : 0;
}

// The record time of the challenge being played, before this win is counted; 0 without the
// mission service.
uint32_t ChallengeRecordTime()
{
    ZNMissionProgress* progress = ZNGetMissionProgress();
    return progress != nullptr ? progress->GetCurrentChallengeRecord() : 0;
}

// The game browser of a network game; null in a local game (nothing is reported then).
GameBrowser* NetworkBrowser()
{
    return IsLocalGame() ? nullptr : GameBrowser::GetInstance();
}

// The menu the front end shows next: published, pushed on the menu history and marked there, so
// the front end returns to it after the game.
void ShowNextMenu(const std::string& menu)
{
    (void)ZNSetDataString("FE.NextMenu", menu.c_str()); // absent: the front end has no menu to show
    if (ZNFE_MenuStack* history = ZNGetMenuHistory()) {
        (void)history->Push(menu.c_str()); // the history always answers S_OK
        (void)history->MarkDepth();
    }
}

} // namespace

bool GameLogicService::FormatWithInts(char* out, size_t size, const char* format, const int32_t* values, size_t count)
{
    if (out == nullptr || size == 0 || format == nullptr)
        return false;
    // Only %d, %i, %u (with optional flags, width and precision digits) and %% are accepted, and
    // exactly count of them: a template from a language bank never reaches printf unchecked.
    std::string result;
    size_t used = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            result += *p;
            continue;
        }
        const char* spec = p + 1;
        if (*spec == '%') {
            result += '%';
            p = spec;
            continue;
        }
        std::string conversion = "%";
        while (*spec != '\0' && std::strchr("-+ 0#", *spec) != nullptr && conversion.size() < 8)
            conversion += *spec++;
        int digits = 0;
        while ((*spec >= '0' && *spec <= '9') || *spec == '.') {
            if (++digits > 4)
                return false;
            conversion += *spec++;
        }
        if (*spec != 'd' && *spec != 'i' && *spec != 'u')
            return false;
        if (used == count)
            return false;
        conversion += *spec == 'u' ? 'u' : 'd';
        char piece[64];
        if (*spec == 'u')
            std::snprintf(piece, sizeof(piece), conversion.c_str(), unsigned(values[used]));
        else
            std::snprintf(piece, sizeof(piece), conversion.c_str(), int(values[used]));
        ++used;
        result += piece;
        p = spec;
    }
    if (used != count)
        return false;
    std::snprintf(out, size, "%s", result.c_str());
    return true;
}

void GameLogicService::RegisterEndingInterests(MessageRegistrationService* registry)
{
    m_EndingInterests.clear();
    m_EndingInterests.resize(kEndingCount);
    for (size_t i = 0; i < kEndingCount; ++i) {
        if (sEndings[i].GetName() == nullptr)
            sEndings[i].Init(kEndingNames[i]);
        const int16_t messageId = sEndings[i].GetId(true);
        if (messageId == -1)
            continue;
        const uint16_t interest = uint16_t(messageId);
        (void)registry->RegisterInterest(this, &interest, &m_EndingInterests[i]); // as the table above
    }
}

int32_t GameLogicService::EndingKindOf(uint16_t messageId)
{
    for (int32_t kind = 0; kind < int32_t(kEndingCount); ++kind)
        if (sEndings[kind].GetName() != nullptr && ZefIsMessage(messageId, sEndings[kind]))
            return kind;
    return -1;
}

const char* GameLogicService::EndingName(int32_t kind)
{
    return kind >= 0 && kind < int32_t(kEndingCount) ? kEndingNames[kind] : "";
}

void GameLogicService::OnMovieTerminated(TaskMessage*)
{
    if (!m_bEndMoviePlaying)
        return;
    m_bEndMoviePlaying = false;
    if (Text("GameOver.GameType") == "Story" && !Text("ZND.StoryMovie").empty())
        ZNBroadcastMessage<TaskMessage>(sStoryMovie);
    else
        ZNBroadcastMessage<TaskMessage>(sGotoFrontEnd);
}

int32_t GameLogicService::PodiumCoins()
{
    const GameInitData* init = Container<GameInitData>("GM.GameInitData");
    if (init == nullptr)
        return 0;
    const int32_t skills[GameInitData::kTeamSlots] = {init->m_T1_Skill, init->m_T2_Skill, init->m_T3_Skill,
                                                      init->m_T4_Skill};
    const uint32_t teams = std::min<uint32_t>(init->GetNumberOfTeams(), GameInitData::kTeamSlots);
    int32_t coins = 0;
    bool human = false;
    for (uint32_t slot = 0; slot < teams; ++slot) {
        const int32_t place =
            init->GetTeamIsLocal(slot) ? PodiumStandings::PlaceOfSlot(slot) : PodiumStandings::kNoPlace;
        // A place outside the table pays nothing rather than reading past it.
        if (place >= 0 && place < int32_t(std::size(kPodiumCoins)))
            coins += kPodiumCoins[place];
        human = human || skills[slot] == 0;
    }
    return human ? coins : 0;
}

int32_t GameLogicService::CompletionCoins(const std::string& level, const ZNFE_LevelDetails* details)
{
    const std::string gameType = Text("GameOver.GameType");
    // Coins for the first, second and later completion, and the bonus for the time trophy.
    struct CoinRow
    {
        const char* Type;
        int32_t Coins[3];
        int32_t TimeBonus;
    };
    static constexpr CoinRow kTable[] = {
        {"Story", {20, 10, 2}, 20},
        {"Tutorial", {10, 5, 2}, 0},
        {"Challenge", {20, 10, 2}, 20},
        {"Deathmatch", {20, 10, 2}, 20},
    };
    const CoinRow* row = nullptr;
    for (const CoinRow& candidate : kTable)
        if (row == nullptr && gameType.find(candidate.Type) != std::string::npos)
            row = &candidate;
    if (row == nullptr)
        return 0;
    const std::string counterName = "C." + level;
    const uint32_t done = CompletionCount(counterName);
    int32_t coins = row->Coins[std::min<uint32_t>(done, 2)];
    const int32_t next = int32_t(std::min<uint32_t>(done, INT32_MAX - 1) + 1);
    // A new counter travels with the save game.
    if (ZefFailed(ZNSetDataInt(counterName.c_str(), next)))
        (void)ZNAddDataInt(counterName.c_str(), next, kDB_SaveGame, 0); // without room the count is not kept
    (void)ZNSetDataInt("ZND.CoinsAwarded", coins);                      // absent: the front end shows none

    // The time trophy: won the first time the level is finished inside its bonus time.
    const std::string trophyName = "Lock.T." + Text("ZND.Level.Current");
    ZefPtr<XDataResource> trophyValue;
    if (details != nullptr && ZefSucceeded(ZNGetDataResource(trophyName.c_str(), &trophyValue)) && trophyValue) {
        uint32_t elapsedMs = 0;
        (void)ZNGetDataBool("ElapsedRoundTime", &elapsedMs); // absent: no time counted
        DataResourceEdit edit;
        XContainer* record = trophyValue->BeginEdit(&edit);
        if (record != nullptr && record->GetClass() != nullptr &&
            record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass)) {
            auto* trophy = static_cast<ZNFE_UnlockableItem*>(record);
            if (trophy->m_State != kUS_Unlocked && uint64_t(elapsedMs) < uint64_t(details->m_BonusTime) * 1000u) {
                trophy->m_State = kUS_Unlocked;
                coins += row->TimeBonus;
            }
        }
    }
    MissionCoinText(coins);
    ZNAddShopCoins(uint64_t(std::max(coins, 0)));
    return coins;
}

int32_t GameLogicService::RunUnlocks(const std::string& gameType)
{
    const std::string level = Text("LevelDetailsName");
    const ZNFE_LevelDetails* details = level.empty() ? nullptr : Container<ZNFE_LevelDetails>(level.c_str());
    if (gameType == "Story") {
        if (level.empty())
            return 0;
        Unlock(details != nullptr ? std::string(details->m_Lock.c_str()) : std::string());
        (void)CompletionCoins(level, details);
        // The mission service marks the mission done and tells whether it was the story's last;
        // without it a story win is an ordinary mission win.
        ZNMissionProgress* progress = ZNGetMissionProgress();
        return progress != nullptr && progress->MissionCompleted() == 0 ? 1 : 0;
    }
    if (gameType == "Tutorial") {
        Unlock(details != nullptr ? "Lock." + std::string(details->m_Level_FileName.c_str()) : std::string());
        (void)CompletionCoins(level, details);
        if (ZNMissionProgress* progress = ZNGetMissionProgress())
            progress->TutorialCompleted();
        return 1;
    }
    if (gameType == "Challenge") {
        Unlock(level.empty() ? std::string() : "Lock." + level);
        (void)CompletionCoins(level, details);
        if (ZNMissionProgress* progress = ZNGetMissionProgress())
            (void)progress->ChallengeCompleted(); // a new record is shown by the challenge menu
        return 1;
    }
    return 0;
}

std::string GameLogicService::WinMenu(const std::string& gameType, bool lastDone)
{
    if (gameType == "Tutorial") {
        if (ZNDataIntOr("ZND.CurrentTutorial", 0) != 2)
            return "ZNFE.WinTutorial";
        const GameInitData* init = Container<GameInitData>("GM.GameInitData");
        StoredTeamData* team = init != nullptr ? FindBarracksTeam(init->m_T1_Name.c_str()) : nullptr;
        if (team == nullptr || team->m_AllTutorialsDone)
            return "ZNFE.WinTutorial";
        team->m_AllTutorialsDone = true;
        (void)ZNWriteSaveGame(); // without a save writer the flag lives until the program ends
        return "ZNFE.WinAllTutorials";
    }
    if (gameType == "Story") {
        if (!lastDone)
            return "ZNFE.WinMission";
        if (StoredTeamData* team = FindBarracksTeam(Text("ZNFE.MissionTeamName").c_str()))
            team->m_AllMissionsDone = true;
        (void)ZNWriteSaveGame(); // as above
        return "ZNFE.WinAllMissions";
    }
    return {};
}

void GameLogicService::MissionRecordText(uint32_t recordSeconds)
{
    uint32_t elapsedMs = 0;
    (void)ZNGetDataBool("ElapsedRoundTime", &elapsedMs); // absent: no time counted
    const int32_t values[4] = {int32_t(elapsedMs / 60000), int32_t((elapsedMs / 1000) % 60),
                               int32_t(recordSeconds / 60), int32_t(recordSeconds % 60)};
    const std::string format = Text("FETXT.MissionTime");
    char text[256];
    if (!FormatWithInts(text, sizeof(text), format.c_str(), values, 4))
        std::snprintf(text, sizeof(text), "%s", format.c_str());
    (void)ZNSetDataString("ZND.MissionRecord", text); // absent: the front end shows none
}

void GameLogicService::PayPodiumCoins()
{
    // The standing at the end of the game, so the podium does not depend on a display.
    PodiumStandings::Publish();
    const int32_t coins = PodiumCoins();
    MissionCoinText(coins);
    ZNAddShopCoins(uint64_t(std::max(coins, 0)));
}

void GameLogicService::HandleEndOfGame(TaskMessage* message)
{
    const int32_t kind = EndingKindOf(message->GetId());
    if (kind < 0)
        return;
    // A win names its team: a win without one is refused before anything ends.
    const IntMessage* win = kind == kEndWin ? ZefMessageAs<IntMessage>(message) : nullptr;
    if (kind == kEndWin && win == nullptr)
        return;
    // A second ending (two teams dying in one blast, a script that ends twice) must not count
    // the round, the coins or the rounds won again; only a restart still goes through.
    if (ZNDataIntOr("FCS.GameOver", 0) == 1 && kind != kEndRestartGame) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "GameLogicService: " << EndingName(kind) << " ignored, the game is already over\n";
        return;
    }
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->Log(__FILE__, __LINE__, "GameLogicService::HandleEndOfGame");
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "GameLogicService::HandleEndOfGame\n";

    // Stop everything.
    if (TimerLogicEntity* timers = TimerLogicEntity::Get())
        timers->StopAllTimers();
    ZNBroadcastMessage<TaskMessage>(sCloseConsole);
    ZNBroadcastMessage<TaskMessage>(sAIGameEnded);
    (void)ZNSetDataInt("FCS.GameOver", 1); // absent outside a match: nothing to stop
    ZNBroadcastMessage<TaskMessage>(sWeaponDelete);
    ZNBroadcastMessage<TaskMessage>(sUtilityDelete);
    if (m_bBriefingOpen) {
        ZNBroadcastMessage<TaskMessage>(sKillAllPopUp);
        m_bBriefingOpen = false;
    }
    ZNBroadcastMessage<TaskMessage>(sPresentAwards);

    const std::string gameType = Text("GameOver.GameType");
    std::string nextMenu;
    std::string winString;
    const bool attract = IsAttractModeRunning();
    if (gameType == "Quick") {
        if (kind == kEndQuitGame || attract) {
            nextMenu = "ZNFE.MainMenu";
        } else {
            nextMenu = Text("GameOver.GameCompletedMenu");
            ZNBroadcastMessage<TaskMessage>(sPopulateRound);
            ZNBroadcastMessage<TaskMessage>(sPopulateMatch);
            winString = Text("FETXT.Nobody");
            if (kind == kEndWin) {
                const int32_t team = win->GetValue();
                *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "iWinningTeam = " << team << "\n";
                if (const TeamDataContainer* data = team >= 0 && team < kTeamSlotCount ? ZNGetTeamData(team) : nullptr)
                    winString = data->GetName().c_str();
            }
            PayPodiumCoins();
        }
    } else {
        switch (kind) {
        case kEndWin:
            ChooseAfterWin(win->GetValue(), &nextMenu, &winString);
            break;
        case kEndDraw:
        case kEndDrawImmediately:
            if (GameBrowser* browser = NetworkBrowser())
                browser->OnRoundDrawn();
            ZNBroadcastMessage<TaskMessage>(sPopulateRound);
            winString = Text("FETXT.Nobody");
            nextMenu = Text("GameOver.NextRoundMenu");
            AddInt("GameOver.RoundNumber", 1);
            MissionCoinText(0);
            break;
        case kEndReplayRound:
            // The network game's screen before a round, with the reason the network service
            // queued shown over it; it leads on to the lobby.
            nextMenu = "ZNNET.PreRound";
            (void)ZNSetDataInt("FE.ShowQueuedErrors", 1); // absent: the lobby shows it when it next opens
            break;
        case kEndQuitGame:
            nextMenu = GetStartMenuName();
            if (gameType == "Story")
                nextMenu = Text("GameOver.StoryMenu");
            else if (gameType == "Tutorial")
                nextMenu = Text("GameOver.TutorialMenu");
            else if (gameType == "Challenge")
                nextMenu = Text("GameOver.ChallengeMenu");
            if (!IsLocalGame()) {
                if (GameBrowser* browser = NetworkBrowser())
                    browser->OnGameQuit();
                nextMenu = Text("GameOver.GameCompletedMenu");
            }
            winString = Text("Lang.EndGame");
            break;
        case kEndMissionFailure:
        case kEndChallengeFailure:
            winString = Text("Lang.Mission.Failure");
            nextMenu = Text(kind == kEndMissionFailure ? "GameOver.StoryFailedMenu" : "GameOver.ChallengeFailedMenu");
            (void)ZNSetDataString("GameOver.AwardMovie", "MissionFailed"); // absent: no movie
            break;
        case kEndTutorialFailure:
            winString = Text("Lang.Mission.Failure");
            nextMenu = Text("GameOver.TutorialFailedMenu");
            break;
        case kEndMissionSuccess:
        case kEndMissionSuccessDebug: {
            ZNBroadcastMessage<ActingTriggerMessage>(sGameLogicEndOfGameActing, int32_t(kActingVictory),
                                                     ActingTriggerMessage::kNoActor);
            winString = Text("Lang.Mission.Success");
            uint32_t recordSeconds = 0;
            if (gameType == "Story") {
                const std::string level = Text("LevelDetailsName");
                if (const ZNFE_LevelDetails* details =
                        level.empty() ? nullptr : Container<ZNFE_LevelDetails>(level.c_str()))
                    recordSeconds = details->m_BonusTime;
            }
            if (gameType == "Challenge")
                recordSeconds = ChallengeRecordTime();
            const bool lastDone = RunUnlocks(gameType) != 0;
            nextMenu = WinMenu(gameType, lastDone);
            MissionRecordText(recordSeconds);
            break;
        }
        case kEndTutorialSuccess:
            ZNBroadcastMessage<ActingTriggerMessage>(sGameLogicEndOfGameActing, int32_t(kActingVictory),
                                                     ActingTriggerMessage::kNoActor);
            winString = Text("Lang.Mission.Success");
            nextMenu = Text("GameOver.TutorialSuccessMenu");
            (void)RunUnlocks(gameType);
            break;
        case kEndChallengeSuccess: {
            ZNBroadcastMessage<ActingTriggerMessage>(sGameLogicEndOfGameActing, int32_t(kActingVictory),
                                                     ActingTriggerMessage::kNoActor);
            nextMenu = Text("GameOver.ChallengeSuccessMenu");
            const uint32_t recordSeconds = ChallengeRecordTime();
            (void)RunUnlocks(gameType);
            MissionRecordText(recordSeconds);
            break;
        }
        default: // the tutorial's end and a restart choose nothing
            break;
        }
    }

    // Publish. The history goes back to the menu the game was started from; a game started from
    // a developer menu returns to the game-over menu the command line names, when it names one.
    if (ZNFE_MenuStack* history = ZNGetMenuHistory())
        history->RestoreDepth();
    if (!nextMenu.empty()) {
        std::string startedFrom;
        const ZNFE_MenuStack* history = ZNGetMenuHistory();
        const XString& gameOverMenu = GetAppData()->GameOverMenuName;
        if (history != nullptr && ZefSucceeded(history->Top(&startedFrom)) &&
            startedFrom.find("DEV.") != std::string::npos && gameOverMenu.GetLength() != 0)
            nextMenu = gameOverMenu.c_str();
        ShowNextMenu(nextMenu);
    }
    (void)ZNSetDataString("FE.WinString", winString.c_str());

    // Leave the game.
    if (kind == kEndRestartGame) {
        ZNRequestRestart();
    } else if (kind == kEndQuitGame || attract || kind == kEndDrawImmediately || kind == kEndReplayRound ||
               kind == kEndMissionSuccessDebug) {
        const AppData* options = GetAppData();
        if (kind == kEndQuitGame && IsInternetGame() && (options->AutoHost || options->AutoJoin)) {
            // Launched by the matchmaking arcade: quitting the game quits the program.
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Started from GS Arcade - now quitting app.\n";
            ZNBroadcastMessage<TaskMessage>(sQuitApp);
        } else {
            ZNBroadcastMessage<TaskMessage>(sGotoFrontEnd);
        }
    } else if (ZNDataIntOr("EFMV.GameOverMovie.Off", 0) != 0) {
        ZNBroadcastMessage<TaskMessage>(sGotoFrontEnd);
    } else if (const std::string movie = Text("EFMV.GameOverMovie"); !movie.empty()) {
        m_bEndMoviePlaying = true;
        (void)ZNSetDataString("EFMV.MovieName", movie.c_str()); // absent: the movie player finds none
        AddChildByClassName("EFMVMovieLogicEntity");
    } else {
        const int32_t outcome =
            kind == kEndMissionFailure || kind == kEndTutorialFailure || kind == kEndChallengeFailure ? 1
            : kind == kEndDraw || kind == kEndTutorialEnd                                             ? 0
                                                                                                      : 2;
        StartGameOverScene(outcome);
    }

    // Awards and surprises go in front of the chosen menu.
    if (ZNDataIntOr("GameOver.AwardWon", 0) != 0) {
        ShowNextMenu("ZNFE.WinAward");
        if (kind != kEndRestartGame)
            (void)ZNSetDataInt("GameOver.AwardWon", 0);
    }
    if (ZNDataIntOr("GameOver.EasterEgg", 0) != 0 && kind != kEndRestartGame) {
        ShowNextMenu("ZNFE.EasterEggFound");
        (void)ZNSetDataInt("GameOver.EasterEgg", 0);
    }
}

void GameLogicService::ChooseAfterWin(int32_t team, std::string* nextMenu, std::string* winString)
{
    const TeamDataContainer* winner = team >= 0 && team < kTeamSlotCount ? ZNGetTeamData(team) : nullptr;
    if (winner == nullptr) {
        // A team index from the script that names no team: the round still ends, without a winner.
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "GameLogicService: GameLogic.Win for team " << team << ", which does not play\n";
        ZNBroadcastMessage<TaskMessage>(sPopulateRound);
        *winString = Text("FETXT.Nobody");
        *nextMenu = Text("GameOver.NextRoundMenu");
        AddInt("GameOver.RoundNumber", 1);
        MissionCoinText(0);
        return;
    }
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogInt(__FILE__, __LINE__, "Winning Team Index = ", team, false);
    ZNBroadcastMessage<ActingTriggerMessage>(sGameLogicEndOfGameActing, int32_t(kActingVictory), uint8_t(team));
    AddInt("GameOver.RoundNumber", 1);

    const uint32_t group = winner->GetAlliedGroup();
    uint32_t standing = 0;
    uint32_t roundsWon = 0;
    {
        GameDataWriteHandle handle;
        for (int32_t other = 0; other < kTeamSlotCount; ++other) {
            const TeamDataContainer* data = ZNGetTeamData(other);
            if (data == nullptr || data->GetAlliedGroup() != group)
                continue;
            if (!data->GetSurrendered())
                ++standing;
            if (TeamPersistDataContainer* persist = ZNGetTeamPersistDataForWrite(other, &handle))
                persist->SetRoundsWon(persist->GetRoundsWon() + 1);
        }
        handle.EndEdit();
    }
    if (const TeamPersistDataContainer* persist = ZNGetTeamPersistData(team))
        roundsWon = persist->GetRoundsWon();

    static constexpr const char* kGroupColours[] = {"FE.Red", "FE.Blue", "FE.Green", "FE.Yellow"};
    if (group < std::size(kGroupColours) && standing > 1)
        *winString = Text(kGroupColours[group]);
    else
        *winString = winner->GetName().c_str();

    const SchemeData* scheme = Container<SchemeData>("GM.SchemeData");
    const int32_t wins = scheme != nullptr ? scheme->GetWins() : 1;
    if (int64_t(roundsWon) >= int64_t(wins)) {
        if (GameBrowser* browser = NetworkBrowser())
            browser->OnMatchWon(team);
        *nextMenu = Text("GameOver.GameCompletedMenu");
        ZNBroadcastMessage<TaskMessage>(sPopulateRound);
        ZNBroadcastMessage<TaskMessage>(sPopulateMatch);
        PayPodiumCoins();
    } else {
        if (GameBrowser* browser = NetworkBrowser())
            browser->OnRoundWon(team);
        ZNBroadcastMessage<TaskMessage>(sPopulateRound);
        *nextMenu = Text("GameOver.NextRoundMenu");
        MissionCoinText(0);
    }
}

void GameLogicService::StartGameOverScene(int32_t outcome)
{
    m_iGameOverOutcome = outcome;
    ZefPtr<GameOverLogicEntity> scene(static_cast<GameOverLogicEntity*>(GameOverLogicEntity::sClass.CreateInstance()));
    if (scene)
        scene->SetOutcome(outcome);
    if (!scene || ZNAddChildEntity(this, scene.Get()) == kNoTask) {
        // Without the scene the game still has to leave.
        ZefReportErrorF("GameLogicService: no room for the game-over scene\n");
        ZNBroadcastMessage<TaskMessage>(sGotoFrontEnd);
    }
}
