// The rule service: the death queue (waiting for everything else to rest, sudden damage, a gun
// between shots), the good shot, the object lists and the mine limit, the per-turn resets, the
// demo and long-game quits, and the briefing box.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/rules/GameLogicService.h"
#include "engine/kernel/tasks/LogicEntity.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// A task that writes down the Grib messages it is sent.
class RulesTestGrib : public LogicEntity
{
    ZEF_DECLARE_CLASS(RulesTestGrib, LogicEntity, "{0b6a2d47-91c3-4e0f-8a55-3d1e7c9f2a64}")
public:
    int32_t Update(uint32_t) override { return -1; }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        const char* name = nullptr;
        // Only ids with the registered bit are looked up by name. A message that fails one of
        // these checks is not written down, though the base class still gets it.
        if ((message->GetId() & kMsgRegisteredBit) != 0 && MessageRegistrationService::Get() != nullptr &&
            ZefSucceeded(MessageRegistrationService::Get()->GetMessageName(message->GetId(), &name)) &&
            name != nullptr) {
            std::string heard = name;
            // The cast holds only because this message is sent as an IntMessage. A value of 3 is
            // written down as "Grib.OverridePhysics 3", so a test can compare name and value in
            // one string.
            if (heard == "Grib.OverridePhysics")
                heard += " " + std::to_string(static_cast<IntMessage*>(message)->GetValue());
            m_Heard.push_back(heard);
        }
        return LogicEntity::HandleMessage(message);
    }
    std::vector<std::string> m_Heard;
};
ZEF_IMPLEMENT_CLASS(RulesTestGrib, LogicEntity)

namespace {

// Each test starts with a new service in the task manager and neutral data values, then drives it
// as the game would, by messages and passes of time. The service is looked at through its getters
// and through the messages it sends out.
class GameLogicTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        // These are the starting values the tests build on: sudden damage off, a good-shot
        // threshold of 50 and all scales at 1.0. A test that needs another value sets it after
        // this.
        AddInt("GameLogic.SuddenDamageMode", 0);
        AddInt("GoodShotDamageThreshold", 50);
        AddFloat("Low.Gravity.GameDefault", 1.0f);
        AddFloat("Low.Gravity.Multiplier", 1.0f);
        AddFloat("Grib.VelocityScale", 1.0f);
        m_GribPot = AddStoredRecord<GribPotContainer>("GribPot");
        m_Rules = static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance());
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a service that was not added.
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Rules.Get()), kNoTask);
        ASSERT_EQ(GameLogicService::Get(), m_Rules.Get());
        Pass(0);
    }
    void TearDown() override
    {
        // Dropping the handles ends the registrations, so no object still counts as moving when
        // the base fixture shuts down.
        m_Moving.clear();
        // The demo flag is set through the class, not through one service, so it is put back here
        // lest it carry over into the next test.
        GameLogicService::SetAttractModeRunning(false);
        m_Gribs.clear();
        m_Rules = nullptr;
        RulesFixture::TearDown();
    }
    RulesTestGrib* AddGrib()
    {
        ZefPtr<RulesTestGrib> grib(static_cast<RulesTestGrib*>(RulesTestGrib::sClass.CreateInstance()));
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_NE(m_Kernel.m_Manager->AddTask(grib.Get()), kNoTask);
        // The list holds a reference, which keeps the returned raw pointer good until m_Gribs is
        // cleared, even if the manager removes the task before that.
        m_Gribs.push_back(grib);
        return grib.Get();
    }
    void SendInt(const char* name, int32_t value)
    {
        int16_t id = -1;
        // This ASSERT leaves only SendInt. The calling test carries on with the failure recorded.
        ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
        IntMessage message(uint16_t(id), value);
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
    }
    // Queues the Grib to die and keeps it registered as moving, as a dying Grib is.
    void QueueToDie(RulesTestGrib* grib)
    {
        // The handle needs its place in the vector first, since registration is given its address.
        // A queued Grib thereby counts as an active object too, so the rules have to weigh the
        // active count against the queue: three queued Gribs and two payloads make five active.
        m_Moving.emplace_back();
        ASSERT_EQ(ZNRegisterActiveObject("dying Grib", __FILE__, __LINE__, &m_Moving.back()), S_OK);
        SendInt("GameLogic.AddMeToDeathQueue", grib->GetTaskId());
    }
    // The objects count as moving for as long as the caller's vector holds their handles. Clearing
    // the vector or popping a handle brings them to rest.
    void AddMovingObjects(int count, std::vector<ActiveObjectHandle>* handles)
    {
        for (int i = 0; i < count; ++i) {
            handles->emplace_back();
            ASSERT_EQ(ZNRegisterActiveObject("payload", __FILE__, __LINE__, &handles->back()), S_OK);
        }
    }
    // How many of the Gribs have been told to die.
    int Deaths() const
    {
        int deaths = 0;
        // Messages are counted, not Gribs, so a Grib told to die twice would show up as one death
        // too many.
        for (const auto& grib : m_Gribs)
            for (const std::string& heard : grib->m_Heard)
                deaths += heard == "Grib.TimeToDie";
        return deaths;
    }
    void Tick() { Pass(m_Time + 20); }

    GribPotContainer* m_GribPot = nullptr;
    ZefPtr<GameLogicService> m_Rules;
    std::vector<ZefPtr<RulesTestGrib>> m_Gribs;
    std::vector<ActiveObjectHandle> m_Moving;
};

TEST_F(GameLogicTest, EveryHandledMessageIsDistinctAndRegistered)
{
    std::set<std::string> names;
    size_t count = 0;
    // The table is walked by index until it gives null. The insert reports false for a name
    // already in the set, which exposes a message listed twice.
    for (; GameLogicService::HandledMessageName(count) != nullptr; ++count)
        EXPECT_TRUE(names.insert(GameLogicService::HandledMessageName(count)).second)
            << GameLogicService::HandledMessageName(count) << " is handled twice";
    EXPECT_EQ(count, GameLogicService::kHandlerCount + GameLogicService::kEndingCount);
    // As many interests must be registered as there are names, so an entry that failed to register
    // would make the numbers differ.
    EXPECT_EQ(m_Rules->CountRegisteredInterests(), count);
    // Names the rules only listen to are in the table all the same.
    for (const char* quiet : {"GameLogic.CreateSentryGun", "GameLogic.CreateNuclearEffect", "Game.BriefingDialogNowOn"})
        EXPECT_EQ(names.count(quiet), 1u) << quiet;
}

TEST_F(GameLogicTest, QueuedGribsWaitForFlyingPayloadsThenDieOnePerTick)
{
    RulesTestGrib* first = AddGrib();
    AddGrib();
    AddGrib();
    std::vector<ActiveObjectHandle> payloads;
    AddMovingObjects(2, &payloads);
    for (auto& grib : m_Gribs)
        QueueToDie(grib.Get());
    // Five objects are active against three queued, so no number of ticks may bring a death.
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Deaths(), 0);
    payloads.clear(); // the payloads come to rest: 3 active, 3 queued
    Tick();
    EXPECT_EQ(Deaths(), 1);
    // The Grib queued first is the first to go, and it has heard nothing else before that.
    EXPECT_EQ(first->m_Heard, std::vector<std::string>{"Grib.TimeToDie"});
    // The dead Grib's registration ends as it dies; the next waits for the next tick.
    m_Moving.erase(m_Moving.begin());
    Tick();
    EXPECT_EQ(Deaths(), 2);
    // Handles and Gribs were added in the same order, so the front handle belongs to the Grib that
    // has just died. Without this step two objects would be active against one in the queue, and
    // the last Grib would go on waiting.
    m_Moving.erase(m_Moving.begin());
    Tick();
    EXPECT_EQ(Deaths(), 3);
    EXPECT_TRUE(m_Rules->GetDeathQueue().empty());
}

TEST_F(GameLogicTest, SuddenDamageLetsQueuedGribsDieWhileOthersMove)
{
    AddGrib();
    AddGrib();
    std::vector<ActiveObjectHandle> payloads;
    AddMovingObjects(5, &payloads);
    for (auto& grib : m_Gribs)
        QueueToDie(grib.Get());
    // Seven objects are active against two queued, which would hold the queue back in normal play.
    // The mode is switched on after the Gribs are queued, so it has to be read when the tick
    // comes. The deaths still come one per tick.
    SetInt("GameLogic.SuddenDamageMode", 1);
    Tick();
    EXPECT_EQ(Deaths(), 1);
    Tick();
    EXPECT_EQ(Deaths(), 2);
}

TEST_F(GameLogicTest, AWaitingGunLetsOneGribDieWithTwoMoreActive)
{
    struct Case
    {
        int Moving;
        int Deaths;
    };
    // Two Gribs are queued in both cases. With two payloads four objects are active, two more than
    // the queue, and one Grib may die. With three payloads the surplus is three and neither may.
    const Case cases[] = {{2, 1}, {3, 0}};
    for (const Case& c : cases) {
        m_Moving.clear();
        // Deaths() looks only at the Gribs in this list, so clearing it starts each case from
        // zero.
        m_Gribs.clear();
        AddGrib();
        AddGrib();
        std::vector<ActiveObjectHandle> payloads;
        AddMovingObjects(c.Moving, &payloads);
        for (auto& grib : m_Gribs)
            QueueToDie(grib.Get());
        Send("GameLogic.GunWaiting");
        Tick();
        Tick(); // the flag is spent by the first death
        EXPECT_EQ(Deaths(), c.Deaths) << c.Moving << " moving";
        // Gribs still waiting leave the queue by this message. In the second case neither was told
        // to die, so both are taken out here. In the first case it is also sent for the Grib that
        // has already left the queue, and that must do no harm.
        for (auto& grib : m_Gribs)
            SendInt("Grib.Died", grib->GetTaskId());
        EXPECT_TRUE(m_Rules->GetDeathQueue().empty());
        payloads.clear();
        m_Moving.clear();
        Tick();
    }
}

TEST_F(GameLogicTest, TheDeathQueueRefusesUnknownTasksAndRepeats)
{
    RulesTestGrib* grib = AddGrib();
    InfoLogCapture log;
    // None of these ids names a living task: the no-task value, zero, both ends of the 32-bit
    // range and an id far past the one real Grib.
    for (int32_t task : {int32_t(kNoTask), 0, 0x7fffffff, int32_t(0x80000000), grib->GetTaskId() + 0x1000})
        SendInt("GameLogic.AddMeToDeathQueue", task);
    EXPECT_TRUE(m_Rules->GetDeathQueue().empty());
    SendInt("GameLogic.AddMeToDeathQueue", grib->GetTaskId());
    // The second request for the same Grib must leave one entry, or it would be told to die twice.
    SendInt("GameLogic.AddMeToDeathQueue", grib->GetTaskId());
    EXPECT_EQ(m_Rules->GetDeathQueue().size(), 1u);
    SendInt("Grib.Died", grib->GetTaskId());
}

TEST_F(GameLogicTest, AGoodShotNeedsMoreThanTheThresholdAndComesOncePerTurn)
{
    struct Case
    {
        int32_t Enemy;
        int32_t Friendly;
        int Heard;
    };
    // The threshold is 50 and must be exceeded: 60 - 10 = 50 is not enough, 61 - 10 = 51 is. The
    // third case has a difference too large for 32 bits, which must not wrap to a negative number.
    // The fourth is far below zero.
    const Case cases[] = {{60, 10, 0}, {61, 10, 1}, {2147483647, -2147483647 - 1, 1}, {0, 2147483647, 0}};
    for (const Case& c : cases) {
        ClearHeard();
        SendInt("GameLogic.EnemyDamage", c.Enemy);
        SendInt("GameLogic.FriendlyDamage", c.Friendly);
        Send("GameLogic.TriggerGoodShot");
        Send("GameLogic.TriggerGoodShot");
        EXPECT_EQ(Count("Grib.GoodShot"), c.Heard) << c.Enemy << " " << c.Friendly;
        // Ending the turn allows a new good shot. Without it the third case would hear none,
        // because the second has used up its turn.
        Send("GameLogic.Turn.Ended");
    }
}

TEST_F(GameLogicTest, NoGoodShotWhileMoreThanTwoObjectsMove)
{
    std::vector<ActiveObjectHandle> payloads;
    AddMovingObjects(3, &payloads);
    SendInt("GameLogic.EnemyDamage", 100);
    Send("GameLogic.TriggerGoodShot");
    EXPECT_EQ(Count("Grib.GoodShot"), 0);
    // Two moving objects are still allowed. The refused trigger before this must not have used up
    // the turn's good shot, or this one would stay silent.
    payloads.pop_back();
    Send("GameLogic.TriggerGoodShot");
    EXPECT_EQ(Count("Grib.GoodShot"), 1);
}

TEST_F(GameLogicTest, TheTwentyFifthMineRemovesTheOldest)
{
    std::vector<RulesTestGrib*> mines;
    std::vector<TaskId> ids;
    for (int i = 0; i < 25; ++i) {
        mines.push_back(AddGrib());
        ids.push_back(mines.back()->GetTaskId());
        m_Rules->RegisterPayload(ids.back());
    }
    // The limit is 24, so registering the 25th removes the first task from the manager at once.
    // Its entry stays in the list, which is why the count below is still 25.
    EXPECT_EQ(m_Kernel.m_Manager->GetTask(ids[0]), nullptr);
    EXPECT_NE(m_Kernel.m_Manager->GetTask(mines[1]->GetTaskId()), nullptr);
    EXPECT_EQ(m_Rules->GetPayloadCount(), 25u);
    EXPECT_EQ(m_Rules->GetPayload(0), nullptr); // gone until its deletion message arrives
    SendInt("Payload.Deleted", ids[0]);
    EXPECT_EQ(m_Rules->GetPayloadCount(), 24u);
    // Once the entry is gone the others move down, so the second mine is now at index 0 and the
    // last valid index is 23.
    EXPECT_EQ(m_Rules->GetPayload(0), mines[1]);
    EXPECT_EQ(m_Rules->GetPayload(24), nullptr);
    EXPECT_EQ(m_Rules->GetPayload(0xFFFFFFFFu), nullptr);
}

TEST_F(GameLogicTest, DeletionsTakeTheFirstEqualIdAndIgnoreUnknownOnes)
{
    SendInt("Bubble.Created", 7);
    SendInt("Bubble.Created", 8);
    SendInt("Bubble.Created", 7);
    SendInt("Bubble.Deleted", 7);
    SendInt("Bubble.Deleted", 99);
    SendInt("Bubble.Deleted", -1);
    // The ids were 7, 8 and 7. One deletion takes a single 7, and 99 and -1 match nothing, so two
    // are left.
    EXPECT_EQ(m_Rules->GetBubbleCount(), 2u);
    // Tasks named as bubbles that are none shield nobody.
    for (int32_t slot : {-1, 0, 15})
        EXPECT_FALSE(m_Rules->BubbleOfGribHolds(slot, {0, 0, 0})) << slot;
    m_Rules->RegisterCrate(5);
    // Each kind of object has its own list: deleting a trigger with the id 5 must not touch the
    // crate with the same id.
    SendInt("Trigger.Deleted", 5);
    EXPECT_EQ(m_Rules->GetCrateCount(), 1u);
    SendInt("Crate.Deleted", 5);
    EXPECT_EQ(m_Rules->GetCrateCount(), 0u);
}

TEST_F(GameLogicTest, TheTurnEndResetsGravityAndWalkingUnlessAModeHoldsIt)
{
    struct Case
    {
        bool QuickWalk;
        bool JumpOnly;
        float Scale;
    };
    // Walking speed returns to 1.0 only when neither mode is set. With either one it keeps the 0.5
    // given below, while gravity goes from 0.4 back to its default of 1.0 in all three cases.
    const Case cases[] = {{false, false, 1.0f}, {true, false, 0.5f}, {false, true, 0.5f}};
    for (const Case& c : cases) {
        m_GribPot->m_PermanentQuickWalk = c.QuickWalk;
        m_GribPot->m_GribsJumpOnly = c.JumpOnly;
        SetFloat("Grib.VelocityScale", 0.5f);
        SetFloat("Low.Gravity.Multiplier", 0.4f);
        Send("GameLogic.Turn.Ended");
        EXPECT_EQ(Float("Grib.VelocityScale"), c.Scale);
        EXPECT_EQ(Float("Low.Gravity.Multiplier"), 1.0f);
    }
}

TEST_F(GameLogicTest, ADemoGameIsQuitEveryTickAfterFiveMinutes)
{
    GameLogicService::SetAttractModeRunning(true);
    RunUntil(GameLogicService::kAttractModeLimitMs - 20);
    EXPECT_EQ(Count("FCS.QuitAttractMode"), 0);
    RunUntil(GameLogicService::kAttractModeLimitMs + 40);
    // The three messages belong to the ticks at the limit, 20 ms after it and 40 ms after it, so
    // reaching the limit exactly is enough and the message is repeated.
    EXPECT_EQ(Count("FCS.QuitAttractMode"), 3);
    EXPECT_EQ(Count("GameLogic.QuitGame"), 0);
}

TEST_F(GameLogicTest, AFourHourGameIsQuitOnce)
{
    // Time jumps straight to the limit instead of ticking through four hours. The two later passes
    // show that this message, unlike the demo's, is not repeated.
    Pass(GameLogicService::kLongGameLimitMs);
    Pass(GameLogicService::kLongGameLimitMs + 20);
    Pass(GameLogicService::kLongGameLimitMs + 40);
    EXPECT_EQ(Count("GameLogic.QuitGame"), 1);
}

TEST_F(GameLogicTest, TheBriefingBoxOpensItsPopUpAndClosesOnce)
{
    SendInt("GameLogic.CreateBriefingBox", 12);
    EXPECT_TRUE(m_Rules->IsBriefingOpen());
    // The number sent with the message, 12, is handed on to the pop-up unchanged.
    EXPECT_EQ(Count("ZNMsg.CreatePopUp 12"), 1);
    Send("Game.BriefingDialogOkPressed");
    EXPECT_FALSE(m_Rules->IsBriefingOpen());
    Send("Game.BriefingDialogOkPressed");
    EXPECT_FALSE(m_Rules->IsBriefingOpen());
}

// The network debug log's lines while the test runs.
class NetLogLines final : public ZNNetworkLog
{
public:
    // The log is in place for exactly as long as this object lives. The destructor sets null and
    // does not restore an earlier log, so two of these must not overlap.
    NetLogLines() { ZNSetNetworkLog(this); }
    ~NetLogLines() { ZNSetNetworkLog(nullptr); }
    void WriteLogLine(const char*, int32_t, const char* text, bool) override { m_Lines += std::string(text) + "\n"; }
    void Log(const char*, int32_t, const char* text) override { m_Lines += std::string(text) + "\n"; }
    void LogUnsigned(const char*, int32_t, const char*, uint32_t, bool) override {}
    void LogInt(const char*, int32_t, const char*, int32_t, bool) override {}
    void LogFloat(const char*, int32_t, const char*, float, bool) override {}
    void LogVector(const char*, int32_t, const char* text, const XVector3&, bool) override
    {
        m_Lines += std::string(text) + "\n";
    }
    void LogString(const char*, int32_t, const char*, const char*, bool) override {}
    std::string m_Lines;
};

// A global counter lets the hook be a lambda without captures.
int gFactoryInstalls = 0;

TEST_F(GameLogicTest, TurnsStartAndEndWithTheirLogLinesAndHooks)
{
    NetLogLines log;
    ZNSetFactoryWeaponInstaller([] { ++gFactoryInstalls; });
    gFactoryInstalls = 0;
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(gFactoryInstalls, 1);
    EXPECT_EQ(Count("CrateSpy.UpdateTexts"), 1);
    Send("GameLogic.ActivateSuddenDeath");
    Send("GameLogic.Turn.Ended");
    // Comparing the whole text checks the order as well, and shows that the start of the turn
    // wrote no line of its own.
    EXPECT_EQ(log.m_Lines, "MsgActivateSuddenDeath\nMsgTurnEnded\n");
    // Taking the hook away must leave turns able to start, and it keeps the lambda from being
    // called in later tests.
    ZNSetFactoryWeaponInstaller(nullptr);
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(gFactoryInstalls, 1);
}

TEST_F(GameLogicTest, KillsCountNoCreditWhileTheWaterRises)
{
    // A Grib of another team dies by the active Grib's doing: a kill, unless the water rises.
    SetInt("ActiveGribIndex", 0);
    // Grib 1 is put in another team and another allied group than the active Grib 0, so that its
    // death can count as a kill.
    ZNGetGribData(1)->m_TeamIndex = 1;
    ZNGetTeamData(1)->m_AlliedGroup = 1;
    Send("GameLogic.AboutToWaterRise");
    ClearHeard();
    ZNStatsRecordDeath(1);
    EXPECT_EQ(Count("Stats.Update 1 0 3"), 0);
    // The end of the turn also ends the water's rise, so the same death recorded again now brings
    // the update that was held back.
    Send("GameLogic.Turn.Ended");
    ZNStatsRecordDeath(1);
    EXPECT_EQ(Count("Stats.Update 1 0 3"), 1);
}

TEST_F(GameLogicTest, TheBarracksTeamsAreFoundByPositionAndName)
{
    InfoLogCapture log;
    EXPECT_EQ(GameLogicService::GetBarracksTeamCount(), 0u);
    // The second argument may be null when the caller does not care whether the team is human.
    EXPECT_EQ(GameLogicService::GetBarracksTeam(0, nullptr), nullptr);
    EXPECT_NE(log.Text().find("Failed to create data resource : DATA.TeamBarracks"), std::string::npos);

    TeamDataColective* barracks = AddStoredRecord<TeamDataColective>("DATA.TeamBarracks");
    ZefPtr<StoredTeamData> human(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
    human->m_TeamName = "Red Rovers";
    ZefPtr<StoredTeamData> computer(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
    computer->m_TeamName = "Blue Boots";
    // Apart from the name, the skill is all that sets the two teams apart. The one left at its
    // default is reported as human, the one with skill 3 is not.
    computer->m_Skill = 3;
    ASSERT_EQ(barracks->m_Teams.Append(human.Get()), S_OK);
    ASSERT_EQ(barracks->m_Teams.Append(computer.Get()), S_OK);
    EXPECT_EQ(GameLogicService::GetBarracksTeamCount(), 2u);
    bool isHuman = false;
    EXPECT_EQ(GameLogicService::GetBarracksTeam(0, &isHuman), human.Get());
    EXPECT_TRUE(isHuman);
    EXPECT_EQ(GameLogicService::GetBarracksTeam(1, &isHuman), computer.Get());
    EXPECT_FALSE(isHuman);
    // Index 2 is one past the end, and the largest unsigned value must not be taken for -1 or wrap
    // round to a real team.
    for (uint32_t index : {2u, 0xFFFFFFFFu})
        EXPECT_EQ(GameLogicService::GetBarracksTeam(index, &isHuman), nullptr);
    EXPECT_NE(log.Text().find("Requesting invalid team"), std::string::npos);
    EXPECT_EQ(GameLogicService::FindBarracksTeam("Blue Boots"), computer.Get());
    // Names are matched with regard to upper and lower case.
    EXPECT_EQ(GameLogicService::FindBarracksTeam("blue boots"), nullptr);
    EXPECT_EQ(GameLogicService::FindBarracksTeam(nullptr), nullptr);
}

TEST_F(GameLogicTest, AWeaponTweakBankMustBeANameInsideTheDataFolders)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage("GameLogic.LoadPowerWeaponTweaks", &id), S_OK);
    InfoLogCapture log;
    for (const char* name : {"", "../../etc/passwd", "/etc/passwd", "No_Such_Bank"}) {
        // The message carries the address of the name as a number, so the string has to outlive
        // the send, as these literals do.
        PointerMessage load(uint16_t(id), reinterpret_cast<uintptr_t>(name));
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&load)));
    }
    // A message without a name is accepted as well and loads nothing.
    PointerMessage none(uint16_t(id), 0);
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&none)));
    int32_t value = 0;
    EXPECT_EQ(ZNGetDataInt("No.Such.Tweak", &value), E_FAIL);
}

TEST_F(GameLogicTest, TheServiceIsGoneWithItsTask)
{
    // The task id is read while m_Rules is still set. The manager then lets go of the task, and
    // clearing m_Rules drops the test's own reference. Get() can return null only after both are
    // gone.
    m_Kernel.m_Manager->RemoveTask(m_Rules->GetTaskId());
    m_Kernel.m_Manager->ReleaseRemovedTasks();
    m_Rules = nullptr;
    EXPECT_EQ(GameLogicService::Get(), nullptr);
}

} // namespace
