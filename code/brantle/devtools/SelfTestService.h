#pragma once
// SelfTestService: the unattended soak test ("/SELFTEST"). It puts the game into computer-only
// play without menus, picks level after level from a fixed list with the level script
// "selftest", turns the time of day and the random seeds, steers the computer players towards
// the weapons used least, writes every set-up and weapon use to "SelfTest.log" in the working
// folder, and tells a supervising program that it is alive with a datagram to 127.0.0.1:25901
// every half second ("ZNSELFTEST:", then "V" once three levels were set up). The supervisor
// asks it to stop by appending "STOP\r\n" to the log.
//
// Each level it set up ends with one line in the log: "SELFTEST PASS: <level> (<outcome>, <n>
// turns)" when the match was decided, "SELFTEST FAIL: <level> (<why>)" when its land did not load,
// no turn started, the next level was set up before the match ended, or the match ran past
// kMaxLevelMs of task time (it is then ended as a draw, so that the test goes on).
//
// Other code reaches it through the single instance, null while no test runs:
//
//   if (SelfTestService* selfTest = SelfTestService::GetInstance())
//       selfTest->RecordWeaponUse(weapon);
//
// Main thread only (the loading pump calls Update directly, on the main thread as well).
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class XUdpPacketPort;

class SelfTestService : public Service, public ZNSingleInstance<SelfTestService>
{
    ZEF_DECLARE_CLASS(SelfTestService, Service, "{BDCB9AD7-0B9F-48F4-BBB6-4479835ABC3E}")
public:
    static constexpr const char* kLogFile = "SelfTest.log";
    static constexpr const char* kScript = "selftest";
    static constexpr uint16_t kHeartbeatPort = 25901;
    static constexpr uint32_t kHeartbeatMs = 500;
    static constexpr uint32_t kStopCheckMs = 5000;
    static constexpr int32_t kUpdateMs = 20;
    static constexpr uint32_t kWeaponCount = 65;
    // The log is read whole at start and at each stop check; a larger one is not read.
    static constexpr size_t kMaxLogBytes = 64u << 20;
    // The engine message the application gets when the supervisor asked to stop.
    static constexpr uint16_t kStopMessage = 512;
    // A level's match that runs longer than this (task time) has stalled.
    static constexpr uint32_t kMaxLevelMs = 10u * 60u * 1000u;

    enum State : int32_t
    {
        kEnterUnattendedPlay = 4,
        kRunning = 5,
    };

    SelfTestService();
    ~SelfTestService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Chooses and publishes the next level of the test (the flow calls it when it sets up a level).
    void SetUpLevelData();
    // The seed of the level set up last, which its log line names and its match is played with
    // (false before the first set-up).
    bool GetLevelSeed(uint32_t* seed) const;
    // The seed of a later set-up (from the fourth on) of a run given a seed: the same on every
    // run, whatever the clock or the machine's speed.
    static uint32_t FollowingSeed(uint32_t given, uint32_t setUp);
    // The factor by which the computer players multiply the score of a plan that uses the
    // inventory id: 1 for the most used weapons, 10000 per use behind the most used otherwise.
    float GetWeaponWeight(uint32_t inventoryId);
    // Counts one use of the inventory id and writes its name to the log.
    void RecordWeaponUse(uint32_t inventoryId);
    // Appends the text and "\r\n" to the log (nothing when checkStop finds a stop request).
    void AppendLog(const char* text, bool checkStop);
    void SendHeartbeat(const char* text);
    // Sends the heartbeat when its half second has passed on the heartbeat clock. The update comes
    // here from the task manager and from the loading screen's pump, each with a time of its own,
    // so the cadence follows neither (task time stands still during a long load and restarts
    // with every level).
    void KeepAlive();
    uint32_t GetHeartbeatsSent() const { return m_HeartbeatsSent; }
    // The heartbeat's clock: the system's milliseconds unless a test sets one (none restores it).
    static void SetHeartbeatClock(uint32_t (*clock)());
    // True when the log ends with "STOP\r\n": acknowledged in the log and told to the application.
    bool CheckStop();

    // The level list, in its order, and the index of the next level.
    static uint32_t GetLevelCount();
    static const char* GetLevel(uint32_t index);
    static uint32_t GetNextLevelIndex();
    static void SetNextLevelIndex(uint32_t index);
    // What the log says: the uses of every weapon (its name anywhere in the text, overlapping
    // finds included) into counts, answering the highest; and whether it ends with a stop request.
    static int32_t CountWeaponUses(const std::string& log, int32_t (&counts)[kWeaponCount]);
    static bool EndsWithStopRequest(const std::string& log);
    // The datagram a heartbeat with the text sends (with its terminating zero).
    std::string MakeHeartbeat(const char* text) const;

    // The level set up last, while its match has not ended (empty otherwise).
    const std::string& GetOpenLevel() const { return m_OpenLevel; }

    State GetState() const { return m_State; }
    int32_t GetWeaponUseCount(uint32_t inventoryId) const;
    int32_t GetMaxWeaponUseCount() const { return m_MaxWeaponUseCount; }
    int32_t GetTimeOfDayIndex() const { return m_TimeOfDayIndex; }
    bool HasProgressed() const { return m_Progressed; }

private:
    void Initialise();
    void ChangeState();
    // Ends the open level with its pass or fail line (failed with the reason when one is given).
    void CloseLevel(const char* failure);

    State m_State = kEnterUnattendedPlay;
    int32_t m_StepIndex = 0;
    int32_t m_WeaponUseCounts[kWeaponCount] = {};
    int32_t m_MaxWeaponUseCount = 0;
    bool m_SelfTestMode = true;
    bool m_Seeded = false;
    uint32_t m_GivenSeed = 0; // the command line's seed, 0 for none
    uint32_t m_LevelSeed = 0;
    bool m_HasLevelSeed = false;
    int32_t m_TimeOfDayIndex = 0;
    uint32_t m_NextHeartbeatTime = 0; // on the heartbeat clock
    uint32_t m_HeartbeatsSent = 0;
    bool m_Progressed = false;
    ZefPtr<XUdpPacketPort> m_HeartbeatPort;
    MessageInterestHolder m_TurnStarted, m_Win, m_Draw;
    std::string m_OpenLevel;
    std::string m_Outcome;
    std::string m_Failure;
    uint32_t m_LevelTurns = 0;
    uint32_t m_LevelSetUpTime = 0;
};
