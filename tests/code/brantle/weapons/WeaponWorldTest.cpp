// The weapons' world without an installed provider: the questions whose answer lives in the match
// records or behind the game's service seams (cameras, control groups, particle effects) reach
// them, and with no seam installed every answer is the stated default.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/weapons/WeaponWorld.h"

#include <string>
#include <vector>

namespace {

class WeaponWorldCameras : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return 3; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    void StopEntityCamera() override { m_Requests.push_back("stop"); }
    void SetCamera(const char* name) override { m_Requests.push_back(std::string("set ") + name); }
    void RequestTrackCamera(const char* record, TaskId task) override { Follow("track", record, task); }
    void StartChaseCamera(const char* record, TaskId task) override { Follow("chase", record, task); }
    void StartSimpleCamera(const char* record, TaskId task) override { Follow("simple", record, task); }
    void Follow(const char* how, const char* record, TaskId task)
    {
        m_Requests.push_back(std::string(how) + " " + record + " " + std::to_string(task));
    }

    std::vector<std::string> m_Requests;
};

class WeaponWorldGroups : public ZNControlGroups
{
public:
    bool IsControlGroupEnabled(const char* name) override { return std::string(name) == "Fire"; }
    void SetGirderOverride(const char* group) override { m_Overrides.push_back(group != nullptr ? group : "-"); }

    std::vector<std::string> m_Overrides;
};

class WeaponWorldEffects : public ZNParticleEffects
{
public:
    uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId owner) override
    {
        m_Started.push_back(std::string(effect) + " " + std::to_string(int(position.y)) + " " + std::to_string(owner));
        return 9;
    }

    std::vector<std::string> m_Started;
};

class WeaponWorldTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        SetWeaponWorld(nullptr); // the running match's answers, not the fixture's fake
    }
    void TearDown() override
    {
        ZNSetCameraDirector(nullptr);
        ZNSetControlGroups(nullptr);
        ZNSetParticleEffects(nullptr);
        WeaponsFixture::TearDown();
    }
    void SetActiveTeamAI(bool ai)
    {
        Grib()->SetTeamIndex(2);
        GameDataWriteHandle edit;
        ZNGetTeamDataForWrite(2, &edit)->SetIsAIControlled(ai);
    }
};

TEST_F(WeaponWorldTest, WithoutSeamsEveryAnswerIsTheDefault)
{
    WeaponWorld& world = GetWeaponWorld();
    EXPECT_EQ(world.GetCurrentCameraKind(), -1);
    EXPECT_TRUE(world.IsControlGroupEnabled("UtilityFire"));
    world.StopEntityCamera();
    world.SetCamera("Default");
    world.SetInputOverride("UtilityGirder");
    world.CreateEffect("ZNP_Test", XVector3{0.0f, 5.0f, 0.0f}, 0.0f);
    EXPECT_FALSE(world.IsActiveGribAIControlled());
}

TEST_F(WeaponWorldTest, TheSeamsAnswerWhenInstalled)
{
    WeaponWorldCameras cameras;
    WeaponWorldGroups groups;
    WeaponWorldEffects effects;
    ZNSetCameraDirector(&cameras);
    ZNSetControlGroups(&groups);
    ZNSetParticleEffects(&effects);
    WeaponWorld& world = GetWeaponWorld();
    EXPECT_EQ(world.GetCurrentCameraKind(), 3);
    world.StopEntityCamera();
    world.SetCamera("GirderCam");
    world.RequestTrackCamera("GribTrackCamera", 7);
    world.StartChaseCamera("HomingMissileChaseCamera", 8);
    world.StartSimpleCamera("FloodCamera", 9);
    EXPECT_EQ(cameras.m_Requests,
              (std::vector<std::string>{"stop", "set GirderCam", "track GribTrackCamera 7",
                                        "chase HomingMissileChaseCamera 8", "simple FloodCamera 9"}));
    EXPECT_TRUE(world.IsControlGroupEnabled("Fire"));
    EXPECT_FALSE(world.IsControlGroupEnabled("UtilityFire"));
    world.SetInputOverride("UtilityGirder");
    world.SetInputOverride(nullptr);
    EXPECT_EQ(groups.m_Overrides, (std::vector<std::string>{"UtilityGirder", "-"}));
    world.CreateEffect("ZNP_Test", XVector3{0.0f, 5.0f, 0.0f}, 2.0f);
    EXPECT_EQ(effects.m_Started, std::vector<std::string>{"ZNP_Test 5 -1"});
}

TEST_F(WeaponWorldTest, TheActiveGribsTeamRecordSaysWhetherTheComputerPlays)
{
    SetActiveTeamAI(true);
    EXPECT_TRUE(GetWeaponWorld().IsActiveGribAIControlled());
    SetActiveTeamAI(false);
    EXPECT_FALSE(GetWeaponWorld().IsActiveGribAIControlled());
    SetActiveTeamAI(true);
    SetInt("ActiveGribIndex", -1);
    EXPECT_FALSE(GetWeaponWorld().IsActiveGribAIControlled()) << "no active Grib";
}

} // namespace
