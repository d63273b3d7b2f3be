// The match's world start-up: the landscape built from the level's land file (a bare level name,
// anything else refused by the landscape), the path nodes asked for and the first blood armed;
// and the test Gribs placed two teams of three with default inventories.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/rules/GraveStoneLogicEntity.h"
#include "code/brantle/rules/InitGribsLogicEntity.h"
#include "code/brantle/rules/InitWorldLogicEntity.h"
#include "engine/runtime/base/ZefUserFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// The directory of the built game data, fixed when the test is compiled; CopyLevel takes its
// source level from here.
const std::string kBuilt = ZEF_DATA_DIR;

// Gives the landscape the data values it works with and a temporary user folder, so that nothing
// it stores there lands in the real one. The world entity starts only in StartWorld(), after a
// test has chosen its "Land.File".
class InitWorldTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        // Must be a writable array, because mkdtemp replaces the six X characters in place. If it
        // fails the folder name stays empty, and TearDown then has nothing to delete.
        char folder[] = "/tmp/rules_world_XXXXXX";
        m_CacheFolder = mkdtemp(folder) != nullptr ? folder : "";
        ZefSetUserFolderOverride(m_CacheFolder);
        for (const char* name : {"Land.Changed", "Land.Indestructable", "Explosion.HitIndestructible",
                                 "Land.LandRemaining", "Land.LoadFailed", "SpawnVolume.CopyFrom", "Turn.FirstBlood"})
            AddInt(name, 0);
        for (const char* name : {"Land.Radius", "Land.MaxHeight", "Land.InitialMaxHeight"})
            AddFloat(name, 0.0f);
        AddFloat("Land.OverrideScale", 1.0f);
        AddString("Land.Theme", "Pirate");
        AddString("Land.TimeOfDay", "DAY");
        AddString("Land.Materials", "");
        AddString("Land.File", "");
        for (const char* name : {"Land.Center", "Detail.Position", "Detail.Orientation"}) {
            // Stored as arrays of three floats, the form in which these vector values are kept.
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            ASSERT_EQ(m_Manager->AddResource(XString(name), zero, kMatchSection, 0), S_OK);
        }
        const float up[3] = {0.0f, 1.0f, 0.0f};
        ASSERT_EQ(m_Manager->AddResource(XString("Sun.LightVector"), up, kMatchSection, 0), S_OK);
    }
    void TearDown() override
    {
        // The tasks and the world reference go first, so nothing is still using the land file or
        // the cache folder when they are deleted below.
        m_Kernel.m_Manager->RemoveAllTasks();
        m_World = nullptr;
        ZefSetUserFolderOverride("");
        // Empty unless CopyLevel() ran. Only this process's own copy is removed; the Maps folder
        // stays, since tests running alongside may have their levels in it.
        if (!m_Level.empty())
            std::remove(("Maps/" + m_Level + ".xan").c_str());
        if (!m_CacheFolder.empty())
            std::filesystem::remove_all(m_CacheFolder);
        RulesFixture::TearDown();
    }
    // The built default level under a name of this process (tests run side by side).
    bool CopyLevel()
    {
        std::ifstream in(kBuilt + "/Maps/Greenhill.xan", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reading a file that could not be opened also gives no bytes, so this one check covers
        // both a missing and an empty level.
        if (bytes.empty())
            return false;
        // The error code overload keeps create_directories from throwing. If the folder could not
        // be made, the copy is not written and the later load shows it.
        std::error_code ignored;
        std::filesystem::create_directories("Maps", ignored);
        // For process 1234 the level is "W1234" and its file "Maps/W1234.xan". Keeping the name in
        // m_Level also tells TearDown what to delete.
        m_Level = "W" + std::to_string(getpid());
        std::ofstream("Maps/" + m_Level + ".xan", std::ios::binary) << bytes;
        return true;
    }
    // "Land.File" must be set before this call, since the world picks its map when its task is
    // added.
    void StartWorld()
    {
        m_World = static_cast<InitWorldLogicEntity*>(InitWorldLogicEntity::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_World.Get()), kNoTask);
    }

    ZefPtr<InitWorldLogicEntity> m_World;
    std::string m_CacheFolder;
    std::string m_Level;
};

TEST_F(InitWorldTest, TheLevelsLandFileBuildsTheLandscape)
{
    ASSERT_TRUE(CopyLevel());
    SetText("Land.File", m_Level.c_str());
    StartWorld();
    EXPECT_EQ(m_World->GetMapPath(), "Maps/" + m_Level + ".xan");
    ASSERT_NE(GetLandscape(), nullptr);
    // The landscape has to be a live task under its own id, not merely an object the global
    // accessor can reach.
    EXPECT_EQ(m_Kernel.m_Manager->GetTask(GetLandscape()->GetTaskId()), GetLandscape());
    EXPECT_FALSE(LandLoadFailed());
    EXPECT_EQ(GetLandFrameCount(), 6u);
    EXPECT_EQ(Int("Turn.FirstBlood"), 1);
    EXPECT_EQ(Count("AI.PopulatePathingNodes"), 1);
}

// The extension is added only when it is absent in either case, so "Greenhill.XAN" keeps its
// spelling. This step only joins text: the path with dots passes through unchanged, and refusing
// it is left to the landscape. Null counts as an empty name.
TEST_F(InitWorldTest, LandFileNamesBecomeMapPaths)
{
    struct Case
    {
        const char* File;
        const char* Path;
    };
    const Case cases[] = {
        {"", ""},
        {"Greenhill", "Maps/Greenhill.xan"},
        {"Greenhill.xan", "Maps/Greenhill.xan"},
        {"Greenhill.XAN", "Maps/Greenhill.XAN"},
        {"../../etc/passwd", "Maps/../../etc/passwd.xan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitWorldLogicEntity::MakeMapPath(c.File), c.Path) << c.File;
    EXPECT_EQ(InitWorldLogicEntity::MakeMapPath(nullptr), "");
}

TEST_F(InitWorldTest, ALandFileThatIsNoBareLevelNameBuildsNoLand)
{
    // Covers a parent path, an absolute path, a folder prefix, a well-formed name with no file
    // behind it, and a name with a space. Each must end in the same way: load failed and no
    // frames.
    for (const char* file : {"../Maps/Greenhill", "/tmp/x", "Maps/Greenhill", "No_Such_Level", "a b"}) {
        SCOPED_TRACE(file);
        SetText("Land.File", file);
        StartWorld();
        EXPECT_TRUE(LandLoadFailed());
        EXPECT_EQ(GetLandFrameCount(), 0u);
        // Clears the failed landscape away so that the next name is tried by a new world, not
        // judged by what the last one left.
        m_Kernel.m_Manager->RemoveAllTasks();
        m_World = nullptr;
    }
}

// An empty name is a different case from a bad one: the landscape is still created, the load does
// not count as failed, and first blood is armed as usual.
TEST_F(InitWorldTest, NoLandFileStillAsksTheLandscapeToImport)
{
    StartWorld();
    EXPECT_EQ(m_World->GetMapPath(), "");
    ASSERT_NE(GetLandscape(), nullptr);
    EXPECT_FALSE(LandLoadFailed());
    EXPECT_EQ(Int("Turn.FirstBlood"), 1);
}

TEST_F(InitWorldTest, TestGribsFillTwoTeamsOfThreeWithDefaultInventories)
{
    WeaponInventory* gribDefault = AddStoredRecord<WeaponInventory>("Inventory.Grib.Default");
    WeaponInventory* teamDefault = AddStoredRecord<WeaponInventory>("Inventory.Team.Default");
    WeaponInventory* allianceDefault = AddStoredRecord<WeaponInventory>("Inventory.Alliance.Default");
    gribDefault->SetAmount(kWeaponSheep, 1);
    teamDefault->SetAmount(kWeaponGrenade, 2);
    allianceDefault->SetAmount(kWeaponBazooka, 255);
    // Each slot starts active, so finding slots 6 and up inactive proves they were switched off
    // and not just left alone.
    for (int slot = 0; slot < kGribSlotCount; ++slot)
        ZNGetGribData(slot)->m_Active = true;
    ZefPtr<InitGribsLogicEntity> gribs(
        static_cast<InitGribsLogicEntity*>(InitGribsLogicEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(gribs.Get()), kNoTask);
    for (int slot = 0; slot < kGribSlotCount; ++slot) {
        const GribDataContainer* grib = ZNGetGribData(slot);
        EXPECT_EQ(grib->m_Active, slot < 6) << slot;
        // Checked for the inactive slots as well: the default inventory goes to each slot, whether
        // or not a Grib is placed there.
        EXPECT_EQ(ZNGetGribInventory(slot)->GetAmount(kWeaponSheep), 1);
        if (slot < 6) {
            // Whole-number division puts slots 0 to 2 in team 0 and slots 3 to 5 in team 1.
            EXPECT_EQ(grib->m_TeamIndex, slot / 3);
            EXPECT_EQ(grib->m_Energy, 100);
            EXPECT_EQ(grib->m_WeaponIndex, kWeaponBazooka);
            EXPECT_FALSE(grib->m_Name.IsEmpty());
        }
    }
    for (int team = 0; team < kTeamSlotCount; ++team) {
        EXPECT_EQ(ZNGetTeamData(team)->m_Active, team < 2);
        EXPECT_EQ(ZNGetTeamData(team)->m_TeamColour, team);
        EXPECT_EQ(ZNGetTeamInventory(team)->GetAmount(kWeaponGrenade), 2);
        EXPECT_EQ(ZNGetAllianceInventory(team)->GetAmount(kWeaponBazooka), 255);
    }
}

TEST_F(InitWorldTest, AStoneOnTheLandFallsAgainWhenTheLandUnderItGoes)
{
    ASSERT_TRUE(CopyLevel());
    SetText("Land.File", m_Level.c_str());
    AddFloat("Gravity", -0.0005f);
    AddFloat("Low.Gravity.Multiplier", 1.0f);
    // Far below the land, so that water plays no part in the stone's fall.
    AddFloat("Water.Level", -1000.0f);
    StartWorld();
    ASSERT_FALSE(LandLoadFailed());
    // Above the middle of the level's main hill, which rises to 136.
    const XVector3 centre{8.0f, 400.0f, 8.0f};
    ZefPtr<GraveStoneLogicEntity> stone(GraveStoneLogicEntity::Create(kRootTaskId, centre, XVector3{}, 3, 0));
    ASSERT_NE(stone, nullptr);
    // Kept separately so that the end of the test can ask the task manager whether the stone is
    // still a live task.
    const TaskId id = stone->GetTaskId();
    // At 20 ms a step this allows 60 seconds of game time and stops as soon as the stone rests.
    // The limit keeps a stone that never lands from hanging the test.
    for (int i = 0; i < 3000 && !stone->IsRestingOnLand(); ++i)
        Pass(m_Time + 20);
    ASSERT_TRUE(stone->IsRestingOnLand()) << stone->GetPosition().y;
    const float restingAt = stone->GetPosition().y;
    // One more step after landing shows that a resting stone no longer moves.
    Pass(m_Time + 20);
    EXPECT_EQ(stone->GetPosition().y, restingAt);

    // A change elsewhere leaves it where it is; losing its voxel lets it fall.
    ZNBroadcastMessage<LandNewShapeMessage>(gMsgLandNewShape, XVector3{-260.0f, 24.0f, 0.0f}, 5.0f);
    EXPECT_TRUE(stone->IsRestingOnLand());
    // Clearing the voxel and announcing the change are separate steps. The stone looks at its
    // support again when the message reaches it, so the broadcast that follows is needed.
    ASSERT_TRUE(ClearLandVoxel(stone->GetSupportVoxel(), stone->GetSupportFrame()));
    ZNBroadcastMessage<LandNewShapeMessage>(gMsgLandNewShape, stone->GetPosition(), 5.0f);
    EXPECT_FALSE(stone->IsRestingOnLand());
    // Five steps, 100 ms in all, are enough to see the height drop; the stone need not land again.
    for (int i = 0; i < 5; ++i)
        Pass(m_Time + 20);
    ASSERT_EQ(m_Kernel.m_Manager->GetTask(id), stone.Get());
    EXPECT_LT(stone->GetPosition().y, restingAt);
}

} // namespace
