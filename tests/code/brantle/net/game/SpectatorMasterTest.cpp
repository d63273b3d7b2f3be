// The spectator switch: at each turn start the people at this machine play (no override) or
// watch ("Spectator" in a local game, "NetworkSpectator" in a network game); at a turn end
// ("Net.DisableAllInput") input stops and a network game's turn end goes to its service.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/code/brantle/net/game/NetMatchTestData.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/ai/AIService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Plays single turns against the spectator entity and reads back which control group has the
// input. A test sets the team on turn and whether it is a computer's in the match records,
// broadcasts a turn start or a turn end, and compares Watching() with the expected group. The game
// counts as a network game while m_Net holds a SpectatorNet, which says whether the team on turn
// is local and counts the turn ends it is given. The records must be set before the broadcast,
// because the messages carry no team.
class SpectatorNet final : public NetService
{
public:
    bool IsCurrentTeamLocal() override { return m_Local; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    void ProcessDisableNetInputMessage() override { ++m_TurnEnds; }
    // Set by the test, not worked out from the team on turn, so a case can pair it freely with a
    // human or a computer team.
    bool m_Local = true;
    int m_TurnEnds = 0;
};

// Adds nothing to any group: the tests look only at the range of groups in force, not at what keys
// do.
void NoGroups(InputTranslationService*, ControlGroup*, uint32_t) {}

class SpectatorMasterTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        AddNetMatchRecords(m_Data);
        // The builder is static, so it is installed before the service is created and taken out
        // again in TearDown; otherwise it would stay in force for later tests.
        InputTranslationService::SetGroupBuilder(&NoGroups);
        m_Input = ZefPtr<InputTranslationService>(
            static_cast<InputTranslationService*>(InputTranslationService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Input.Get()), kNoTask);
        // The flow makes it by its class name.
        ZefClass* entity = ZefFindClassByName("SpectatorMasterLogicEntity");
        ASSERT_NE(entity, nullptr);
        m_Entity = ZefPtr<BaseTask>(static_cast<BaseTask*>(entity->CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Entity.Get()), kNoTask);
    }
    void TearDown() override
    {
        InputTranslationService::SetGroupBuilder(nullptr);
        // Fixture members are destroyed only after TearDown, so the network and AI services are
        // let go here, while the base fixture still stands.
        m_Net.reset();
        m_AI.Reset();
        FlowTest::TearDown();
    }
    void ComputerPlayersPresent()
    {
        m_AI = ZefPtr<BaseTask>(static_cast<BaseTask*>(AIService::sClass.CreateInstance()));
        ASSERT_NE(AIService::Get(), nullptr);
    }
    // The group that takes the input: "" when no override holds.
    std::string Watching() const
    {
        // With no override the range spans every group, 0 to kGroupCount - 1. An override narrows
        // it, and the first group left in the range then gives the name.
        const uint32_t first = m_Input->GetFirstGroup();
        if (first == 0 && m_Input->GetLastGroup() == ControlGroupTable::kGroupCount - 1)
            return "";
        return ControlGroupTable::kGroupNames[first];
    }

    ZefPtr<InputTranslationService> m_Input;
    ZefPtr<BaseTask> m_Entity;
    ZefPtr<BaseTask> m_AI;
    std::unique_ptr<SpectatorNet> m_Net;
};

TEST_F(SpectatorMasterTest, ALocalGameWatchesOnlyTheComputersTurnsAndTheTurnEnds)
{
    ComputerPlayersPresent();
    // Team 1 is the computer's; team 0 stays as the match records made it.
    SetNetMatchTeamComputer(1, true);
    struct Step
    {
        const char* Message;
        int32_t Team;
        const char* Watching;
    };
    // Two teams taking turns, the second a computer's: the people watch its turns, and every
    // turn's end; a human turn gives the input back.
    const Step steps[] = {
        {"GameLogic.Turn.Started", 0, ""},          {"Net.DisableAllInput", 0, "Spectator"},
        {"GameLogic.Turn.Started", 1, "Spectator"}, {"Net.DisableAllInput", 1, "Spectator"},
        {"GameLogic.Turn.Started", 0, ""},
    };
    for (const Step& step : steps) {
        // Step two ends team 0's turn and expects "Spectator" although a person played it: the
        // turn end does not look at the team. The last step shows a human turn start lifting that
        // override again.
        SetNetMatchTurn(step.Team);
        ASSERT_TRUE(Broadcast(step.Message));
        EXPECT_EQ(Watching(), step.Watching) << step.Message << " of team " << step.Team;
    }
}

TEST_F(SpectatorMasterTest, HotSeatTurnsOfTwoPeopleClearBothOverrides)
{
    // Both slots are filled first, so a turn start that cleared just one would still show a group
    // name.
    m_Input->SetOverride(InputTranslationService::kSlotSpectator, "Spectator");
    m_Input->SetOverride(InputTranslationService::kSlotNetworkSpectator, "NetworkSpectator");
    for (int32_t team : {1, 0}) {
        SetNetMatchTurn(team);
        ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
        EXPECT_EQ(Watching(), "") << team;
        // Puts an override back, so that the second team's turn start has something to clear as
        // well.
        m_Input->SetOverride(InputTranslationService::kSlotSpectator, "Spectator");
    }
}

TEST_F(SpectatorMasterTest, ANetworkGameWatchesTheOtherMachinesAndItsOwnComputersTurns)
{
    ComputerPlayersPresent();
    m_Net = std::make_unique<SpectatorNet>();
    // Starting with the override on makes the first case prove that it is lifted, not merely that
    // it was never set.
    m_Input->SetOverride(InputTranslationService::kSlotNetworkSpectator, "NetworkSpectator");
    struct Case
    {
        bool Local;
        bool Computer;
        const char* Watching;
    };
    const Case cases[] = {
        {true, false, ""},                  // this machine's person plays
        {false, false, "NetworkSpectator"}, // another machine's turn
        {true, true, "NetworkSpectator"},   // this machine's computer team
        {false, true, "NetworkSpectator"},
        {true, false, ""},
    };
    for (const Case& turn : cases) {
        // The service's answer does not depend on the team number, so all four pairings of local
        // and computer can run on team 0.
        m_Net->m_Local = turn.Local;
        SetNetMatchTeamComputer(0, turn.Computer);
        SetNetMatchTurn(0);
        ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
        EXPECT_EQ(Watching(), turn.Watching) << turn.Local << turn.Computer;
    }
    // Five turn starts have gone by; only a turn end may be handed to the service.
    EXPECT_EQ(m_Net->m_TurnEnds, 0);
}

TEST_F(SpectatorMasterTest, ANetworkTurnEndStopsInputFlushesTheStoreAndReachesTheService)
{
    m_Net = std::make_unique<SpectatorNet>();
    ZefPtr<ReplayMessageStoreService> store(
        static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(store.Get()), kNoTask);
    SetNetMatchTurn(0);
    ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
    EXPECT_EQ(Watching(), "");
    // The player's last key of the turn waits to be sent with the store's next update.
    store->SetRecording(true);
    const int32_t jump = ZNFindMessageId("Input.JumpPressed");
    // The id is narrowed to uint16_t below, where a -1 for an unknown name would pass as 65535, so
    // it is checked first.
    ASSERT_NE(jump, -1);
    ReplayMessageStoreService::RecordMessage(uint16_t(jump), 1000);
    // The key must really be waiting here, or the empty queue expected after the turn end would
    // prove nothing.
    ASSERT_EQ(store->GetSendQueueCount(ReplayMessageStoreService::kPlain), 1u);
    // Taken after recording, so that the final check measures just the one batch sent by the turn
    // end.
    const uint32_t batches = store->GetBatchCount();
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    EXPECT_EQ(Watching(), "NetworkSpectator");
    EXPECT_EQ(m_Net->m_TurnEnds, 1);
    // It left at once, ahead of the turn-end record.
    EXPECT_EQ(store->GetSendQueueCount(ReplayMessageStoreService::kPlain), 0u);
    EXPECT_EQ(store->GetBatchCount(), batches + 1);
}

TEST_F(SpectatorMasterTest, TheDecisionsAreTracedOnlyWithTheNetworkLog)
{
    for (bool netLog : {false, true}) {
        GetAppData()->NetLog = netLog;
        // Made anew in each pass, so the second pass does not read the first one's text. There is
        // no network service here: the flag alone brings out the trace, even in a local game.
        InfoLogCapture log;
        SetNetMatchTurn(0);
        ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
        ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        const std::string text = log.Text();
        if (!netLog) {
            EXPECT_EQ(text.find("NET["), std::string::npos) << text;
            continue;
        }
        // The search text begins at the closing bracket, so whatever the line's prefix holds is
        // not compared.
        EXPECT_NE(text.find("] Local player's turn\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("] Turn started, Spectator Override OFF\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("] DisableNetInput received, Spectator override ON\r\n"), std::string::npos) << text;
    }
    GetAppData()->NetLog = false;
}

} // namespace
