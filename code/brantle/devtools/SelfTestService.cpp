/*
 * Plays a fixed list of levels one after another and records how each match ends. SetUpLevelData
 * closes the level before, puts the next one with its script, time of day and seed in place and
 * opens it; turn, win and draw messages then fill in its result, and CloseLevel writes one pass or
 * fail line. Update keeps a UDP heartbeat going, looks in the log for a stop request and ends a
 * match that runs too long. The log also carries weapon uses from run to run, so that weights
 * favour weapons used less. The position in the list and the set-up count are globals of this
 * file, set afresh by the constructor.
 */
#include "code/brantle/devtools/SelfTestService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/shared/ZNServicePumps.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/platform/fs/PlatFile.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(SelfTestService, Service)

namespace {
// The order is the order of play, and the null entry ends the count, so new levels belong before
// it. A given seed picks its first level by index, so adding or moving entries changes where that
// seed starts.
const char* const kSelfTestLevels[] = {
    "BuildingSiteSaboteurs",
    "CarpetCapers",
    "ChallengeAccuracy",
    "ChallengeCrate",
    "ChallengeJetpack",
    "ChallengeNavigation",
    "ChallengeRedBull",
    "ChallengeSheep",
    "ChallengeShotgun",
    "ChallengeSniper",
    "ChuteToVictory",
    "Deathmatch1",
    "Deathmatch10",
    "Deathmatch2",
    "Deathmatch3",
    "Deathmatch4",
    "Deathmatch5",
    "Deathmatch6",
    "Deathmatch7",
    "Deathmatch8",
    "Deathmatch9",
    "DestructAndServe",
    "DinerMight",
    "DoomCanyon",
    "EscapeFromTreeRex",
    "FastFoodDino",
    "GhostHillGraveyard",
    "GibbonTake",
    "HighNoonHiJinx",
    "JoustAboutIt",
    "MineAllMine",
    "Multi_BuildingSiteSaboteurs",
    "Multi_CarpetCapers",
    "Multi_DestructAndServe",
    "Multi_DinerMight",
    "Multi_EscapeFromTreeRex",
    "Multi_GhostHillGraveyard",
    "Multi_HighNoonHiJinx",
    "Multi_JoustAboutIt",
    "Multi_MineAllMine",
    "Multi_NiceToSiegeYou",
    "Multi_NoRoomForError",
    "Multi_pegasus",
    "Multi_RobInTheHood",
    "Multi_TheWindyWizard",
    "Multi_TinCanWally",
    "Multi_TraitorousWaters",
    "Multi_Tutorial1",
    "Multi_Tutorial3",
    "Multi_ValleyOfTheDino",
    "NiceToSiegeYou",
    "NoRoomForError",
    "RiverBoatHarbour",
    "RobInTheHood",
    "SneakyBridgeThieves",
    "StatueDefend",
    "StormTheCastle",
    "TheCrateEscape",
    "TheLandThatGribsForgot",
    "TheWindyWizard",
    "ThisGameDoesDragon",
    "TinCanWally",
    "TraitorousWaters",
    "TurkishDeLights",
    "Tutorial1",
    "Tutorial2",
    "Tutorial3",
    "ValleyOfTheDino",
    "GribwigsBigRigJig",
    nullptr,
};
const char* const kSelfTestTimesOfDay[] = {"EVENING", "NIGHT", "DAY"};
constexpr uint32_t kSelfTestMaxLevels = 1000;

uint32_t CountSelfTestLevels()
{
    uint32_t n = 0;
    // The size test stands before the null test, so the loop stays inside the table even if the
    // closing null is missing.
    while (n < kSelfTestMaxLevels && n < sizeof(kSelfTestLevels) / sizeof(kSelfTestLevels[0]) &&
           kSelfTestLevels[n] != nullptr)
        ++n;
    return n;
}

// The table holds only constant addresses and is therefore ready before this count runs at program
// start.
const uint32_t gSelfTestLevelCount = CountSelfTestLevels();
// May equal the level count after the last level was taken; SetUpLevelData then wraps it to 0.
uint32_t gSelfTestNextLevel = 0;
uint32_t gSelfTestSetUps = 0;
uint32_t gSelfTestLastStopCheck = 0;

uint32_t SystemHeartbeatClock()
{
    return uint32_t(ZefGetTimeMs());
}
uint32_t (*gSelfTestHeartbeatClock)() = &SystemHeartbeatClock;
} // namespace

SelfTestService::SelfTestService()
{
    gSelfTestSetUps = 0;
    gSelfTestLastStopCheck = 0;
    // A given seed repeats the whole run, its first level included; the clock picks one otherwise.
    const uint32_t given = GetAppData()->LogicSeed;
    const uint64_t start = given != 0 ? uint64_t(given) : uint64_t(ZefGetTimeMs());
    // With a list of 10 levels, a seed of 23 starts at index 3. The test for an empty list avoids
    // a division by zero.
    gSelfTestNextLevel = gSelfTestLevelCount > 0 ? uint32_t(start % gSelfTestLevelCount) : 0;
    // Long loads keep the heartbeat going through the loading screen's pump (which passes the
    // screen's time, not the task manager's: the heartbeat keeps to a clock of its own).
    ZNSetSelfTestPump([](uint32_t nowMs) {
        // The instance is looked up at each call, so the pump does nothing while there is none.
        if (SelfTestService* selfTest = SelfTestService::GetInstance())
            (void)selfTest->Update(nowMs);
    });
}

SelfTestService::~SelfTestService()
{
    // The pump is unhooked first, so that a loading screen cannot call Update on an object being
    // taken down.
    ZNSetSelfTestPump(nullptr);
    ReleaseInstance();
    m_HeartbeatPort.Reset();
}

uint32_t SelfTestService::GetLevelCount()
{
    return gSelfTestLevelCount;
}

const char* SelfTestService::GetLevel(uint32_t index)
{
    // The count stops at the null entry, so an index below it always yields a name.
    return index < gSelfTestLevelCount ? kSelfTestLevels[index] : nullptr;
}

uint32_t SelfTestService::GetNextLevelIndex()
{
    return gSelfTestNextLevel;
}

void SelfTestService::SetNextLevelIndex(uint32_t index)
{
    gSelfTestNextLevel = index < gSelfTestLevelCount ? index : 0;
}

int32_t SelfTestService::GetWeaponUseCount(uint32_t inventoryId) const
{
    return inventoryId < kWeaponCount ? m_WeaponUseCounts[inventoryId] : 0;
}

ZefResult SelfTestService::HandleMessage(TaskMessage* message)
{
    if (message != nullptr && message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // The open-level test keeps messages that arrive between two levels out of the results.
    if (ZNIsInterestMessage(message, m_TurnStarted) && !m_OpenLevel.empty()) {
        // A land that did not load still gets its turns on nothing; the level has failed all the same.
        int32_t loadFailed = 0;
        // The increment after the comparison limits this check to the level's first turn. Setting
        // m_Failure does not close the level; it turns whatever result follows into a failure.
        if (m_LevelTurns++ == 0 && ZefSucceeded(ZNGetDataInt("Land.LoadFailed", &loadFailed)) && loadFailed != 0)
            m_Failure = "its land did not load";
    } else if (ZNIsInterestMessage(message, m_Win) && !m_OpenLevel.empty()) {
        m_Outcome = "team " + std::to_string(ZefMessageInt(message, -1)) + " won";
        CloseLevel(nullptr);
    } else if (ZNIsInterestMessage(message, m_Draw) && !m_OpenLevel.empty()) {
        m_Outcome = "a draw";
        CloseLevel(nullptr);
    }
    return Service::HandleMessage(message);
}

void SelfTestService::CloseLevel(const char* failure)
{
    // The first close empties m_OpenLevel, so a level gets a single result line however often this
    // is called.
    if (m_OpenLevel.empty())
        return;
    // A failure passed in goes before m_Failure, and either goes before the outcome. A match that
    // ends without a turn fails even when somebody won; a win by team 1 after 12 turns gives
    // "SELFTEST PASS: Tutorial1 (team 1 won, 12 turns)".
    if (failure == nullptr && m_Failure.empty() && m_LevelTurns == 0)
        failure = "the match ended before a turn started";
    std::string line;
    if (failure != nullptr || !m_Failure.empty())
        line = "SELFTEST FAIL: " + m_OpenLevel + " (" + (failure != nullptr ? failure : m_Failure.c_str()) + ")";
    else
        line = "SELFTEST PASS: " + m_OpenLevel + " (" + m_Outcome + ", " + std::to_string(m_LevelTurns) + " turns)";
    // Emptied before AppendLog, whose stop check can send the application a message: a call that
    // comes back here then finds the level already closed.
    m_OpenLevel.clear();
    AppendLog(line.c_str(), true);
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str() << "\n";
}

void SelfTestService::Initialise()
{
    for (int32_t& count : m_WeaponUseCounts)
        count = 0;
    m_MaxWeaponUseCount = 0;
    m_TimeOfDayIndex = int32_t(ZefLogicRandom() % 3);
    m_HeartbeatPort.Reset();
    m_HeartbeatPort = XUdpPacketPort::Create();
    SendHeartbeat("");
    // How each level's match goes, for its pass or fail line.
    // The rules choose the next Grib once a turn, a computer's or a person's.
    (void)ZNRegisterInterest(this, "GameLogic.ActivateNextGrib", &m_TurnStarted);
    (void)ZNRegisterInterest(this, "GameLogic.Win", &m_Win);
    (void)ZNRegisterInterest(this, "GameLogic.Draw", &m_Draw);

    // The weapons used in earlier runs, counted from their names in the log.
    std::string log;
    // When the log cannot be read, the counts stay at zero and no start line is written.
    if (!PlatReadRegularFile(kLogFile, kMaxLogBytes, log))
        return;
    m_MaxWeaponUseCount = CountWeaponUses(log, m_WeaponUseCounts);
    PlatCalendarTime now{};
    if (!PlatLocalCalendarTime(&now))
        return;
    char line[80];
    std::snprintf(line, sizeof(line), "Self-test at %.2d:%.2d:%.2d on %.2d/%.2d/%.4d", now.Hour, now.Minute, now.Second,
                  now.Day, now.Month, now.Year);
    // An empty line sets this run off from the last one. If a stop request is waiting, its
    // acknowledgement takes that place. Both appends pass false because the check has just been
    // made.
    if (!CheckStop())
        AppendLog("", false);
    AppendLog(line, false);
}

void SelfTestService::SetHeartbeatClock(uint32_t (*clock)())
{
    gSelfTestHeartbeatClock = clock != nullptr ? clock : &SystemHeartbeatClock;
}

void SelfTestService::KeepAlive()
{
    const uint32_t now = gSelfTestHeartbeatClock();
    // A clock behind the planned time by more than a period was set back: the plan starts again.
    if (now >= m_NextHeartbeatTime || m_NextHeartbeatTime - now > kHeartbeatMs) {
        // Planned from the present time and not from the missed one, so a long pause is followed
        // by one heartbeat instead of a burst.
        m_NextHeartbeatTime = now + kHeartbeatMs;
        ++m_HeartbeatsSent;
        SendHeartbeat("");
    }
}

void SelfTestService::ChangeState()
{
    // Steps to the next value of the enumeration, so the order of the State values is the order of
    // the run.
    m_State = State(m_State + 1);
    m_StepIndex = 0;
}

int32_t SelfTestService::Update(uint32_t timeMs)
{
    KeepAlive();
    if (m_State == kEnterUnattendedPlay) {
        SetSelfTestStart(); // as "/NOFRONTEND" and "/ALLAIPLAYERS"
        ChangeState();
    } else if (m_State == kRunning && timeMs - gSelfTestLastStopCheck >= kStopCheckMs) {
        gSelfTestLastStopCheck = timeMs;
        (void)CheckStop();
    }
    // The level's time is the task manager's.
    const TaskManager* tasks = ZefGetTaskManager();
    // m_LevelSetUpTime comes from the same source, so the difference holds even when the loading
    // screen's pump passes another clock's time.
    const uint32_t taskTime = tasks != nullptr ? tasks->GetCurrentTime() : 0;
    if (!m_OpenLevel.empty() && taskTime - m_LevelSetUpTime > kMaxLevelMs) {
        // Closed before the draw is sent: the failure is logged first, and HandleMessage then
        // ignores the draw because no level is open.
        CloseLevel("no end within the level's time");
        // Ended as a draw, so that the test goes on with its next level.
        const int32_t id = ZNFindMessageId("GameLogic.Draw");
        if (id != -1) {
            TaskMessage draw{uint16_t(id)};
            (void)MessageRegistrationService::SendMessage(&draw);
        }
    }
    return kUpdateMs;
}

void SelfTestService::SetUpLevelData()
{
    AppData* data = GetAppData();
    // The given seed is remembered because the third set-up clears LogicSeed, while the later ones
    // still derive their seeds from it.
    if (!m_Seeded) {
        ZefLogicRandomSeed(data->LogicSeed);
        m_GivenSeed = data->LogicSeed;
        m_Seeded = true;
    }
    if (gSelfTestLevelCount == 0)
        return;
    if (gSelfTestNextLevel >= gSelfTestLevelCount)
        gSelfTestNextLevel = 0;
    // Does nothing if a win, a draw or the time limit has closed the match already. It must run
    // before the fields below are overwritten, since they hold that match's result.
    CloseLevel("the next level was set up before its match ended");
    const char* level = kSelfTestLevels[gSelfTestNextLevel++];
    const char* timeOfDay = kSelfTestTimesOfDay[m_TimeOfDayIndex % 3];
    m_TimeOfDayIndex = (m_TimeOfDayIndex + 1) % 3;
    data->LevelName = level;
    data->ScriptName = kScript;
    data->TimeOfDayName = timeOfDay;
    data->LevelGiven = true;

    const uint32_t n = ++gSelfTestSetUps;
    char line[192];
    std::snprintf(line, sizeof(line), "SetUpLevelData(%i): LEVEL = %s, SCRIPT = %s, TIMEOFDAY = %s", int(n), level,
                  kScript, timeOfDay);
    AppendLog(line, true);
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line << "\n";
    // From the third set-up on, the heartbeats carry the "V" mark that MakeHeartbeat adds.
    if (n >= 3)
        m_Progressed = true;
    // No clock value lies below zero, so the next KeepAlive sends a heartbeat at once.
    m_NextHeartbeatTime = 0;
    m_OpenLevel = level;
    m_Outcome.clear();
    m_Failure.clear();
    m_LevelTurns = 0;
    const TaskManager* tasks = ZefGetTaskManager();
    m_LevelSetUpTime = tasks != nullptr ? tasks->GetCurrentTime() : 0;

    // With a LogicSeed of 1234 that nothing else changes, set-ups 1 to 3 play with 1234, the third
    // clears it, and from the fourth on FollowingSeed(1234, n) supplies the seed. Without a given
    // seed the time of day does: 14:30:05 gives 52205. If the clock cannot be read, the seed stays
    // 0.
    uint32_t seed = data->LogicSeed;
    if (seed == 0 && m_GivenSeed != 0) {
        seed = FollowingSeed(m_GivenSeed, n); // a given seed's run is the same on any machine
    } else if (seed == 0) {
        PlatCalendarTime now{};
        if (PlatLocalCalendarTime(&now))
            seed = uint32_t(now.Hour * 3600 + now.Minute * 60 + now.Second);
    } else if (n >= 3) {
        data->LogicSeed = 0; // used this once more, then the ones that follow from it
    }
    // Keeps the seed to five digits, a given one included: 123456 is played and logged as 23456.
    seed %= 100000;
    // The match is played with this seed (the flow takes it when the game starts), so that the
    // logged seed replays the level.
    m_LevelSeed = seed;
    m_HasLevelSeed = true;
    ZefLogicRandomSeed(seed);
    ZefGraphicsRandomSeed(seed);
    std::snprintf(line, sizeof(line), "LOGICSEED = %u", unsigned(seed));
    AppendLog(line, true);
}

bool SelfTestService::GetLevelSeed(uint32_t* seed) const
{
    // Until a level has been set up there is no seed to give, and the caller's variable is left
    // untouched.
    if (!m_HasLevelSeed || seed == nullptr)
        return false;
    *seed = m_LevelSeed;
    return true;
}

uint32_t SelfTestService::FollowingSeed(uint32_t given, uint32_t setUp)
{
    // A mix of both, so that neighbouring set-ups get unrelated seeds.
    uint32_t x = given ^ (setUp * 0x9E3779B9u);
    // Each shift-and-xor and each multiplication by an odd number can be undone in 32 bits, so for
    // one given seed different set-up numbers never give the same result here. The caller's cut to
    // five digits can still make two of them meet.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

float SelfTestService::GetWeaponWeight(uint32_t inventoryId)
{
    // With a highest count of 5, a weapon used 3 times is 2 behind and weighs 20000, while one
    // used 5 times weighs 1. The most used weapon thus keeps a small chance instead of none.
    const int32_t behind = m_MaxWeaponUseCount - GetWeaponUseCount(inventoryId);
    return behind < 1 ? 1.0f : float(behind) * 10000.0f;
}

void SelfTestService::RecordWeaponUse(uint32_t inventoryId)
{
    if (inventoryId >= kWeaponCount)
        return;
    // The maximum rises together with the count, since GetWeaponWeight measures every weapon
    // against it.
    if (++m_WeaponUseCounts[inventoryId] > m_MaxWeaponUseCount)
        m_MaxWeaponUseCount = m_WeaponUseCounts[inventoryId];
    const char* name = ZnWeaponName(inventoryId);
    // The name in the log is what CountWeaponUses finds when a later run starts.
    AppendLog(name != nullptr ? name : "", true);
}

void SelfTestService::AppendLog(const char* text, bool checkStop)
{
    // While a stop request is the last line, the text is dropped and the acknowledgement is
    // written instead. CheckStop itself appends with false; with true the two would call each
    // other without end.
    if (checkStop && CheckStop())
        return;
    // Opened and closed for every line, so that the supervisor may read and append between lines;
    // a line that cannot be written is lost.
    PlatFile file;
    if (!file.OpenForAppend(kLogFile, true))
        return;
    const std::string line = std::string(text != nullptr ? text : "") + "\r\n";
    (void)file.WriteAll(line.data(), line.size());
    (void)file.Close();
}

int32_t SelfTestService::CountWeaponUses(const std::string& log, int32_t (&counts)[kWeaponCount])
{
    int32_t highest = 0;
    for (uint32_t id = 0; id < kWeaponCount; ++id) {
        counts[id] = 0;
        const char* name = ZnWeaponName(id);
        // An empty name would match at every position of the log.
        if (name == nullptr || *name == 0)
            continue;
        // The search goes on one character after each hit, so overlapping matches count too: "aa"
        // is found twice in "aaa".
        for (size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1))
            ++counts[id];
        highest = std::max(highest, counts[id]);
    }
    return highest;
}

bool SelfTestService::EndsWithStopRequest(const std::string& log)
{
    // The length is tested first because the subtraction would wrap on a shorter log. Only the
    // last six bytes count, so a request with any line after it is no longer seen.
    return log.size() >= 6 && log.compare(log.size() - 6, 6, "STOP\r\n") == 0;
}

bool SelfTestService::CheckStop()
{
    std::string log;
    if (!PlatReadRegularFile(kLogFile, kMaxLogBytes, log) || !EndsWithStopRequest(log))
        return false;
    // Once this line is appended, the log no longer ends with the request, so the same request is
    // not answered again.
    AppendLog("STOP ACKNOWLEDGED", false);
    if (Zef3dAppBase* app = ZefGetApp()) {
        TaskMessage stop(kStopMessage);
        (void)app->HandleAppMessage(&stop);
    }
    return true;
}

std::string SelfTestService::MakeHeartbeat(const char* text) const
{
    std::string datagram = "ZNSELFTEST:";
    if (m_Progressed)
        datagram += "V";
    datagram += text != nullptr ? text : "";
    datagram += "\n\r";
    // Added as a character, so size() counts it and it is sent: an empty text makes 14 bytes, or
    // 15 with the "V".
    datagram += '\0';
    return datagram;
}

void SelfTestService::SendHeartbeat(const char* text)
{
    if (!m_HeartbeatPort)
        return;
    char where[32];
    std::snprintf(where, sizeof(where), "%s:%d", "127.0.0.1", int(kHeartbeatPort));
    ZefPtr<XIp4Address> address;
    address = XIp4Address::Create();
    // The address is built anew for each heartbeat. A failure drops just this one; KeepAlive has
    // already planned the next.
    if (!address || ZefFailed(address->SetString(where)))
        return;
    const std::string datagram = MakeHeartbeat(text);
    (void)m_HeartbeatPort->Send(datagram.data(), uint32_t(datagram.size()), address.Get()); // nobody answers
}
