// A game started from the command line as a player would ("/NOFRONTEND /LEVEL:Greenhill
// /SCRIPT:stdvs"), run without a display through the application's own task updates on the built
// data: the land loads through the landscape entity, the standard level script sets up both
// teams, the Gribs spawn and the first turn starts with a Grib that takes input; the Grib's model
// comes from the game's own mesh table with every clip and locator the game plays and finds by
// name, and so do the land pieces that weapons place; the weapons reach that Grib through the
// Grib manager, a Grib that dies leaves a grave stone made by the rules, a bazooka fired by the
// player's keys flies, explodes on the land and carves it (and so does the bazooka the Grib holds
// when the player fires before choosing any weapon), two shotgun blasts hurt the enemy beside the
// shooter, and when one side is left the script's
// win ends the game through the rules' end of game and its game-over scene; Escape's pause menu
// goes back to the match or quits it.
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/land/LandPieces.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/GameOverLogicEntity.h"
#include "code/brantle/rules/GraveStoneLogicEntity.h"
#include "code/brantle/rules/StatsSummaryLogicEntity.h"
#include "code/brantle/weapons/ArmourLogicEntity.h"
#include "code/brantle/weapons/BomberLogicEntity.h"
#include "code/brantle/weapons/ClusterGeneratorLogicEntity.h"
#include "code/brantle/weapons/EarthquakeEffectEntity.h"
#include "code/brantle/weapons/GunWeaponLogicEntity.h"
#include "code/brantle/weapons/JetpackUtilityLogicEntity.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/ParachuteLogicEntity.h"
#include "code/brantle/weapons/PayloadWeaponLogicEntity.h"
#include "code/brantle/weapons/RedbullUtilityLogicEntity.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XShape.h"
#include "tests/Data/GribModelNames.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
        // What the program's runtime start-up does before the application: the classes and the
        // static registrations (the actions' method tables among them) are filed.
        ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
        ASSERT_EQ(ZefFileStaticRegistrations(), S_OK);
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
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message))) << name;
    }
    void SendToActiveGrib(const char* name, float value)
    {
        int16_t id = -1;
        ASSERT_EQ(MessageRegistrationService::Get()->FindMessage(name, &id), S_OK) << name;
        FloatMessage message(uint16_t(id), value);
        SendMessageToActiveGrib(&message);
    }

    // A fixed "/LOGICSEED:n" makes the match the same in every run (spawns, the turn order, the
    // flight), so a test that fails once fails again; null: the game's own seed of the time.
    virtual const char* LogicSeed() const { return "/LOGICSEED:4242"; }
    // The weapon kWeaponUndefined: none is chosen, the Grib fires what it holds.
    void FireAndSeeTheCrater(int32_t weapon, float angle, int holdFrames, int flightFrames);
    // The weapon panel's choice for the active Grib.
    void Choose(WeaponNameEnum id)
    {
        {
            GameDataWriteHandle edit;
            GribDataContainer* d = EditActiveGribData(&edit);
            ASSERT_NE(d, nullptr);
            d->SetWeaponIndex(id);
        }
        Broadcast("Weapon.PreSelected");
    }
    static int32_t ActiveSlot() { return ZNGribManagerService::Get()->GetActiveGribSlot(); }
    static int32_t TeamOf(int32_t slot) { return ZNGetGribData(slot)->GetTeamIndex(); }

    std::unique_ptr<BrantleApp> m_App;
    std::filesystem::path m_Previous;
};

// Tests whose match must stay the same in every run (spawns, the turn order, the flights).
using SeededHeadlessGame = HeadlessGame;

TEST_F(HeadlessGame, GreenhillHostsAMatchOfGribsWithEveryClipAndLocatorOfTheirModel)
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

    // The Grib's model, as the game's mesh table names it, with every clip and locator.
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ASSERT_NE(resources, nullptr);
    auto* model =
        static_cast<XMeshDescriptor*>(static_cast<XBaseResourceDescriptor*>(resources->FindResource("KQ.Grib")));
    ASSERT_NE(model, nullptr) << "the mesh table has no KQ.Grib";
    ASSERT_NE(model->GetGeometryGraph(), nullptr) << "KQ.Grib is not loaded in a match";
    for (const char* clip : kGribClips) {
        float seconds = 0.0f;
        EXPECT_EQ(model->GetAnimLength(clip, &seconds), S_OK) << clip;
        EXPECT_GT(seconds, 0.0f) << clip;
    }
    // Found by the engine's search, as the Grib's rig and animations find them.
    for (const char* node : kGribNodes)
        EXPECT_NE(XSearchAction::FindNode(model->GetGeometryGraph(), node), nullptr) << node;

    // The HUD's meshes from the same table: the arrow holder with the clips the HUD plays and the
    // locator its arrow hangs on, and the energy lines' waving flag.
    struct HudMesh
    {
        const char* Name;
        std::vector<const char*> Clips;
        std::vector<const char*> Nodes;
        const char* Shape; // a part that shows
    };
    const HudMesh hudMeshes[] = {
        {"HUD.GribSelect",
         {"Rotation_Intro", "Rotation_Loop", "Rotation_Outro", "Select_Intro", "Select_Loop", "Select_Outro",
          "Select_Reset"},
         {"Locator1"},
         "Locator1.Shape0"},
        {"HUD.Flag", {"Go"}, {}, "Cloth.Shape0"},
    };
    for (const HudMesh& hud : hudMeshes) {
        auto* mesh =
            static_cast<XMeshDescriptor*>(static_cast<XBaseResourceDescriptor*>(resources->FindResource(hud.Name)));
        ASSERT_NE(mesh, nullptr) << "the mesh table has no " << hud.Name;
        ASSERT_NE(mesh->GetGeometryGraph(), nullptr) << hud.Name << " is not loaded in a match";
        for (const char* clip : hud.Clips) {
            float seconds = 0.0f;
            EXPECT_EQ(mesh->GetAnimLength(clip, &seconds), S_OK) << hud.Name << " " << clip;
            EXPECT_GT(seconds, 0.0f) << hud.Name << " " << clip;
        }
        for (const char* node : hud.Nodes)
            EXPECT_NE(XSearchAction::FindNode(mesh->GetGeometryGraph(), node), nullptr) << hud.Name << " " << node;
        // The HUD has no lights: its meshes are unlit, in one colour per instance that the game
        // sets, and drawn over the world whatever its depth.
        EXPECT_EQ(mesh->GetMeshFlags() & (XMeshResource::kFlagLit | XMeshResource::kFlagInstanceColour),
                  XMeshResource::kFlagInstanceColour)
            << hud.Name;
        XNode* part = XSearchAction::FindNode(mesh->GetGeometryGraph(), hud.Shape);
        ASSERT_NE(part, nullptr) << hud.Name << " has no part that shows";
        ASSERT_TRUE(part->GetClass()->IsDerivedFrom(&XShape::sClass)) << hud.Name;
        auto* shader = static_cast<XShape*>(part)->m_Shader;
        ASSERT_TRUE(shader != nullptr && shader->GetClass()->IsDerivedFrom(&XSimpleShader::sClass)) << hud.Name;
        const auto& attributes = static_cast<XSimpleShader*>(shader)->m_Attributes;
        bool overDepth = false;
        for (uint32_t i = 0; i < attributes.GetCount(); ++i)
            if (attributes[i] != nullptr && attributes[i]->GetClass()->IsDerivedFrom(&XDepthTest::sClass))
                overDepth = static_cast<XDepthTest*>(attributes[i])->m_CompareFunction == kCompareFunctionAlways;
        EXPECT_TRUE(overDepth) << hud.Name << " is hidden by the world's depth";
    }

    // The flag's cloth carries the picture of its team's flag, laid across it.
    auto* flag =
        static_cast<XMeshDescriptor*>(static_cast<XBaseResourceDescriptor*>(resources->FindResource("HUD.Flag")));
    ASSERT_NE(flag, nullptr);
    auto* cloth = static_cast<XShape*>(XSearchAction::FindNode(flag->GetGeometryGraph(), "Cloth.Shape0"));
    ASSERT_TRUE(cloth != nullptr && cloth->m_Geometry != nullptr &&
                cloth->m_Geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass));
    EXPECT_NE(static_cast<XGeoSet*>(cloth->m_Geometry)->m_TexCoordSet, nullptr)
        << "the cloth has no place for a picture";
    // The land pieces that weapons place are loaded from the same table, each with its frame.
    uint32_t pieces = 0;
    const ZefMeshFileResourceRow* rows = GetLandPieceRows(&pieces);
    ASSERT_EQ(pieces, 5u);
    for (uint32_t i = 0; i < pieces; ++i) {
        auto* piece =
            static_cast<XMeshDescriptor*>(static_cast<XBaseResourceDescriptor*>(resources->FindResource(rows[i].Name)));
        ASSERT_NE(piece, nullptr) << rows[i].Name;
        EXPECT_NE(FindLandPieceFrame(piece->GetGraphSet()), nullptr) << rows[i].Name;
    }
    // A girder placed where a weapon puts it joins the land.
    const uint32_t frames = GetLandFrameCount();
    const uint32_t base = GetLandscapeState().NextBaseVoxelId;
    int16_t spawnId = -1;
    ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Land.SpawnPiece", &spawnId), S_OK);
    LandSpawnPieceMessage girder(uint16_t(spawnId), "Girder.TemplateSmall", {0, 150, 0}, {0, 0, 0}, 0, 0);
    EXPECT_EQ(GetLandscape()->HandleMessage(&girder), S_OK);
    EXPECT_EQ(GetLandFrameCount(), frames + 1);
    EXPECT_TRUE(IsVoxelPresent(VoxelId(base)));
    EXPECT_EQ(GetLandscapeState().NextBaseVoxelId, base + 16 * 2 * 2);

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

TEST_F(HeadlessGame, TheDemonstrationGamesLevelsAreLevelsOfTheDataWithTheirOwnBanks)
{
    for (const char* name : {"Multi.MineAllMine", "Multi.NiceToSiege", "Multi.DestructAndServe",
                             "Multi.ValleyOfDinoGribs", "Multi.CarpetCapers"}) {
        XContainer* record = nullptr;
        ASSERT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
        ASSERT_TRUE(record != nullptr && record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass)) << name;
        const auto* level = static_cast<const ZNFE_LevelDetails*>(record);
        EXPECT_LT(int32_t(level->GetTheme_Type()), int32_t(kTT_PreSelectedTheme)) << name;
        EXPECT_STREQ(level->GetLevel_ScriptName().c_str(), "stdvs") << name;
        EXPECT_EQ(ZNLoadDataBank(level->GetLevel_FileName().c_str(), 18, kADR_XmlFormat), S_OK) << name;
        EXPECT_EQ(ZNClearDataBank(18), S_OK);
    }
}

TEST_F(HeadlessGame, TheMatchsHintsFindTheirListsAfterTheFrontEndsBanksAreCleared)
{
    InfoLogCapture errors(kZefLogError);
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    // The match cleared the front end's menu banks; the hints' lists and their texts stay.
    for (const char* name : {"ZNFE.HelpBlimpPC", "ZNFE.HelpDropPC", "ZND.HelpBlimp", "ZND.HelpDrop"}) {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
        EXPECT_NE(record, nullptr) << name;
    }
    const char* text = nullptr;
    EXPECT_EQ(ZNGetDataString("FETXT.HelpBlimp.Title", &text), S_OK);
    EXPECT_EQ(ZNGetDataString("FETXT.HelpDrop.Drop", &text), S_OK);
    EXPECT_EQ(errors.Text().find("Could not find resource"), std::string::npos) << errors.Text();
}

// A reason queued for the player while a match runs (a network match that ends early) is still
// there, with its switch, when the menus after the match reload the tweak bank.
TEST_F(HeadlessGame, AUserErrorQueuedInAMatchOutlivesTheTweakBanksReload)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    FrontEndService::QueueUserError("Net.Error.HostLost");
    ASSERT_EQ(ZNSetDataInt("FE.ShowQueuedErrors", 1), S_OK);
    ASSERT_EQ(ZNLoadDataBankByIndex(kDB_Tweak, kADR_XmlFormat), S_OK);
    EXPECT_EQ(ZNDataIntOr("FE.ShowQueuedErrors", 0), 1);
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("FE.UserErrors", &record), S_OK);
    ASSERT_TRUE(record != nullptr && record->GetClass()->IsDerivedFrom(&StringQueue::sClass));
    const auto* queue = static_cast<const StringQueue*>(record);
    ASSERT_EQ(queue->m_Count, 1u);
    EXPECT_STREQ(queue->m_Queue[queue->m_Front].c_str(), "Net.Error.HostLost");
}

// The level a match was set up with (the destruction game's, say) is still chosen when the menus
// after a round reload the tweak bank: the next round plays it again, not a random land.
TEST_F(HeadlessGame, TheChosenLevelOutlivesTheTweakBanksReload)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    const std::pair<const char*, const char*> chosen[] = {{"ZND.Level.Current", "Dest.Strongholds"},
                                                          {"ZND.Level.Theme", "WILDWEST"},
                                                          {"ZND.Level.TimeOfDay", "NIGHT"},
                                                          {"ZND.Level.LastPlayed.Fort", "Multi.NiceToSiege"}};
    for (const auto& [name, value] : chosen)
        ASSERT_EQ(ZNSetDataString(name, value), S_OK) << name;
    ASSERT_EQ(ZNSetDataInt("ZND.Level.Seed", 1234), S_OK);
    ASSERT_EQ(ZNLoadDataBankByIndex(kDB_Tweak, kADR_XmlFormat), S_OK);
    for (const auto& [name, value] : chosen) {
        const char* text = nullptr;
        ASSERT_EQ(ZNGetDataString(name, &text), S_OK) << name;
        EXPECT_STREQ(text, value) << name;
    }
    EXPECT_EQ(ZNDataIntOr("ZND.Level.Seed", 0), 1234);
}

// The action strings of the row of the list that shows that text.
std::vector<std::string> HeadlessRowActions(const char* list, const char* text)
{
    std::vector<std::string> actions;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(list, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass))
        return actions;
    const auto* rows = static_cast<const ZNFE_ListBoxContents*>(record);
    for (uint32_t i = 0; i < rows->m_Rows.GetCount(); ++i) {
        const ZNFE_ListBoxRows* row = rows->m_Rows[i];
        if (row->m_Columns.GetCount() == 0 ||
            !row->m_Columns[0]->GetClass()->IsDerivedFrom(&ZNFE_StringTableColumns::sClass))
            continue;
        if (std::string(static_cast<const ZNFE_StringTableColumns*>(row->m_Columns[0])->m_Text.c_str()) == text)
            for (uint32_t k = 0; k < row->m_Messages_Selected.GetCount(); ++k)
                actions.emplace_back(row->m_Messages_Selected[k].c_str());
    }
    return actions;
}

TEST_F(HeadlessGame, ThePauseMenuAndItsQuitQuestionOutliveTheFrontEndsBanksAndTheQuitLeavesTheProgram)
{
    InfoLogCapture errors(kZefLogError);
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    // The match cleared the front end's menu banks; Escape's menus, the list the pause table fills
    // (its stored row the entries' template) and their texts stay.
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("ZNFEP.PauseList", &record), S_OK);
    const auto* list = static_cast<const ZNFE_ListBoxContents*>(record);
    ASSERT_GE(list->m_Rows.GetCount(), 1u);
    EXPECT_GE(list->m_Rows[0]->m_Columns.GetCount(), 2u);
    for (const char* name : {"ZNFEP.Pause", "ZNFEP.ConfirmQuit"})
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
    const char* text = nullptr;
    for (const char* name : {"Lang.Continue", "Lang.Quit", "FETXT.Pause.Title", "FETXT.ConfirmQuit.Title",
                             "FETXT.ConfirmQuit.Yes", "FETXT.ConfirmQuit.No"})
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
    // No goes back to the pause menu; yes resumes the match and quits it.
    const std::vector<std::string> no = HeadlessRowActions("ZNFEP.ConfirmQuitList", "FETXT.ConfirmQuit.No");
    EXPECT_NE(std::find(no.begin(), no.end(), "ZNMsg.CreatePopUp$ZNFEP.Pause"), no.end());
    const std::vector<std::string> yes = HeadlessRowActions("ZNFEP.ConfirmQuitList", "FETXT.ConfirmQuit.Yes");
    ASSERT_EQ(yes.size(), 3u);
    EXPECT_EQ(yes[0], "ZNMsg.KillPopUp");

    // Escape pauses the match; the answer yes, without a front end to go back to, quits the program.
    const FlowControlService* flow = FlowControlService::GetInstance();
    ASSERT_NE(flow, nullptr);
    Broadcast("App.Pause");
    RunFrames(3);
    EXPECT_TRUE(flow->IsPausedByFlow());
    for (size_t i = 1; i < yes.size(); ++i)
        Broadcast(yes[i].c_str());
    EXPECT_TRUE(RunUntil([] { return ZNIsAppQuitting(); }, 1000)) << "the program did not quit";
    EXPECT_FALSE(flow->IsPausedByFlow());
    EXPECT_EQ(errors.Text().find("Could not find resource"), std::string::npos) << errors.Text();
}

// The pause menu's other entries (which the pause table picks by the game type): a story's restart
// and briefing, a multiplayer game's draw. Each question's yes resumes the match and posts its ending; the restart
// plays the match again from its start, the draw ends the round and, without a front end, the next one starts.
TEST_F(HeadlessGame, ThePauseMenusRestartBriefingAndDrawDoWhatTheySay)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    XContainer* record = nullptr;
    for (const char* name :
         {"ZNFEP.ConfirmDraw", "ZNFEP.ConfirmRestart", "ZNFEP.MissionBriefing", "ZNFEP.MissionBriefingList"})
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
    const char* text = nullptr;
    for (const char* name : {"Lang.DrawRound", "FETXT.Restart", "FETXT.MissionBriefing", "FETXT.ConfirmDraw.Title",
                             "FETXT.ConfirmRestart.Title"})
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
    const std::vector<std::string> draw = HeadlessRowActions("ZNFEP.ConfirmDrawList", "FETXT.ConfirmQuit.Yes");
    EXPECT_EQ(draw, (std::vector<std::string>{"ZNMsg.KillPopUp", "App.Resume", "GameLogic.DrawImmediately"}));
    const std::vector<std::string> restart = HeadlessRowActions("ZNFEP.ConfirmRestartList", "FETXT.ConfirmQuit.Yes");
    EXPECT_EQ(restart, (std::vector<std::string>{"ZNMsg.KillPopUp", "App.Resume", "GameLogic.RestartGame"}));
    for (const char* list : {"ZNFEP.ConfirmDrawList", "ZNFEP.ConfirmRestartList"}) {
        const std::vector<std::string> no = HeadlessRowActions(list, "FETXT.ConfirmQuit.No");
        EXPECT_NE(std::find(no.begin(), no.end(), "ZNMsg.CreatePopUp$ZNFEP.Pause"), no.end()) << list;
    }
    const std::vector<std::string> back = HeadlessRowActions("ZNFEP.MissionBriefingList", "Lang.Continue");
    EXPECT_NE(std::find(back.begin(), back.end(), "ZNMsg.CreatePopUp$ZNFEP.Pause"), back.end());

    // A story's pause; its briefing pop-up has the briefing table fill the objectives as it opens.
    ASSERT_EQ(ZNSetDataString("GameOver.GameType", "Story"), S_OK);
    FlowControlService* flow = FlowControlService::GetInstance();
    ASSERT_NE(flow, nullptr);
    Broadcast("App.Pause");
    RunFrames(3);
    ASSERT_TRUE(flow->IsPausedByFlow());
    ASSERT_EQ(ZNGetDataContainer("ZNFEP.MissionBriefing", &record), S_OK);
    const auto* briefing = static_cast<const ZNFE_MenuDescription*>(record);
    ASSERT_EQ(briefing->m_Messages_BeforeMenuDisplayed.GetCount(), 1u);
    EXPECT_STREQ(briefing->m_Messages_BeforeMenuDisplayed[0].c_str(), "FE.PopulateTable$Briefing");

    // Restart: the match is left and played again from its start.
    const size_t phases = flow->GetPhaseLog().size();
    for (size_t i = 1; i < restart.size(); ++i)
        Broadcast(restart[i].c_str());
    EXPECT_FALSE(flow->IsPausedByFlow());
    ASSERT_TRUE(RunUntil(
        [&] {
            const std::vector<int32_t>& log = flow->GetPhaseLog();
            return std::find(log.begin() + std::ptrdiff_t(phases), log.end(), kFlowGameStart) != log.end() &&
                   flow->GetState() == kFlowInGame && GetActiveGrib() != nullptr;
        },
        2000))
        << "the match did not start again";
    EXPECT_FALSE(flow->IsGameOver());
    EXPECT_FALSE(ZNIsAppQuitting());

    // A multiplayer game's draw counts the round and the next one starts.
    ASSERT_EQ(ZNSetDataString("GameOver.GameType", "Multiplayer"), S_OK);
    Broadcast("App.Pause");
    RunFrames(3);
    const int32_t round = ZNDataIntOr("GameOver.RoundNumber", 0);
    for (size_t i = 1; i < draw.size(); ++i)
        Broadcast(draw[i].c_str());
    EXPECT_EQ(ZNDataIntOr("GameOver.RoundNumber", 0), round + 1);
    ASSERT_TRUE(RunUntil([&] { return flow->GetState() == kFlowMainMenu; }, 1000)) << "the round did not end";
    EXPECT_TRUE(RunUntil([&] { return flow->GetState() == kFlowInGame && GetActiveGrib() != nullptr; }, 2000))
        << "no next round";
    EXPECT_FALSE(ZNIsAppQuitting());
}

TEST_F(HeadlessGame, TheGribSelectHandsTheTurnOnAndTheSkipGoEndsIt)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(50);
    const int32_t first = ActiveSlot();
    const int32_t team = TeamOf(first);
    ASSERT_GT(ZNGribManagerService::Get()->GetTeamQueue(team).size(), 1u);
    Choose(kUtilityChangeGrib);
    Broadcast("Input.GribSelectPressed");
    RunFrames(5);
    const int32_t second = ActiveSlot();
    EXPECT_NE(second, first) << "the team's next Grib has the turn";
    EXPECT_EQ(TeamOf(second), team);

    Choose(kUtilitySkipGo);
    Broadcast("Input.FirePressed");
    EXPECT_TRUE(RunUntil([team] { return ActiveSlot() >= 0 && TeamOf(ActiveSlot()) != team; }, 400))
        << "the other side's turn did not start";
}

TEST_F(HeadlessGame, ASurrenderGivesUpTheMatchAfterItsPause)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(50);
    const int32_t team = TeamOf(ActiveSlot());
    Choose(kUtilitySurrender);
    Broadcast("Input.FirePressed");
    RunFrames(150);
    EXPECT_FALSE(ZNGetTeamData(team)->GetSurrendered()) << "still in the pause";
    RunFrames(50);
    EXPECT_TRUE(ZNGetTeamData(team)->GetSurrendered());
}

TEST_F(HeadlessGame, TheFlightDrinkGivesWingsThatFlapInTheAir)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(100);
    const int32_t slot = ActiveSlot();
    Choose(kUtilityRedbull);
    Broadcast("Input.FirePressed");
    const auto* drink = dynamic_cast<const RedbullUtilityLogicEntity*>(
        LogicalWeaponManagerService::Get()->GetEntity(LogicalWeaponManagerService::kFlightDrink));
    ASSERT_NE(drink, nullptr);
    ASSERT_TRUE(
        RunUntil([drink] { return drink->GetFlightState() == RedbullUtilityLogicEntity::kWingedOnGround; }, 200))
        << "the drinking did not end";
    // The Gribs' jump speeds come from the match's tweak values, read when the Gribs are set up.
    ASSERT_GT(GetGribMovementTweaks().JumpUp, 0.0f) << "the match began without jump speeds";
    // Two presses in the jump's window: a flip, high enough to stay up into the first flap window.
    for (int press = 0; press < 2; ++press) {
        Broadcast("Input.JumpPressed");
        RunFrames(1);
        Broadcast("Input.JumpReleased");
        RunFrames(1);
    }
    ASSERT_TRUE(
        RunUntil([drink] { return drink->GetFlightState() == RedbullUtilityLogicEntity::kWingedAirborne; }, 100))
        << "the jump did not take off";
    // Into the first flap window, which opens a short wait after the take-off.
    ASSERT_TRUE(RunUntil([drink] { return ZefGetTaskManager()->GetCurrentTime() >= drink->GetNextFlapTime(); }, 50));
    ASSERT_EQ(drink->GetFlightState(), RedbullUtilityLogicEntity::kWingedAirborne) << "landed before the window";
    Broadcast("Input.JumpPressed");
    Broadcast("Input.JumpReleased");
    EXPECT_GT(ZNGetGribData(slot)->GetVelocity().y, 0.0f) << "the flap throws the Grib up";
    EXPECT_NE(ZNGetGribData(slot)->GetFlags() & RedbullUtilityLogicEntity::kWingedFlag, 0u);
}

// On a match that is the same in every run: with the time's seed the jump sometimes met the land
// where the parachute could not open.
class HeadlessParachute : public SeededHeadlessGame
{
};
TEST_F(HeadlessParachute, TheParachuteOpensInAJumpAndSetsTheGribDown)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(100);
    const int32_t slot = ActiveSlot();
    Choose(kUtilityParachute);
    auto* chute = dynamic_cast<ParachuteLogicEntity*>(
        LogicalWeaponManagerService::Get()->GetEntity(LogicalWeaponManagerService::kParachute));
    ASSERT_NE(chute, nullptr);
    Broadcast("Input.FireUtilPressed");
    Broadcast("Input.FireUtilReleased");
    RunFrames(1);
    EXPECT_FALSE(chute->IsOpen()) << "not while standing";
    for (int press = 0; press < 2; ++press) {
        Broadcast("Input.JumpPressed");
        RunFrames(1);
        Broadcast("Input.JumpReleased");
        RunFrames(1);
    }
    ASSERT_TRUE(RunUntil([chute] { return !chute->IsBlocked(); }, 100)) << "the jump did not take off";
    Broadcast("Input.FireUtilPressed");
    Broadcast("Input.FireUtilReleased");
    ASSERT_TRUE(chute->IsOpen());
    RunFrames(1);
    EXPECT_EQ(ZNGetGribData(slot)->GetPhysicsState(), kGPS_Override);
    EXPECT_TRUE(RunUntil([chute] { return chute->IsFinished(); }, 500)) << "it never came down";
    RunFrames(50);
    EXPECT_EQ(ZNGetGribData(slot)->GetPhysicsOverride(), 0u);
    EXPECT_NE(ZNGetGribData(slot)->GetPhysicsState(), kGPS_Ballistic) << "landed";
}

TEST_F(HeadlessGame, TheJetpackLiftsTheGribAndLandsItKeepingTheUtility)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(100);
    const int32_t slot = ActiveSlot();
    Choose(kUtilityJetpack);
    auto* jetpack = dynamic_cast<JetpackUtilityLogicEntity*>(
        LogicalWeaponManagerService::Get()->GetEntity(LogicalWeaponManagerService::kJetpack));
    ASSERT_NE(jetpack, nullptr);
    const float ground = ZNGetGribData(slot)->GetPosition().y;
    Broadcast("Input.FireUtilPressed");
    RunFrames(25);
    EXPECT_EQ(ZNGetGribData(slot)->GetPhysicsState(), kGPS_Override);
    EXPECT_GT(ZNGetGribData(slot)->GetPosition().y, ground + 5.0f) << "the jet lifts it";
    Broadcast("Input.FireUtilReleased");
    ASSERT_TRUE(RunUntil([jetpack] { return !jetpack->IsStarted(); }, 500)) << "it never came down";
    RunFrames(5);
    EXPECT_EQ(ZNGetGribData(slot)->GetPhysicsOverride(), 0u);
    EXPECT_EQ(LogicalWeaponManagerService::Get()->GetEntity(LogicalWeaponManagerService::kJetpack), jetpack)
        << "a landing keeps the utility";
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

// The messages of the world effects reach their owners in a real match: collected armour marks the
// Grib and halves the push of a blow whose damage is taken off at the turn's end, and a script's
// earthquake shakes for its length and lets the turn go on.
TEST_F(HeadlessGame, ArmourABlowAndAnEarthquakeWorkThroughTheirMessages)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    const int32_t slot = ActiveSlot();
    const int armours = ArmourLogicEntity::sClass.GetLiveCount();
    int16_t id = -1;
    ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Armour.Collected", &id), S_OK);
    for (int i = 0; i < 2; ++i) {
        IntMessage collected(uint16_t(id), slot);
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&collected)));
    }
    EXPECT_EQ(ArmourLogicEntity::sClass.GetLiveCount(), armours + 1) << "one armour a Grib";
    EXPECT_TRUE(ZNGetGribData(slot)->GetArmoured());
    EXPECT_NE(ZNGetGribData(slot)->GetFlags() & kGribArmourCollected, 0u);

    const uint16_t energy = ZNGetGribData(slot)->GetEnergy();
    ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Damage.Impulse", &id), S_OK);
    DamageImpulseMessage blow(uint16_t(id), 20, XVector3{0.0f, 1.0f, 0.0f}, 0.4f, XVector3{0.0f, 0.0f, 0.0f}, 0, true,
                              0, 0);
    EXPECT_EQ(GetWeaponWorld().SendMessageToGrib(slot, &blow), S_OK);
    EXPECT_NEAR(ZNGetGribData(slot)->GetVelocity().y, 0.2f, 1e-4f) << "armour halves the push";
    Broadcast("GameLogic.ApplyDamage");
    EXPECT_EQ(ZNGetGribData(slot)->GetEnergy(), energy - 20);

    ASSERT_EQ(ZNSetDataInt("Earthquake.Length", 400), S_OK);
    const int quakes = EarthquakeEffectEntity::sClass.GetLiveCount();
    const uint32_t impulses = EarthquakeEffectEntity::GetImpulseCount();
    Broadcast("Earthquake.Start");
    EXPECT_EQ(EarthquakeEffectEntity::sClass.GetLiveCount(), quakes + 1);
    EXPECT_TRUE(RunUntil([quakes] { return EarthquakeEffectEntity::sClass.GetLiveCount() == quakes; }, 40));
    EXPECT_GT(EarthquakeEffectEntity::GetImpulseCount(), impulses);
}

// The Grib whose turn it is dies (as when it drowns): the script ends the turn at once instead of
// letting the hot-seat and turn clocks run out for nobody (the next turn came 44 s later).
class HeadlessDeath : public SeededHeadlessGame
{
};
TEST_F(HeadlessDeath, TheTurnOfAGribThatDiesEndsAtItsDeath)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    const int32_t victim = ActiveSlot();
    int16_t id = -1;
    ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Grib.TimeToDie", &id), S_OK);
    TaskMessage die{uint16_t(id)};
    EXPECT_TRUE(ZefSucceeded(GetGrib(victim)->HandleMessage(&die)));
    // The death throes, the death's blast settling and the next turn's hand-over take some seconds;
    // the clocks left to run out would take 44.
    int ticks = 0;
    while (ticks < 2200 && !(GetActiveGrib() != nullptr && ActiveSlot() != victim)) {
        RunFrames(1);
        ++ticks;
    }
    EXPECT_LT(ticks, 1000) << "no other Grib's turn within twenty seconds of the death";
    std::printf("the next turn came %d ticks after the death\n", ticks);
}

// The shots of the first turn, each a test of its own (a match start each), on a match that is the
// same in every run.
class HeadlessBazooka : public SeededHeadlessGame
{
};
class HeadlessGrenade : public SeededHeadlessGame
{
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
    }
    if (weapon != kWeaponUndefined)
        Choose(WeaponNameEnum(uint32_t(weapon)));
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

// The turn starts with the weapon the Grib holds (the bazooka in its first turn) in its hands, so
// the fire key fires it before any choice from the weapon panel.
class HeadlessHeldWeapon : public SeededHeadlessGame
{
};
TEST_F(HeadlessHeldWeapon, TheFireKeyFiresTheHeldBazookaWithoutAChoice)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    int32_t current = kWeaponUndefined, second = kWeaponUndefined;
    LogicalWeaponManagerService::Get()->GetSelectedWeapons(&current, &second);
    EXPECT_EQ(current, kWeaponBazooka);
    EXPECT_EQ(second, kWeaponUndefined);
    FireAndSeeTheCrater(kWeaponUndefined, -1.3f, 25, 300);
}

// Two shotgun blasts at an enemy pressed against the shooter: each hits her (a sweep that starts
// inside her sphere is a hit), and the damage is taken off her health when it is applied.
class HeadlessShotgun : public SeededHeadlessGame
{
protected:
    // The aim from the shooter's eye at the middle of the victim's collision sphere.
    static float AimAt(int32_t shooter, int32_t victim)
    {
        float eye = 0.0f;
        (void)ZNGetDataFloat("Grib.EyeLevelOffset", &eye);
        const XVector3 from = ZNGetGribData(shooter)->GetPosition() + XVector3{0.0f, eye, 0.0f};
        const XVector3 to = ZNGetGribData(victim)->GetPosition() + XVector3{0.0f, 5.0f, 0.0f};
        const XVector3 d = to - from;
        // The shooter turns to face her too.
        {
            WeaponGribEdit edit(shooter);
            XVector3 orientation = edit.Get()->GetOrientation();
            orientation.y = std::atan2(d.x, d.z);
            edit.Get()->SetOrientation(orientation);
        }
        return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    }
    static GunWeaponLogicEntity* Gun()
    {
        return dynamic_cast<GunWeaponLogicEntity*>(
            LogicalWeaponManagerService::Get()->GetEntity(LogicalWeaponManagerService::kGun));
    }
    void Blast(int32_t shooter, int32_t victim, uint32_t shot)
    {
        const float angle = AimAt(shooter, victim);
        {
            WeaponGribEdit edit(shooter);
            edit.Get()->SetWeaponAngle(angle);
        }
        ASSERT_NE(Gun(), nullptr);
        Broadcast("Input.FirePressed");
        ASSERT_TRUE(RunUntil([shot] { return Gun() == nullptr || Gun()->GetBulletsFired() >= shot; }, 50))
            << "blast " << shot << " was not fired";
    }
};
TEST_F(HeadlessShotgun, TwoPointBlankBlastsHurtTheEnemyBesideTheShooter)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(100);
    const int32_t shooter = ActiveSlot();
    int32_t victim = -1;
    for (int32_t i = 0; i < kGribSlotCount && victim < 0; ++i)
        if (GetGrib(i) != nullptr && TeamOf(i) != TeamOf(shooter))
            victim = i;
    ASSERT_GE(victim, 0);
    // She stands pressed against the shooter, 8 units away on the side of the land's middle, so
    // that the muzzle is inside her sphere (dropped from a little above the land, to land on it).
    {
        const XVector3 at = ZNGetGribData(shooter)->GetPosition();
        XVector3 centre{0.0f, 0.0f, 0.0f};
        (void)ZNGetDataVector("Land.Center", &centre);
        XVector3 inward{centre.x - at.x, 0.0f, centre.z - at.z};
        inward = inward.LengthSquared() > 1.0f ? inward * (1.0f / std::sqrt(inward.LengthSquared()))
                                               : XVector3{0.0f, 0.0f, 1.0f};
        WeaponGribEdit edit(victim);
        edit.Get()->SetPosition(at + inward * 8.0f + XVector3{0.0f, 8.0f, 0.0f});
        edit.Get()->SetVelocity(XVector3{0.0f, 0.0f, 0.0f});
    }
    RunFrames(100);
    // Pinned, as by a nail, so that the first blast does not throw her out of the second's way.
    {
        WeaponGribEdit edit(victim);
        edit.Get()->SetFlags(edit.Get()->GetFlags() | kGribPinned);
    }
    const uint16_t health = ZNGetGribData(victim)->GetEnergy();
    const XVector3 there = ZNGetGribData(victim)->GetPosition();
    const XVector3 here = ZNGetGribData(shooter)->GetPosition();
    ASSERT_GT(health, 50);
    ASSERT_LT((there - here).Length(), 30.0f)
        << "she did not stay beside the shooter: (" << there.x << ", " << there.y << ", " << there.z << ") from ("
        << here.x << ", " << here.y << ", " << here.z << ")";
    Choose(kWeaponShotgun);
    Blast(shooter, victim, 1);
    ASSERT_TRUE(RunUntil([] { return Gun() != nullptr && Gun()->GetState() == GunWeaponLogicEntity::kReady; }, 400))
        << "the shotgun never let the Grib fire its second blast";
    const GribDataContainer* hurt = ZNGetGribData(victim);
    EXPECT_EQ(hurt->GetEnergy(), health - 25)
        << "the first blast's damage, applied between the shots; she is at (" << hurt->GetPosition().x << ", "
        << hurt->GetPosition().y << ", " << hurt->GetPosition().z << ") in state " << int(hurt->GetPhysicsState())
        << " with flags " << hurt->GetFlags() << ", the shooter at (" << ZNGetGribData(shooter)->GetPosition().x << ", "
        << ZNGetGribData(shooter)->GetPosition().y << ", " << ZNGetGribData(shooter)->GetPosition().z << ")";
    Blast(shooter, victim, 2);
    EXPECT_TRUE(RunUntil([&] { return ZNGetGribData(victim)->GetEnergy() <= health - 50; }, 1500))
        << "health " << ZNGetGribData(victim)->GetEnergy() << " of " << health << " after both blasts";
}

class HeadlessAirstrike : public SeededHeadlessGame
{
};

// The airstrike from the weapon panel: the target is confirmed with the fire key, the run flies
// over it, its bombs fall and explode, and once it has flown away the turn can end.
TEST_F(HeadlessAirstrike, AnAirstrikeFliesOverTheTargetDropsItsBombsAndLetsTheTurnEnd)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(100);
    const int32_t slot = ActiveSlot();
    const XVector3 grib = ZNGetGribData(slot)->GetPosition();
    Choose(kWeaponAirstrike);
    ASSERT_NE(PayloadWeaponLogicEntity::GetLive(), nullptr) << "the weapon was not taken";
    // What the bomber cursor leaves behind: a point beside the Grib, looked at along +x.
    ASSERT_EQ(ZNSetDataInt("Airstrike.HasTarget", 1), S_OK);
    ASSERT_EQ(ZNSetDataVector("Airstrike.TargetPoint", grib + XVector3{60.0f, 0.0f, 0.0f}), S_OK);
    ASSERT_EQ(ZNSetDataVector("Airstrike.Direction", XVector3{1.0f, 0.0f, 0.0f}), S_OK);
    ASSERT_EQ(ZNSetDataVector("Airstrike.UpVector", XVector3{0.0f, 1.0f, 0.0f}), S_OK);
    const XVector3 nowhere{0.0f, -12345.0f, 0.0f};
    ASSERT_EQ(ZNSetDataVector("Explosion.DamageEpicentre", nowhere), S_OK);
    const int bombers = BomberLogicEntity::sClass.GetLiveCount();
    Broadcast("Input.FirePressed");
    ASSERT_TRUE(RunUntil([&] { return BomberLogicEntity::sClass.GetLiveCount() > bombers; }, 100))
        << "no run was flown";
    ASSERT_TRUE(RunUntil(
        [&] {
            XVector3 epicentre = nowhere;
            return ZefSucceeded(ZNGetDataVector("Explosion.DamageEpicentre", &epicentre)) && epicentre.y != nowhere.y;
        },
        600))
        << "no bomb went off";
    ASSERT_TRUE(RunUntil([&] { return BomberLogicEntity::sClass.GetLiveCount() == bombers; }, 700))
        << "the run never ended";
    EXPECT_TRUE(RunUntil(
        [] {
            int32_t active = -1;
            return ZefSucceeded(ZNGetDataInt("ObjectCount.Active", &active)) && active == 0;
        },
        400))
        << "something still counts as moving";
}

// The cluster weapons: the thrown payload bursts where its fuse runs out, and its bomblets (five
// of the weapon's bomblet record, one a tick) fly, hold the turn open while they are thrown, go
// off and leave nothing moving.
class HeadlessCluster : public SeededHeadlessGame, public ::testing::WithParamInterface<WeaponNameEnum>
{
};

TEST_P(HeadlessCluster, TheThrownPayloadBurstsIntoBombletsThatFlyAndGoOff)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    RunFrames(100);
    {
        WeaponGribEdit edit(ActiveSlot());
        ASSERT_NE(edit.Get(), nullptr);
        edit.Get()->SetWeaponAngle(1.45f);
    }
    Choose(GetParam());
    ASSERT_NE(PayloadWeaponLogicEntity::GetLive(), nullptr) << "the weapon was not taken";
    const int payloads = ParabolicPayloadLogicEntity::sClass.GetLiveCount();
    Broadcast("Input.FirePressed");
    RunFrames(10);
    Broadcast("Input.FireReleased");
    ASSERT_TRUE(RunUntil([&] { return ParabolicPayloadLogicEntity::sClass.GetLiveCount() > payloads; }, 50))
        << "nothing was launched";
    ASSERT_TRUE(RunUntil([] { return ClusterGeneratorLogicEntity::sClass.GetLiveCount() > 0; }, 300))
        << "no bomblets were made";
    EXPECT_GE(ZNGetActiveObjectCount(), 1u) << "the turn does not wait for the bomblets";
    int most = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            most = std::max(most, ParabolicPayloadLogicEntity::sClass.GetLiveCount() - payloads);
            return ClusterGeneratorLogicEntity::sClass.GetLiveCount() == 0 &&
                   ParabolicPayloadLogicEntity::sClass.GetLiveCount() == payloads;
        },
        600))
        << "the bomblets never ended";
    EXPECT_EQ(most, 5) << "bomblets in flight at once";
    EXPECT_TRUE(RunUntil(
        [] {
            int32_t active = -1;
            return ZefSucceeded(ZNGetDataInt("ObjectCount.Active", &active)) && active == 0;
        },
        300))
        << "something still counts as moving";
}

INSTANTIATE_TEST_SUITE_P(Weapons, HeadlessCluster, ::testing::Values(kWeaponClusterGrenade, kWeaponBananaBomb));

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
        // Without a front end ("/NOFRONTEND") the main menu starts the next game at once: seen
        // entered or requested, it was reached.
        return flow != nullptr && (flow->GetState() == kFlowMainMenu || flow->GetNextState() == kFlowMainMenu);
    };
    EXPECT_TRUE(RunUntil(leaving, GameOverLogicEntity::kFadeMs / 20 + 20)) << "the game did not leave";
}

TEST_F(HeadlessGame, TheNextMatchStartsOnceTheLastHasLetGoOfItsTasksAndData)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    // The level's mines hold their weapon records (logic and graphic) while the match lasts.
    ASSERT_GT(ParabolicPayloadLogicEntity::sClass.GetLiveCount(), 0);
    ErrorReportCapture errors;
    Broadcast("GameLogic.DrawImmediately");
    const auto heading = [](int32_t state) {
        const FlowControlService* flow = FlowControlService::GetInstance();
        return flow != nullptr && (flow->GetState() == state || flow->GetNextState() == state);
    };
    ASSERT_TRUE(RunUntil([&] { return heading(kFlowMainMenu); }, 1000)) << "the game did not leave";
    // Without a front end the main menu starts the next match at once; the front end cleared the
    // banks of the last match on the way, once its tasks had gone.
    ASSERT_TRUE(
        RunUntil([&] { return heading(kFlowInGame) && !heading(kFlowMainMenu) && GetActiveGrib() != nullptr; }, 2000))
        << "no second match";
    EXPECT_EQ(errors.Occurrences("still referenced"), 0) << errors.Text();
    EXPECT_GT(ParabolicPayloadLogicEntity::sClass.GetLiveCount(), 0);
    // The last match's end is not the new one's: its shots, turns and end still count.
    ASSERT_NE(FlowControlService::GetInstance(), nullptr);
    EXPECT_FALSE(FlowControlService::GetInstance()->IsGameOver());
}

// A demonstration game's time limit takes the flow straight back to the front end: no end of game,
// no "Weapon.Delete". The fade's end leaves the match in the middle of a frame; the front end's
// phase clears the match's banks only once the frame has let go of the removed tasks, and the
// weapon just chosen lets go of its record as it is removed.
TEST_F(HeadlessGame, AMatchLeftWithoutItsEndLetsGoOfTheChosenWeaponBeforeItsBanksAreCleared)
{
    ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
    ZefPtr<XDataResource> record;
    ASSERT_EQ(ZNGetDataResource("kWeaponLandmine", &record), S_OK);
    const int32_t unchosen = record->GetRefCount(); // the table, this test and the level's mines
    Choose(kWeaponLandmine);
    RunFrames(2);
    ASSERT_NE(PayloadWeaponLogicEntity::GetLive(), nullptr) << "the landmine was not taken up";
    ASSERT_GT(record->GetRefCount(), unchosen);
    ErrorReportCapture errors;
    FlowControlService* flow = FlowControlService::GetInstance();
    ASSERT_NE(flow, nullptr);
    flow->RequestState(kFlowMainMenu, true, true, true); // the demonstration's time limit
    Broadcast("TransitionComplete");                     // the fade-down is over: the match is left
    EXPECT_LE(record->GetRefCount(), unchosen) << "the chosen landmine still holds its record";
    record.Reset();
    // The flow's own update later in the same frame: the change waits for the frame's end.
    (void)flow->Update(0);
    EXPECT_FALSE(flow->IsStateChangeReady());
    const auto heading = [](int32_t state) {
        const FlowControlService* f = FlowControlService::GetInstance();
        return f != nullptr && (f->GetState() == state || f->GetNextState() == state);
    };
    ASSERT_TRUE(
        RunUntil([&] { return heading(kFlowInGame) && !heading(kFlowMainMenu) && GetActiveGrib() != nullptr; }, 2000))
        << "no second match";
    EXPECT_EQ(errors.Occurrences("still referenced"), 0) << errors.Text();
}

} // namespace
