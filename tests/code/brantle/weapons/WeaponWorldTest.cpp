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

// Writes every camera request into one list, so a test checks the order across the different kinds
// of request as well as their arguments.
class WeaponWorldCameras : public ZNCameraDirector
{
public:
    // Any value other than -1 would do, since -1 is the answer without a director.
    int32_t GetCurrentCameraKind() override { return 3; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    void StopEntityCamera() override { m_Requests.push_back("stop"); }
    void SetCamera(const char* name) override { m_Requests.push_back(std::string("set ") + name); }
    void RequestTrackCamera(const char* record, TaskId task) override { Follow("track", record, task); }
    void StartChaseCamera(const char* record, TaskId task) override { Follow("chase", record, task); }
    void StartSimpleCamera(const char* record, TaskId task) override { Follow("simple", record, task); }
    // The sign of x decides, which lets a test get either answer by mirroring the point.
    bool IsOnWorldScreen(const XVector3& point) override { return point.x > 0.0f; }
    // Joins the kind, the record and the task into one entry, for example "track GribTrackCamera
    // 7".
    void Follow(const char* how, const char* record, TaskId task)
    {
        m_Requests.push_back(std::string(how) + " " + record + " " + std::to_string(task));
    }

    std::vector<std::string> m_Requests;
};

// Enables one group and refuses the rest. Without this seam every group asked about counts as
// enabled, so a refusal proves that the question arrived here.
class WeaponWorldGroups : public ZNControlGroups
{
public:
    bool IsControlGroupEnabled(const char* name) override { return std::string(name) == "Fire"; }
    // A null group is written as "-", because a std::string cannot be built from a null pointer
    // and the clearing call should still show up in the list.
    void SetGirderOverride(const char* group) override { m_Overrides.push_back(group != nullptr ? group : "-"); }

    std::vector<std::string> m_Overrides;
};

class WeaponWorldEffects : public ZNParticleEffects
{
public:
    uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId owner) override
    {
        // Just the height and the owner are kept beside the name, so a position of (0, 5, 0) with
        // owner -1 reads "ZNP_Test 5 -1".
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
        // Has to follow the base SetUp, which installs the fake as its last step.
        SetWeaponWorld(nullptr); // the running match's answers, not the fixture's fake
    }
    // The test doubles are locals of a test body and no longer exist here. The seams are cleared
    // before the base removes the remaining tasks, so nothing can call through a dangling pointer
    // during that removal or in the next test.
    void TearDown() override
    {
        ZNSetCameraDirector(nullptr);
        ZNSetControlGroups(nullptr);
        ZNSetParticleEffects(nullptr);
        WeaponsFixture::TearDown();
    }
    // Puts the Grib in team 2 while the fixture's CurrentTeamIndex is 0, so the answer has to
    // follow the Grib's own team. The write handle stays in scope until the record has been
    // changed.
    void SetActiveTeamAI(bool ai)
    {
        Grib()->SetTeamIndex(2);
        GameDataWriteHandle edit;
        ZNGetTeamDataForWrite(2, &edit)->SetIsAIControlled(ai);
    }
};

// The calls without a result have nothing to compare; they must simply come back with no seam
// behind them.
TEST_F(WeaponWorldTest, WithoutSeamsEveryAnswerIsTheDefault)
{
    WeaponWorld& world = GetWeaponWorld();
    EXPECT_EQ(world.GetCurrentCameraKind(), -1);
    EXPECT_FALSE(world.IsOnWorldScreen(XVector3{1.0f, 0.0f, 0.0f}));
    // The default here is true, unlike the other yes or no questions: with no control groups
    // installed, input counts as enabled.
    EXPECT_TRUE(world.IsControlGroupEnabled("UtilityFire"));
    world.StopEntityCamera();
    world.SetCamera("Default");
    world.SetInputOverride("UtilityGirder");
    world.CreateEffect("ZNP_Test", XVector3{0.0f, 5.0f, 0.0f}, 0.0f);
    EXPECT_FALSE(world.IsActiveGribAIControlled());
    // No audio: a loop has no handle and the calls on it do nothing.
    EXPECT_EQ(world.StartLoopSound("ParachuteLoop", XVector3{}), 0u);
    EXPECT_FALSE(world.IsLoopSoundPlaying(0));
}

// What the audio service's hooks were asked, in order.
std::vector<std::string> gLoopCalls;

TEST_F(WeaponWorldTest, TheLoopingSoundsGoToTheInstalledSoundHooks)
{
    // The list is global because the hooks capture nothing, so it outlives the test and may still
    // hold entries when the tests are repeated in one process.
    gLoopCalls.clear();
    WeaponSoundHooks hooks;
    hooks.startLoop = [](const char* sound, const XVector3& at) {
        gLoopCalls.push_back(std::string("start ") + sound + " " + std::to_string(int(at.y)));
        return 5u;
    };
    // Accepts the one handle that startLoop gives out. The question about 6 below then shows that
    // the handle is passed on and not ignored.
    hooks.isLoopPlaying = [](uint32_t sound) { return sound == 5; };
    hooks.moveLoop = [](uint32_t sound, const XVector3& at) {
        gLoopCalls.push_back("move " + std::to_string(sound) + " " + std::to_string(int(at.y)));
    };
    hooks.stopLoop = [](uint32_t sound, uint32_t fade) {
        gLoopCalls.push_back("stop " + std::to_string(sound) + " " + std::to_string(fade));
    };
    // The value is scaled by ten and cut to a whole number to keep the text exact: 0.5 is written
    // as 5, giving "set 5 9 5".
    hooks.setLoopParameter = [](uint32_t sound, int32_t parameter, float value) {
        gLoopCalls.push_back("set " + std::to_string(sound) + " " + std::to_string(parameter) + " " +
                             std::to_string(int(value * 10.0f)));
    };
    SetWeaponSoundHooks(hooks);
    WeaponWorld& world = GetWeaponWorld();
    const uint32_t loop = world.StartLoopSound("SentryGun", XVector3{0.0f, 3.0f, 0.0f});
    EXPECT_EQ(loop, 5u);
    EXPECT_TRUE(world.IsLoopSoundPlaying(loop));
    EXPECT_FALSE(world.IsLoopSoundPlaying(6));
    world.MoveLoopSound(loop, XVector3{0.0f, 4.0f, 0.0f});
    world.SetLoopSoundParameter(loop, 9, 0.5f);
    world.StopLoopSound(loop, 100);
    // Handle 0 is no sound: nothing reaches the hooks.
    world.MoveLoopSound(0, XVector3{});
    world.StopLoopSound(0);
    world.SetLoopSoundParameter(0, 9, 1.0f);
    EXPECT_FALSE(world.IsLoopSoundPlaying(0));
    // TearDown does not reset the sound hooks, so the test must do it, or later tests would keep
    // writing to the list. The last check uses the empty hooks to show that starting a loop gives
    // 0 again.
    SetWeaponSoundHooks(WeaponSoundHooks{});
    EXPECT_EQ(gLoopCalls, (std::vector<std::string>{"start SentryGun 3", "move 5 4", "set 5 9 5", "stop 5 100"}));
    EXPECT_EQ(world.StartLoopSound("SentryGun", XVector3{}), 0u);
}

// The same questions as in the default test, now with answers that differ from the defaults
// wherever there is a result to compare.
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
    EXPECT_TRUE(world.IsOnWorldScreen(XVector3{1.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(world.IsOnWorldScreen(XVector3{-1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(world.IsControlGroupEnabled("Fire"));
    EXPECT_FALSE(world.IsControlGroupEnabled("UtilityFire"));
    world.SetInputOverride("UtilityGirder");
    // Null ends the override, and it has to reach the seam like any other value.
    world.SetInputOverride(nullptr);
    EXPECT_EQ(groups.m_Overrides, (std::vector<std::string>{"UtilityGirder", "-"}));
    // The caller names no owner, so the world passes -1 to the particle seam.
    world.CreateEffect("ZNP_Test", XVector3{0.0f, 5.0f, 0.0f}, 2.0f);
    EXPECT_EQ(effects.m_Started, std::vector<std::string>{"ZNP_Test 5 -1"});
}

TEST_F(WeaponWorldTest, TheActiveGribsTeamRecordSaysWhetherTheComputerPlays)
{
    SetActiveTeamAI(true);
    EXPECT_TRUE(GetWeaponWorld().IsActiveGribAIControlled());
    SetActiveTeamAI(false);
    EXPECT_FALSE(GetWeaponWorld().IsActiveGribAIControlled());
    // The team is made computer controlled again before the active index is cleared. A false
    // answer can then come from the missing Grib alone, not from the team record.
    SetActiveTeamAI(true);
    SetInt("ActiveGribIndex", -1);
    EXPECT_FALSE(GetWeaponWorld().IsActiveGribAIControlled()) << "no active Grib";
}

} // namespace
