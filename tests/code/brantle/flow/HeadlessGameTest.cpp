// A game started from the command line as a player would ("/NOFRONTEND /LEVEL:Greenhill
// /SCRIPT:stdvs"), run without a display through the application's own task updates: the land
// loads, the standard level script sets up both teams, the Gribs spawn and the first turn starts
// with a Grib that takes input; the weapons reach that Grib through the Grib manager, a Grib
// that dies leaves a grave stone made by the rules, a bazooka fired by the player's keys flies,
// explodes on the land and carves it, and when one side is left the script's win ends the game
// through the rules' end of game and its game-over scene.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/GameOverLogicEntity.h"
#include "code/brantle/rules/GraveStoneLogicEntity.h"
#include "code/brantle/rules/StatsSummaryLogicEntity.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class HeadlessGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program finds its data folder in the folder it runs in.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        std::vector<std::string> arguments{"/NOFRONTEND", "/LEVEL:Greenhill", "/SCRIPT:stdvs"};
        if (const char* seed = LogicSeed())
            arguments.push_back(seed);
        ZefPublishArguments(arguments);
        m_App = std::make_unique<BrantleApp>();
        ASSERT_EQ(m_App->Init("HeadlessGameTest"), S_OK);
        ASSERT_EQ(m_App->PreRun(), S_OK);
    }
    void TearDown() override
    {
        if (m_App) {
            EXPECT_TRUE(ZefSucceeded(m_App->Shutdown()));
        }
        m_App.reset();
        ZefClearArguments();
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        EXPECT_TRUE(ZefSucceeded(ZefGetCore()->ReleaseAllServices()));
        ZNSetAppQuitting(false);
        std::filesystem::current_path(m_Previous);
    }
    // Runs 20 ms frames until the condition holds or the frames run out; whether it held.
    bool RunUntil(const std::function<bool()>& done, int frames)
    {
        for (int i = 0; i < frames && !done(); ++i)
            (void)m_App->TaskUpdate(20);
        return done();
    }
    void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            (void)m_App->TaskUpdate(20);
    }
    void Broadcast(const char* name)
    {
        int16_t id = -1;
        ASSERT_EQ(MessageRegistrationService::Get()->FindMessage(name, &id), S_OK) << name;
        TaskMessage message{uint16_t(id)};
        (void)MessageRegistrationService::SendMessage(&message); // the service exists while the game runs
    }
    void SendToActiveGrib(const char* name, float value)
    {
        int16_t id = -1;
        ASSERT_EQ(MessageRegistrationService::Get()->FindMessage(name, &id), S_OK) << name;
        FloatMessage message(uint16_t(id), value);
        SendMessageToActiveGrib(&message);
    }

    // A fixed "/LOGICSEED:n" makes the match the same in every run (spawns, the turn order, the
    // flight); null: the game's own seed of the time.
    virtual const char* LogicSeed() const { return nullptr; }
    void FireAndSeeTheCrater(int32_t weapon, float angle, int holdFrames, int flightFrames);

    std::unique_ptr<BrantleApp> m_App;
    std::filesystem::path m_Previous;
};

TEST_F(HeadlessGame, TheStandardScriptOnGreenhillStartsTheFirstTurnOfTwoTeams)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    // The land of the level.
    ASSERT_NE(GetLandscape(), nullptr);
    int32_t failed = 1;
    EXPECT_EQ(ZNGetDataInt("Land.LoadFailed", &failed), S_OK);
    EXPECT_EQ(failed, 0);
    // Gribs of both teams, each spawned, and the turn order over both.
    ZNGribManagerService* manager = ZNGribManagerService::Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->GetTeamQueue(0).empty());
    EXPECT_FALSE(manager->GetTeamQueue(1).empty());
    // Each side starts in its own team base: the first in the west, the second in the east.
    int spawned[2] = {0, 0};
    for (int i = 0; i < kGribSlotCount; ++i)
        if (const ZNGribLogicEntity* grib = GetGrib(i); grib != nullptr && grib->IsSpawned()) {
            const GribDataContainer* d = ZNGetGribData(i);
            ++spawned[d->GetTeamIndex() & 1];
            EXPECT_EQ(d->GetPosition().x > 0.0f, d->GetTeamIndex() == 1) << i;
        }
    EXPECT_GT(spawned[0], 0);
    EXPECT_GT(spawned[1], 0);
    EXPECT_EQ(manager->CountActiveAlliances(), 2); // two sides: the match is not decided yet
    const int32_t first = manager->GetActiveGribSlot();
    int32_t team = -1;
    EXPECT_EQ(ZNGetDataInt("CurrentTeamIndex", &team), S_OK);
    EXPECT_EQ(team, ZNGetGribData(first)->GetTeamIndex());
    // The weapons find the same Grib through the Grib manager.
    EXPECT_EQ(GetWeaponWorld().GetActiveGribEntityId(), GetActiveGrib()->GetTaskId());
    EXPECT_EQ(GetWeaponWorld().GetGribSlotOfTask(GetActiveGrib()->GetTaskId()), first);

    // Without a display the Grib's model is loaded all the same, and its clips keep their lengths.
    ASSERT_NE(GetActiveGrib()->GetGraphic(), nullptr);
    EXPECT_EQ(GetActiveGribAnimationLength("TelepadAppear"), 1.0f);

    // The active Grib settles on the land, then walks where its player pushes it.
    RunFrames(100);
    const XVector3 before = ZNGetGribData(first)->GetPosition();
    SendToActiveGrib("Input.MoveY", 1.0f);
    RunFrames(50);
    SendToActiveGrib("Input.MoveY", 0.0f);
    const XVector3 after = ZNGetGribData(first)->GetPosition();
    EXPECT_GT((after - before).LengthSquared(), 1.0f) << "the active Grib did not move";
}

TEST_F(HeadlessGame, AGribThatDiesLeavesTheRulesGraveStone)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    const int stones = GraveStoneLogicEntity::sClass.GetLiveCount();
    ZNGribLogicEntity* victim = nullptr;
    for (int i = 0; i < kGribSlotCount && victim == nullptr; ++i)
        if (i != ZNGribManagerService::Get()->GetActiveGribSlot() && GetGrib(i) != nullptr)
            victim = GetGrib(i);
    ASSERT_NE(victim, nullptr);
    int16_t id = -1;
    ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Grib.TimeToDie", &id), S_OK);
    TaskMessage die{uint16_t(id)};
    EXPECT_TRUE(ZefSucceeded(victim->HandleMessage(&die)));
    RunFrames(200);
    EXPECT_EQ(GraveStoneLogicEntity::sClass.GetLiveCount(), stones + 1);
}

// The shots of the first turn, each a test of its own (a match start each), on a match that is the
// same in every run.
class HeadlessBazooka : public HeadlessGame
{
    const char* LogicSeed() const override { return "/LOGICSEED:4242"; }
};
class HeadlessGrenade : public HeadlessGame
{
    const char* LogicSeed() const override { return "/LOGICSEED:4242"; }
};

// The active Grib takes the weapon, aims and throws with the player's keys; the payload flies,
// explodes where it ends, on the land near the Grib, and the land there is gone.
void HeadlessGame::FireAndSeeTheCrater(int32_t weapon, float angle, int holdFrames, int flightFrames)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(100);
    const int32_t slot = ZNGribManagerService::Get()->GetActiveGribSlot();
    {
        WeaponGribEdit edit(slot);
        ASSERT_NE(edit.Get(), nullptr);
        edit.Get()->SetWeaponAngle(angle);
        edit.Get()->SetWeaponIndex(WeaponNameEnum(uint32_t(weapon)));
    }
    Broadcast("Weapon.PreSelected");
    ASSERT_NE(PayloadWeaponLogicEntity::GetLive(), nullptr) << "the weapon was not taken";
    const int payloads = ParabolicPayloadLogicEntity::sClass.GetLiveCount();
    const XVector3 nowhere{0.0f, -12345.0f, 0.0f};
    ASSERT_EQ(ZNSetDataVector("Explosion.DamageEpicentre", nowhere), S_OK);
    Broadcast("Input.FirePressed");
    RunFrames(holdFrames);
    Broadcast("Input.FireReleased");
    ASSERT_TRUE(RunUntil([&] { return ParabolicPayloadLogicEntity::sClass.GetLiveCount() > payloads; }, 50))
        << "nothing was launched";
    ASSERT_TRUE(RunUntil([&] { return ParabolicPayloadLogicEntity::sClass.GetLiveCount() == payloads; }, flightFrames))
        << "the payload never ended";
    XVector3 last{0.0f, 0.0f, 0.0f};
    ASSERT_EQ(ZNGetDataVector("Payload.Deleted.LastPosition", &last), S_OK);
    XVector3 epicentre = nowhere;
    ASSERT_EQ(ZNGetDataVector("Explosion.DamageEpicentre", &epicentre), S_OK);
    const XVector3 grib = ZNGetGribData(slot)->GetPosition();
    EXPECT_LT((epicentre - last).Length(), 1.0f)
        << "no explosion where the payload ended (" << last.x << ", " << last.y << ", " << last.z << "), thrown from ("
        << grib.x << ", " << grib.y << ", " << grib.z << ")";
    EXPECT_LT((last - grib).Length(), 400.0f);
    // The payload touched the surface where it went off: that point now lies in the crater.
    EXPECT_FALSE(LandscapeLogicEntity::SphereHitsLand(last, 8.0f)) << "no crater at the explosion";
    // Once everything the blast moved has settled, nothing counts as moving: the turn can end.
    EXPECT_TRUE(RunUntil(
        [] {
            int32_t active = -1;
            return ZefSucceeded(ZNGetDataInt("ObjectCount.Active", &active)) && active == 0;
        },
        300))
        << "something still counts as moving";
}

TEST_F(HeadlessBazooka, ABazookaFiredByThePlayerExplodesOnTheLandAndCarvesIt)
{
    // Aimed steeply down, so the shell meets the land just in front of the Grib wherever it faces.
    FireAndSeeTheCrater(kWeaponBazooka, -1.3f, 25, 300);
}

TEST_F(HeadlessGrenade, AThrownGrenadeBouncesAndExplodesWhenItsFuseRunsOut)
{
    // Nearly straight up, so it comes down by its thrower wherever the Grib faces.
    FireAndSeeTheCrater(kWeaponGrenade, 1.45f, 10, 300);
}

TEST_F(HeadlessGame, WhenOneSideIsLeftTheScriptsWinEndsTheGameAndTheSceneLeavesForTheFrontEnd)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    const int32_t winner = ZNGetGribData(ZNGribManagerService::Get()->GetActiveGribSlot())->GetTeamIndex();
    // Every Grib of the other side dies.
    int16_t id = -1;
    ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Grib.TimeToDie", &id), S_OK);
    for (int i = 0; i < kGribSlotCount; ++i)
        if (ZNGribLogicEntity* grib = GetGrib(i); grib != nullptr && ZNGetGribData(i)->GetTeamIndex() != winner) {
            TaskMessage die{uint16_t(id)};
            (void)grib->HandleMessage(&die); // the death shows in the alliance count
        }
    EXPECT_TRUE(RunUntil([] { return ZNGribManagerService::Get()->CountActiveAlliances() == 1; }, 300));
    // The player ends the turn; once everything has settled the script finds the match decided.
    Broadcast("GameLogic.EndTurn.Immediate");
    const auto over = [] {
        int32_t gameOver = 0;
        return ZefSucceeded(ZNGetDataInt("FCS.GameOver", &gameOver)) && gameOver == 1;
    };
    ASSERT_TRUE(RunUntil(over, 1500)) << "the game did not end";
    const char* winString = nullptr;
    ASSERT_EQ(ZNGetDataString("FE.WinString", &winString), S_OK);
    EXPECT_STREQ(winString, ZNGetTeamData(winner)->GetName().c_str());
    ASSERT_NE(GameLogicService::Get(), nullptr);
    EXPECT_EQ(GameLogicService::Get()->GetGameOverOutcome(), GameOverLogicEntity::kOutcomeVictory);
    EXPECT_EQ(GameOverLogicEntity::sClass.GetLiveCount(), 1);
    // The match summary names each side in its list.
    for (int32_t team = 0; team < 2; ++team) {
        const std::string list = "ZNFE.MatchStatsList.Team" + std::to_string(team + 1);
        DataResourceEdit edit;
        const ZNFE_StringColumns* name = ZNSummaryListCell(list.c_str(), 0, 2, &edit);
        ASSERT_NE(name, nullptr) << list;
        EXPECT_STREQ(name->m_Text.c_str(), ZNGetTeamData(team)->GetName().c_str());
    }

    // The scene looks at the last Grib, orbits until the player presses something, fades and
    // takes the game back to the front end.
    RunFrames(GameOverLogicEntity::kWaitMs / 20 + 5);
    Broadcast("Input.SomeInputFrom");
    const auto leaving = [] {
        const FlowControlService* flow = FlowControlService::GetInstance();
        return flow != nullptr && flow->GetNextState() == kFlowMainMenu;
    };
    EXPECT_TRUE(RunUntil(leaving, GameOverLogicEntity::kFadeMs / 20 + 20)) << "the game did not leave";
}

} // namespace
