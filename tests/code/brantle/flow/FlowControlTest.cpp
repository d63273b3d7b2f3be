#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/RumbleService.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "engine/kernel/script/ScriptPermissionRules.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "tests/code/brantle/flow/FlowTestSupport.h"

namespace {

// The error log's text while it lives.
class ErrorText
{
public:
    ErrorText() : m_Log(ZefGetLog()), m_Old(m_Log->GetStream()), m_Text(XStringStream::Create())
    {
        m_Log->SetStream(m_Text.Get());
    }
    ~ErrorText() { m_Log->SetStream(m_Old.Get()); }
    std::string Text() const { return m_Text->GetString().GetText(); }

private:
    XTextStream* m_Log;
    ZefPtr<XStream> m_Old;
    ZefPtr<XStringStream> m_Text;
};

class FlowControlTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        AppData* data = GetAppData();
        data->LogoMovie = false;
        data->Movies = false;
        data->AttractMode = false;
        data->LogicSeed = 1234;
        for (const char* name : {"GameLogic.CurrentScript", "Land.File", "Land.Theme", "Land.TimeOfDay",
                                 "GameLogic.DataBank", "FE.CurrentMenu", "GameOver.GameType"})
            AddValue(name, "");
        for (const char* name : {"FCS.GameOver", "FCS.MainMenuTimeout", "Game.Scope", "GameOver.RoundNumber"})
            AddValue(name, int32_t(0));
        ZefPtr<GameInitData> init(static_cast<GameInitData*>(GameInitData::sClass.CreateInstance()));
        init->SetNumberOfTeams(2);
        init->SetTeamNumOfGribs(0, 3);
        init->SetTeamNumOfGribs(1, 2);
        init->SetTeamAlliedGroup(1, 1);
        ASSERT_EQ(m_Data->AddResource(XString("GM.GameInitData"), init.Get(), 0, 0), S_OK);
        WriteFile("stdlib.lua", "function TurnStarted() end\n");
        WriteFile("lib_help.lua", "function Help() end\n");
        m_Heard = Noter({"Camera.Cancel", "GameLogic.GameLoadComplete", "FCS.QuitApp", "TransitionFadeDown"});
        m_Store = static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance());
        m_Tasks->AddTask(m_Store.Get());
        m_Flow = static_cast<FlowControlService*>(FlowControlService::sClass.CreateInstance());
        m_Tasks->AddTask(m_Flow.Get());
    }
    // One frame: the task manager's pass and the scene update's phase change.
    void Frame()
    {
        m_Now += 20;
        Pass(m_Now);
        ZNFlowHooks& hooks = ZNGetFlowHooks();
        if (hooks.IsStateChangeReady != nullptr && hooks.IsStateChangeReady())
            hooks.EnterState();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    void StartGame(const char* script)
    {
        ASSERT_EQ(ZNSetDataString("GameLogic.CurrentScript", script), S_OK);
        Frames(30); // through the logos to the main menu
        ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
        ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
        Frames(15);
        ASSERT_EQ(m_Flow->GetState(), kFlowInGame);
    }
    XScriptService* Script() { return static_cast<XScriptService*>(m_Tasks->GetTask(m_Flow->GetScriptTask())); }

    uint32_t m_Now = 0;
    MessageNoter* m_Heard = nullptr;
    ZefPtr<ReplayMessageStoreService> m_Store;
    ZefPtr<FlowControlService> m_Flow;
};

TEST_F(FlowControlTest, WithoutMoviesTheLogosPassStraightToTheMainMenu)
{
    EXPECT_EQ(m_Flow->GetState(), kFlowCustom);
    EXPECT_EQ(m_Flow->GetNextState(), kFlowPublisherLogo);
    Frames(30);
    EXPECT_EQ(m_Flow->GetPhaseLog(), (std::vector<int32_t>{0, 1, 2, 5}));
    EXPECT_EQ(m_Flow->GetState(), kFlowMainMenu);
}

TEST_F(FlowControlTest, AGameStartsItsServicesWithTwelveLabelledDrawsAndRunsTheLevelScript)
{
    WriteFile("stubvs.lua", "function Initialise() end\n"
                            "function GameLogic_Turn_Ended() SendMessage('Camera.Cancel') end\n");
    StartGame("stubvs");
    EXPECT_EQ(m_Flow->GetPhaseLog(), (std::vector<int32_t>{0, 1, 2, 5, 7}));
    EXPECT_EQ(
        m_Flow->GetDrawLog(),
        (std::vector<std::string>{"InitialiseGameServices", "GraphicalSpawningService", "ParticleHandlerService",
                                  "LightingService", "AIService", "CameraManagerService", "GribScenePlayerService",
                                  "InitWorldLogicEntity", "ZNGribManagerService", "ChatService", "GameLogicService",
                                  "FlowControlService::InitialiseGameServices done"}));
    EXPECT_EQ(m_Heard->Count("GameLogic.GameLoadComplete"), 1u);
    ASSERT_NE(Script(), nullptr);
    EXPECT_EQ(Script()->GetRunState(), XScriptService::kRunning);
    EXPECT_FALSE(m_Flow->WasScriptTrusted()); // no "stdvs" in its name
    ASSERT_TRUE(Broadcast("GameLogic.Turn.Ended"));
    EXPECT_EQ(m_Heard->Count("Camera.Cancel"), 1u);
}

TEST_F(FlowControlTest, TheSameSetUpDrawsTheSameStartAndASecondGameMovesItOn)
{
    WriteFile("stubvs.lua", "function Initialise() end\n");
    StartGame("stubvs");
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK);
    auto* init = static_cast<GameInitData*>(record);
    const int32_t start = init->GetAllyToStart();
    EXPECT_TRUE(start == 0 || start == 1);
    const int32_t first0 = init->m_T1_FirstGrib;
    ASSERT_TRUE(Broadcast("GameLogic.GotoFrontEnd"));
    Frames(20);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
    Frames(15);
    EXPECT_EQ(init->GetAllyToStart(), start == 0 ? 1 : 0);
    EXPECT_EQ(init->m_T1_FirstGrib, (first0 + 1) % 3);
}

TEST_F(FlowControlTest, AnUntrustedScriptIsRefusedTheFlowsOwnMessages)
{
    WriteFile("hostile.lua", "function Initialise() end\n"
                             "function GameLogic_Turn_Ended()\n"
                             "  SendMessage('FCS.QuitApp')\n"
                             "end\n");
    StartGame("hostile");
    ErrorText log;
    ASSERT_TRUE(Broadcast("GameLogic.Turn.Ended"));
    EXPECT_EQ(m_Heard->Count("FCS.QuitApp"), 0u);
    EXPECT_NE(log.Text().find("FCS.QuitApp : Message permission denied"), std::string::npos) << log.Text();
    Frames(10);
    EXPECT_EQ(m_Flow->GetState(), kFlowInGame);
    EXPECT_FALSE(ZNIsAppQuitting());
}

TEST_F(FlowControlTest, OnlyAnInstalledStdvsScriptIsTrusted)
{
    WriteFile("level_stdvs.lua", "function Initialise() end\n");
    EXPECT_TRUE(FlowControlService::IsTrustedLevelScript("level_stdvs"));
    EXPECT_FALSE(FlowControlService::IsTrustedLevelScript("level"));
    EXPECT_FALSE(FlowControlService::IsTrustedLevelScript("../level_stdvs"));
    // The same name in the user's folder shadows the installed one: not trusted.
    WriteFile("user/level_stdvs.lua", "function Initialise() SendMessage('FCS.QuitApp') end\n");
    EXPECT_FALSE(FlowControlService::IsTrustedLevelScript("level_stdvs"));
    EXPECT_FALSE(FlowControlService::IsTrustedLevelScript("missing_stdvs"));
}

TEST_F(FlowControlTest, AnUntrustedScriptsRestrictionsCoverSettingsShopAndBankPaths)
{
    ScriptStartInfo info;
    FlowControlService::FillScriptStartInfo(&info, false, "level");
    EXPECT_EQ(info.NoPermissionChecks, 0);
    ScriptPermissionRules rules;
    rules.Set(info.DeniedMessages);
    struct Case
    {
        const char* Name;
        const char* Value;
        bool Denied;
    };
    const Case cases[] = {
        {"FCS.QuitApp", nullptr, true},
        {"DevFE", "NOSOUND", true},
        {"ZNMsg.ClearBanks", "0,454", true},
        {"ZNMsg.SetDataResource", "SAVE.Rumble^0", true},
        {"ZNMsg.SetDataResource", "Shop.Credits^999", true},
        {"ZNMsg.SetDataResource", "ZND.Vector.Scale^1,1,1", false},
        {"GameLogic.LoadPowerWeaponTweaks", "WeapTwk", false},
        {"GameLogic.LoadPowerWeaponTweaks", "../../etc/passwd", true},
        {"GameLogic.LoadPowerWeaponTweaks", "/etc/passwd", true},
        {"GameLogic.LoadPowerWeaponTweaks", "C:\\x", true},
        {"Camera.Disable", "Track", true},
        {"Camera.Disable", "Free", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules.Denies(c.Name, c.Value), c.Denied) << c.Name << " " << (c.Value ? c.Value : "");
    FlowControlService::FillScriptStartInfo(&info, true, "level_stdvs");
    EXPECT_EQ(info.NoPermissionChecks, 1);
}

TEST_F(FlowControlTest, HostileLevelScriptsEndThemselvesAndTheGameRunsOn)
{
    for (const char* body : {"function Initialise() while true do end end\n", "this is not Lua (\n",
                             "function Initialise() local t = {} for i = 1, 1e9 do t[i] = i end end\n",
                             "function Initialise() error('x') end\n"}) {
        WriteFile("bad.lua", body);
        ASSERT_EQ(ZNSetDataString("GameLogic.CurrentScript", "bad"), S_OK);
        ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
        Frames(15);
        EXPECT_EQ(m_Flow->GetState(), kFlowInGame) << body;
        if (XScriptService* script = Script()) {
            EXPECT_EQ(script->GetRunState(), XScriptService::kStopped) << body;
        }
        ASSERT_TRUE(Broadcast("GameLogic.GotoFrontEnd"));
        Frames(20);
    }
}

TEST_F(FlowControlTest, PauseTakesTheMenuOverrideAndResumeGivesItBack)
{
    WriteFile("stubvs.lua", "function Initialise() end\n");
    StartGame("stubvs");
    ASSERT_TRUE(Broadcast("App.Pause"));
    EXPECT_TRUE(m_Flow->IsPausedByFlow());
    EXPECT_TRUE(InputTranslationService::IsPauseMenuShown());
    ASSERT_TRUE(Broadcast("App.Pause")); // twice changes nothing
    ASSERT_TRUE(Broadcast("App.Resume"));
    EXPECT_FALSE(m_Flow->IsPausedByFlow());
    EXPECT_FALSE(InputTranslationService::IsPauseMenuShown());
    EXPECT_FALSE(ZNIsTaskManagerPaused());
}

TEST_F(FlowControlTest, AFadeWaitsForTheWipeBeforeLeaving)
{
    Frames(30);
    m_Flow->RequestState(kFlowStoryMovie, true, true, true);
    EXPECT_EQ(m_Heard->Count("TransitionFadeDown"), 1u);
    EXPECT_NE(m_Flow->GetTransitionFlags() & FlowControlService::kWaitFadeDown, 0);
    ASSERT_TRUE(Broadcast("TransitionComplete"));
    EXPECT_EQ(m_Flow->GetTransitionFlags() & FlowControlService::kWaitFadeDown, 0);
    ASSERT_TRUE(Broadcast("TransitionComplete")); // none in progress: nothing
}

// The rumble envelopes.
class RumbleTest : public FlowControlTest
{
protected:
    void SetUp() override
    {
        FlowControlTest::SetUp();
        m_Rumble = static_cast<RumbleService*>(RumbleService::sClass.CreateInstance());
        m_Tasks->AddTask(m_Rumble.Get());
    }
    ZefPtr<RumbleService> m_Rumble;
};

TEST_F(RumbleTest, AnExplosionRumblesTheHeavyMotorByItsImpulse)
{
    EXPECT_EQ(RumbleService::ExplosionStrength(0.2f), 102);
    EXPECT_EQ(RumbleService::ExplosionStrength(0.5f), 255);
    EXPECT_EQ(RumbleService::ExplosionStrength(-1.0f), 0);
    const XVector3 zero{};
    ExplosionMessage explosion(zero, zero, zero, 10.0f, 0.2f, 1.0f, 1.0f, 1.0f, 1000, 0, 0);
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&explosion)));
    EXPECT_EQ(m_Rumble->GetChannel(0).Heavy, 102.0f);
    EXPECT_EQ(m_Rumble->GetChannel(0).Duration, 500u);
    EXPECT_EQ(m_Rumble->GetActiveFlags(), 1);
}

TEST_F(RumbleTest, EnvelopesRampHoldAndEnd)
{
    Frames(30); // main menu: not silenced
    ASSERT_EQ(RumbleService::StartLoopingRumble(200, 100, nullptr, 250, 0), S_OK);
    Frames(5); // 100 ms of the 250 ms ramp
    EXPECT_NEAR(m_Rumble->GetChannel(1).CurrentLight, 80.0f, 1.0f);
    RumbleService::StopLoopingRumble(500);
    Frames(30);
    EXPECT_EQ(m_Rumble->GetActiveFlags() & 2, 0);
    ASSERT_EQ(RumbleService::StartRumble(0, 0, nullptr, 500, 0, 0), S_OK);
    Frame(); // both strengths 0: ends at the first advance
    EXPECT_EQ(m_Rumble->GetActiveFlags(), 0);
    ASSERT_EQ(RumbleService::StartRumble(10, 10, nullptr, -1, 0, 0), S_OK);
    Frames(100);
    EXPECT_EQ(m_Rumble->GetActiveFlags(), 1); // no end
    AddValue("SAVE.Rumble", uint32_t(0));
    Frame();
    EXPECT_EQ(m_Rumble->GetActiveFlags(), 0);
}

} // namespace
