// A game started from the command line as a player would ("/NOFRONTEND /LEVEL:Greenhill
// /SCRIPT:stdvs"), run without a display through the application's own task updates: the land
// loads, the standard level script sets up both teams, the Gribs spawn and the first turn starts
// with a Grib that takes input; the weapons reach that Grib through the Grib manager, and a Grib
// that dies leaves a grave stone made by the rules.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/rules/GraveStoneLogicEntity.h"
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

namespace {

class HeadlessGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program finds its data folder in the folder it runs in.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        ZefPublishArguments({"/NOFRONTEND", "/LEVEL:Greenhill", "/SCRIPT:stdvs"});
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
    void SendToActiveGrib(const char* name, float value)
    {
        int16_t id = -1;
        ASSERT_EQ(MessageRegistrationService::Get()->FindMessage(name, &id), S_OK) << name;
        FloatMessage message(uint16_t(id), value);
        SendMessageToActiveGrib(&message);
    }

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

} // namespace
