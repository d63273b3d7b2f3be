#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/DeveloperStartupServices.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/RumbleService.h"
#include "code/brantle/flow/TestStartupParentLogicEntity.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/script/ScriptPermissionRules.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/memory/ZefSecondHeap.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/display/XCamera.h"
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <iterator>
#include <set>
#include <string>
#include <vector>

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

// A string data value's text; empty when it is missing.
std::string Text(const char* name)
{
    const char* text = nullptr;
    return ZNGetDataString(name, &text) == S_OK && text != nullptr ? text : "";
}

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

TEST_F(FlowControlTest, WithMoviesTheLogosEndAsTheMoviePlayerFindsNoMovieAndTheFlowGoesOn)
{
    AppData* data = GetAppData();
    data->LogoMovie = true;
    data->Movies = true;
    MessageNoter* done = Noter({"FE.MoviePlayingComplete"});
    ErrorText log;
    Frames(60);
    // With movies the maker's logo comes before the legal screen.
    EXPECT_EQ(m_Flow->GetPhaseLog(), (std::vector<int32_t>{0, 2, 1, 5}));
    EXPECT_EQ(m_Flow->GetState(), kFlowMainMenu);
    EXPECT_EQ(done->Count("FE.MoviePlayingComplete"), 3u);
    EXPECT_NE(log.Text().find("Unable to open movie file in PlayMovie!"), std::string::npos) << log.Text();
}

TEST_F(FlowControlTest, TheStartUpsLoadingScreenComesDownWithTheFirstPhase)
{
    // The start-up leaves its loading screen up, holding the scene bins to its own: the flow's
    // first phase takes it down, or the game would show it over every phase after.
    if (!ZNIsLoadingScreenShown()) {
        ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
    }
    Frames(30);
    EXPECT_EQ(m_Flow->GetState(), kFlowMainMenu);
    EXPECT_FALSE(ZNIsLoadingScreenShown());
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

// With the texts of one language installed the first run asks nothing: the start menu alone.
TEST_F(FlowControlTest, WithOneLanguagesTextsTheFirstRunAsksForNoLanguage)
{
    WriteFile("English.xml", "<?xml version='1.0' ?>\n");
    ZNFE_MenuStack& history = m_Flow->GetMenuHistory();
    Frames(30);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    std::string top;
    ASSERT_EQ(history.Top(&top), S_OK);
    EXPECT_EQ(history.Count(), 1u);
    EXPECT_EQ(top, GetStartMenuName());
}

// The per-game services are made with the engine heap's second heap switched on, and the switch
// is off again once they are: messages sent while they are made hear it on, those after it off.
TEST_F(FlowControlTest, ThePerGameServicesAreMadeWithTheSecondHeapOn)
{
    WriteFile("stubvs.lua", "function Initialise() end\n");
    MessageNoter* heard = Noter({"Input.EnableGroup", "GameLogic.GameLoadComplete"});
    ASSERT_EQ(ZefUseSecondHeap.load(), 0);
    StartGame("stubvs");
    // The game's input groups are enabled as the last of the services are made; the load is
    // complete once they all are.
    std::vector<std::string> seen;
    for (size_t i = 0; i < heard->m_Heard.size(); ++i) {
        const std::string& text = heard->m_Texts[i];
        if (heard->m_Heard[i] == "GameLogic.GameLoadComplete" || text == "InGame" || text == "CrateChuteRelease")
            seen.push_back(heard->m_Heard[i] + (heard->m_SecondHeapOn[i] ? " on" : " off"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Input.EnableGroup on", "Input.EnableGroup on",
                                              "GameLogic.GameLoadComplete off"}));
    EXPECT_EQ(ZefUseSecondHeap.load(), 0);
}

TEST_F(FlowControlTest, TheMenuHistoryStartsAtTheStartMenuAndKeepsTheMenuAGameLeft)
{
    WriteFile("stubvs.lua", "function Initialise() end\n");
    // Two languages' texts: there is a language to choose.
    WriteFile("English.xml", "<?xml version='1.0' ?>\n");
    WriteFile("French.zef", "ZEF");
    EXPECT_EQ(ZNGetMenuHistory(), &m_Flow->GetMenuHistory());
    ZNFE_MenuStack& history = m_Flow->GetMenuHistory();
    Frames(30);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    std::string top;
    ASSERT_EQ(history.Top(&top), S_OK);
    // No language saved yet: the choice of language on top of the start menu.
    EXPECT_EQ(history.Count(), 2u);
    EXPECT_EQ(top, "ZNFEP.SelectLanguage");
    ASSERT_EQ(history.Pop(&top), S_OK);
    ASSERT_EQ(history.Push("ZNFE.Multi"), S_OK);
    ASSERT_EQ(ZNSetDataString("GameLogic.CurrentScript", "stubvs"), S_OK);
    ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
    Frames(15);
    ASSERT_EQ(m_Flow->GetState(), kFlowInGame);
    // The game stands above the mark on an empty entry.
    EXPECT_EQ(history.GetMark(), 2u);
    EXPECT_EQ(history.Count(), 3u);
    ASSERT_EQ(history.Top(&top), S_OK);
    EXPECT_EQ(top, "");
}

// A game started without the front end ("/NOFRONTEND") and with no level given. The program's
// first phase asks the mission service for the quick start before any menu service, the team
// control among them, exists; back at the main menu after that game, the menu asks for the next
// game at once, which ends the menu's services before the quick start runs. Either way the flow's
// team control draws the teams' names: never values left from before.
TEST_F(FlowControlTest, WithoutTheFrontEndEachQuickStartTakesFreshNamesFromTheTeamControl)
{
    WriteFile("stubvs.lua", "function Initialise() end\n");
    ASSERT_EQ(ZNSetDataString("GameLogic.CurrentScript", "stubvs"), S_OK);
    const std::set<std::string> drawn = {"Ace", "Bob", "Cid", "Dot", "Eve", "Fay", "Gus", "Hal", "Ivy", "Jon"};
    AddValue("FE.RandomGribNames", "Ace,Bob,Cid,Dot,Eve,Fay,Gus,Hal,Ivy,Jon");
    for (int n = 1; n <= 6; ++n)
        AddValue(("User.HumanGrib" + std::to_string(n)).c_str(), "Stale");
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK);
    auto* init = static_cast<GameInitData*>(record);
    const auto expectFreshNames = [&](const char* when) {
        EXPECT_EQ(init->m_NumberOfTeams, 2u) << when;
        for (uint32_t slot = 0; slot < 2; ++slot) {
            std::set<std::string> names;
            for (uint32_t grib = 0; grib < 4; ++grib) {
                const XString* name = init->GetTeamGribName(slot, grib);
                ASSERT_NE(name, nullptr);
                names.insert(name->c_str());
                EXPECT_EQ(drawn.count(name->c_str()), 1u) << when << ": " << name->c_str();
                *init->GetTeamGribName(slot, grib) = "Stale";
            }
            EXPECT_EQ(names.size(), 4u) << when;
        }
    };
    // The program's services start the mission service first, then the flow control.
    m_Tasks->RemoveTask(m_Flow->GetTaskId());
    m_Flow = nullptr;
    m_Tasks->ReleaseRemovedTasks(); // its hooks go before the next flow control installs its own
    ZefPtr<MissionService> missions(static_cast<MissionService*>(MissionService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(missions.Get()), kNoTask);
    GetAppData()->NoFrontEnd = true;
    m_Flow = static_cast<FlowControlService*>(FlowControlService::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->AddTask(m_Flow.Get()), kNoTask);
    Frames(15);
    EXPECT_EQ(m_Flow->GetPhaseLog(), std::vector<int32_t>{7});
    EXPECT_EQ(m_Flow->GetState(), kFlowInGame);
    expectFreshNames("first phase");

    ASSERT_TRUE(Broadcast("GameLogic.GotoFrontEnd"));
    Frames(30);
    GetAppData()->NoFrontEnd = false;
    EXPECT_EQ(m_Flow->GetPhaseLog(), (std::vector<int32_t>{7, 5, 7}));
    EXPECT_EQ(m_Flow->GetState(), kFlowInGame);
    expectFreshNames("after the main menu");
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

TEST_F(FlowControlTest, TheCollisionTableIsEmptiedWhenAGameEnds)
{
    WriteFile("stubvs.lua", "function Initialise() end\n");
    StartGame("stubvs");
    const uint32_t generation = CollisionManagerService::GetGeneration();
    (void)CollisionManagerService::CreateCollisionObject(1);
    (void)CollisionManagerService::CreateCollisionObject(2);
    EXPECT_GE(CollisionManagerService::GetObjectCount(), 2u);
    ASSERT_TRUE(Broadcast("GameLogic.GotoFrontEnd"));
    Frames(20);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    EXPECT_EQ(CollisionManagerService::GetObjectCount(), 0u);
    EXPECT_GT(CollisionManagerService::GetGeneration(), generation);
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
        {"ZNMsg.CopyInt", "GameOver.RoundNumber^SAVE.Rumble", true},
        {"ZNMsg.CopyString", "ZND.Level.Current^Shop.Item", true},
        {"ZNMsg.CopyUint", "SAVE.Language^ZND.Next", false},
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

// Notes the bank calls of the flow.
class NotedAudioBanks final : public ZNAudioBanks
{
public:
    void LoadBank(const char* name) override { Calls.push_back(std::string("load ") + name); }
    void UnloadBank(const char* name) override { Calls.push_back(std::string("unload ") + name); }
    bool IsBankLoaded(const char*) override { return false; }
    bool LoadLevelMusic(const char* theme) override
    {
        Calls.push_back(std::string("music ") + theme);
        return true;
    }
    void UnloadLevelBanks() override { Calls.push_back("unload level"); }
    uint8_t LoadSpeechBank(uint32_t slot, const char*) override
    {
        ++SpeechBanks;
        return uint8_t(slot);
    }
    void UnloadSpeechBanks() override { Calls.push_back("unload speech"); }
    void PauseSounds() override { Calls.push_back("pause"); }
    void ResumeSounds() override { Calls.push_back("resume"); }
    std::vector<std::string> Calls;
    int SpeechBanks = 0;
};

TEST_F(FlowControlTest, PhasesLoadAndUnloadTheirSoundBanksUnlessSoundIsOff)
{
    NotedAudioBanks audio;
    ZNSetAudioBanks(&audio);
    ASSERT_EQ(ZNSetDataString("Land.Theme", "CAMELOT"), S_OK);
    for (int slot = 0; slot < kGribSlotCount; ++slot) {
        ZefPtr<GribDataContainer> grib(static_cast<GribDataContainer*>(GribDataContainer::sClass.CreateInstance()));
        const std::string name = (slot < 10 ? "Grib.Data0" : "Grib.Data") + std::to_string(slot);
        ASSERT_EQ(m_Data->AddResource(XString(name.c_str()), grib.Get(), 0, 0), S_OK);
    }
    ZNCacheGameDataHandles(); // as the scene's start-up does
    WriteFile("stubvs.lua", "function Initialise() end\n");
    StartGame("stubvs");
    // The main menu's front end loads its music and item sounds; leaving the menu lets them go.
    EXPECT_EQ(audio.Calls,
              (std::vector<std::string>{"load mufronte", "load sfxfront", "unload mufronte", "unload sfxfront",
                                        "music CAMELOT", "load weapons", "load cheer", "load streamfx"}));
    // Every Grib record's speech bank, with its lip-sync table's number.
    EXPECT_EQ(audio.SpeechBanks, 16);
    EXPECT_EQ(ZNGetGribData(7) != nullptr ? ZNGetGribData(7)->GetLipSynchBank() : 0, 7);
    audio.Calls.clear();
    ASSERT_TRUE(Broadcast("App.Pause"));
    ASSERT_TRUE(Broadcast("App.Resume"));
    // Without an application the task manager never paused, so the sounds are not resumed.
    EXPECT_EQ(audio.Calls, (std::vector<std::string>{"pause"}));
    audio.Calls.clear();
    ASSERT_TRUE(Broadcast("GameLogic.GotoFrontEnd"));
    ASSERT_TRUE(Broadcast("TransitionComplete"));
    EXPECT_EQ(audio.Calls, (std::vector<std::string>{"unload cheer", "unload weapons", "unload streamfx",
                                                     "unload level", "unload speech"}));
    // With sound off ("/NOSOUND") the banks are never asked.
    audio.Calls.clear();
    GetAppData()->SoundOff = true;
    Frames(30);
    ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
    Frames(15);
    EXPECT_TRUE(audio.Calls.empty());
    GetAppData()->SoundOff = false;
    ZNSetAudioBanks(nullptr);
    ZNReleaseGameDataHandles();
}

TEST_F(FlowControlTest, AFadeWaitsForTheWipeBeforeLeavingAndTheNextPhaseForTheLeaving)
{
    // The wipe answers: the game is left then, and the main menu entered after.
    StartGame("stdvs");
    const size_t phases = m_Flow->GetPhaseLog().size();
    m_Flow->RequestState(kFlowMainMenu, true, true, true);
    EXPECT_EQ(m_Heard->Count("TransitionFadeDown"), 1u);
    EXPECT_NE(m_Flow->GetTransitionFlags() & FlowControlService::kWaitFadeDown, 0);
    EXPECT_NE(m_Flow->GetScriptTask(), kNoTask);
    ASSERT_TRUE(Broadcast("TransitionComplete"));
    EXPECT_EQ(m_Flow->GetTransitionFlags() & FlowControlService::kWaitFadeDown, 0);
    EXPECT_EQ(m_Flow->GetScriptTask(), kNoTask);
    Frames(20);
    ASSERT_EQ(m_Flow->GetPhaseLog().size(), phases + 1);
    EXPECT_EQ(m_Flow->GetPhaseLog().back(), kFlowMainMenu);
    ASSERT_TRUE(Broadcast("TransitionComplete")); // none in progress: nothing

    // No answer (no wipe plays without a display): the game is still left before the main menu
    // clears the banks its tasks read, and a late answer changes nothing.
    ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
    Frames(15);
    ASSERT_EQ(m_Flow->GetState(), kFlowInGame);
    ASSERT_NE(m_Flow->GetScriptTask(), kNoTask);
    m_Flow->RequestState(kFlowMainMenu, true, true, true);
    const size_t before = m_Flow->GetPhaseLog().size();
    int left = -1, entered = -1;
    for (int frame = 0; frame < 50 && entered < 0; ++frame) {
        Frame();
        if (left < 0 && m_Flow->GetScriptTask() == kNoTask)
            left = frame;
        if (m_Flow->GetPhaseLog().size() > before)
            entered = frame;
    }
    ASSERT_GE(left, 0) << "the game was not left";
    ASSERT_GE(entered, 0) << "the main menu was not entered";
    EXPECT_LT(left, entered);
    EXPECT_EQ(m_Flow->GetState(), kFlowMainMenu);
    const TaskId menuTask = m_Tasks->GetFirstChildTask(m_Flow->GetTaskId());
    ASSERT_NE(menuTask, kNoTask);
    ASSERT_TRUE(Broadcast("TransitionComplete"));
    Frames(10);
    EXPECT_EQ(m_Flow->GetState(), kFlowMainMenu);
    EXPECT_EQ(m_Tasks->GetFirstChildTask(m_Flow->GetTaskId()), menuTask);
}

// The rumble envelopes.
TEST_F(FlowControlTest, TheChosenWeatherOutlivesTheTweakBankLoadedAsTheGameStarts)
{
    AddValue("Particle.Rain.Prob", 0.0f);
    AddValue("Particle.Snow.Prob", 0.0f);
    ASSERT_EQ(ZNSetDataString("Land.Theme", "CAMELOT"), S_OK);
    ASSERT_EQ(ZNSetDataString("Land.TimeOfDay", "DAY"), S_OK);
    GetAppData()->WeatherName = "RAIN";
    WriteFile("stubvs.lua", "function Initialise() end\n");
    ASSERT_EQ(ZNSetDataString("GameLogic.CurrentScript", "stubvs"), S_OK);
    Frames(30);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    // What the tweak bank holds when it is loaded afresh for the game.
    ASSERT_EQ(ZNSetDataFloat("Particle.Rain.Prob", 0.0f), S_OK);
    ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
    Frames(15);
    ASSERT_EQ(m_Flow->GetState(), kFlowInGame);
    float rain = 0.0f;
    ASSERT_EQ(ZNGetDataFloat("Particle.Rain.Prob", &rain), S_OK);
    EXPECT_EQ(rain, 100.0f);
    GetAppData()->WeatherName = "";
}

TEST_F(FlowControlTest, TheThemeAndTimeOfDayChooseTheSkySectionByName)
{
    EXPECT_EQ(ZNFindSectionByName("kSectionDAY_ARABIANSky"), 105u);
    EXPECT_EQ(ZNFindSectionByName("kSectionNIGHT_WILDWESTSky"), 119u);
    EXPECT_EQ(ZNFindSectionByName("kSectionDUSK_ARABIANSky"), kGameSectionCount);
    EXPECT_STREQ(ZNGetSectionName(117), "kSectionNIGHT_CAMELOTSky");
    EXPECT_EQ(ZNGetSectionName(455), nullptr);
    EXPECT_EQ(m_Flow->GetSkySection(), FlowControlService::kNoSkySection);
    ASSERT_EQ(ZNSetDataString("Land.Theme", "camelot"), S_OK);
    ASSERT_EQ(ZNSetDataString("Land.TimeOfDay", "Night"), S_OK);
    SetUpThemeAndTimeOfDay();
    EXPECT_EQ(m_Flow->GetSkySection(), 117);
    EXPECT_EQ(std::string(m_Flow->GetThemeName().c_str()), "CAMELOT");
    // A theme of no row is remembered, but its sky is not looked for.
    ASSERT_EQ(ZNSetDataString("Land.Theme", "Custom"), S_OK);
    SetUpThemeAndTimeOfDay();
    EXPECT_EQ(std::string(m_Flow->GetThemeName().c_str()), "CUSTOM");
    EXPECT_EQ(m_Flow->GetSkySection(), 117);
}

// A game's start names no level: the level already chosen (here none, so the theme's random
// land) is set up, so the match has its bank and script even when the player never picked one.
TEST_F(FlowControlTest, AnEmptyLevelNameSetsUpTheLevelAlreadyChosen)
{
    AddValue("ZND.Level.Current", "");
    AddValue("ZND.Level.Theme", "wildwest");
    AddValue("ZND.Level.TimeOfDay", "DAY");
    MessageNameHandle setLevel("FE.SetLevel");
    ASSERT_TRUE(ZNBroadcastMessage<TwoTextMessage>(setLevel, "", ""));
    EXPECT_EQ(Text("GameLogic.DataBank"), "RandomWildwest");
    EXPECT_EQ(Text("Land.TimeOfDay"), "DAY");
    EXPECT_EQ(std::string(m_Flow->GetThemeName().c_str()), "WILDWEST");
    // A named level replaces the chosen one first; an unknown one sets nothing up.
    ASSERT_EQ(ZNSetDataString("GameLogic.DataBank", ""), S_OK);
    ErrorText log;
    ASSERT_TRUE(ZNBroadcastMessage<TwoTextMessage>(setLevel, "Multi.Nowhere", ""));
    EXPECT_EQ(Text("ZND.Level.Current"), "Multi.Nowhere");
    EXPECT_EQ(Text("GameLogic.DataBank"), "");
    EXPECT_NE(log.Text().find("ERROR: Could not read level 'Multi.Nowhere'"), std::string::npos) << log.Text();
}

// Without a level, the theme chosen picks the random land's bank. No theme chosen yet (a first
// local game) is the landscape box's default theme, played without an error; only a theme of
// no row is reported, and played as that default.
TEST_F(FlowControlTest, ARandomLandTakesTheChosenThemeAndNoneIsTheDefaultOne)
{
    AddValue("ZND.Level.Current", "");
    AddValue("ZND.Level.Theme", "");
    AddValue("ZND.Level.TimeOfDay", "DAY");
    MessageNameHandle setLevel("FE.SetLevel");
    const struct
    {
        const char* Chosen;
        const char* Bank;
        const char* Theme;
        bool Reported;
    } kCases[] = {
        {"", "RandomCamelot", "CAMELOT", false},
        {"prehistoric", "RandomPrehistoric", "PREHISTORIC", false},
        {"Atlantis", "RandomCamelot", "CAMELOT", true},
    };
    for (const auto& c : kCases) {
        ASSERT_EQ(ZNSetDataString("ZND.Level.Theme", c.Chosen), S_OK);
        ErrorText log;
        ASSERT_TRUE(ZNBroadcastMessage<TwoTextMessage>(setLevel, "", ""));
        EXPECT_EQ(Text("GameLogic.DataBank"), c.Bank) << c.Chosen;
        EXPECT_EQ(std::string(m_Flow->GetThemeName().c_str()), c.Theme) << c.Chosen;
        EXPECT_EQ(log.Text().find("Could not find theme") != std::string::npos, c.Reported) << log.Text();
    }
}

// A menu action may send a text message's name in any form: two texts read as the first; a number
// (read as a text, it would be an address) or a message without a value is refused, logged once per
// name, and the theme stays as it was.
TEST_F(FlowControlTest, ATextMessageInAnotherFormReadsAsItsFirstTextOrIsRefused)
{
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    MessageNameHandle theme("FE.SetTheme");
    ASSERT_TRUE(ZNBroadcastMessage<TwoTextMessage>(theme, "wildwest", "ignored"));
    EXPECT_EQ(std::string(m_Flow->GetThemeName().c_str()), "WILDWEST");
    ASSERT_TRUE(ZNBroadcastMessage<IntMessage>(theme, 0x1234));
    EXPECT_EQ(std::string(m_Flow->GetThemeName().c_str()), "WILDWEST");
    ASSERT_TRUE(ZNBroadcastMessage<TwoTextMessage>(theme, "camelot", ""));
    ASSERT_TRUE(ZNBroadcastMessage<TaskMessage>(theme));
    EXPECT_EQ(std::string(m_Flow->GetThemeName().c_str()), "CAMELOT");
    EXPECT_EQ(errors.Occurrences("Message 'FE.SetTheme' refused"), 1) << errors.Text();
    EXPECT_EQ(errors.Count(), 1);
}

// The flow's other text and number messages refuse a record of another kind the same way: the
// level, the developer's level and script, and the game's scope stay as they were.
TEST_F(FlowControlTest, LevelScriptAndScopeMessagesOfAnotherKindAreRefused)
{
    AddValue("ZND.Level.Current", "Multi.Hills");
    AppData* data = GetAppData();
    data->LevelName = "Before";
    data->ScriptName = "before.lua";
    data->LevelGiven = false;
    ASSERT_EQ(ZNSetDataInt("Game.Scope", 1), S_OK);
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    const char* const textNames[] = {"FE.SetLevel", "DevFE.Level",      "DevFE.Script",   "DevFE.Theme",
                                     "DevFE",       "ZNMsg.ClearBanks", "FE.SetTimeOfDay"};
    for (const char* name : textNames) {
        MessageNameHandle handle(name);
        ASSERT_TRUE(ZNBroadcastMessage<IntMessage>(handle, 0x1000)) << name;
        ASSERT_TRUE(ZNBroadcastMessage<FloatMessage>(handle, 1.0f)) << name;
        ASSERT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        EXPECT_EQ(errors.Occurrences("Message '" + std::string(name) + "' refused"), 1) << errors.Text();
    }
    MessageNameHandle scope("GameLogic.SetGameScope");
    ASSERT_TRUE(ZNBroadcastMessage<PointerMessage>(scope, reinterpret_cast<uintptr_t>("2")));
    ASSERT_TRUE(ZNBroadcastMessage<TaskMessage>(scope));
    EXPECT_EQ(errors.Occurrences("Message 'GameLogic.SetGameScope' refused"), 1) << errors.Text();
    EXPECT_EQ(errors.Count(), int(std::size(textNames)) + 1);

    EXPECT_EQ(Text("ZND.Level.Current"), "Multi.Hills");
    EXPECT_EQ(Text("GameLogic.DataBank"), "");
    EXPECT_EQ(std::string(data->LevelName.c_str()), "Before");
    EXPECT_EQ(std::string(data->ScriptName.c_str()), "before.lua");
    EXPECT_FALSE(data->LevelGiven);
    int32_t value = -1;
    EXPECT_EQ(ZNGetDataInt("Game.Scope", &value), S_OK);
    EXPECT_EQ(value, 1);
}

TEST_F(FlowControlTest, AGameNeedsTheSectionsOfItsLandMaterialsReadOnce)
{
    const ZefTextResourceRow rows[] = {{"Land.Marble", 77, 62, "ZN Font.zef", 0x204, 0.1f, -0.1f}};
    ASSERT_EQ(Resources()->RegisterTextResources(rows, 1), S_OK);
    WriteFile("ThemeTest/ThemeTest.txt", "Land.Marble\tLand.Unknown\tLand.Unknown\tLand.Unknown\tLand.Unknown\t\n");
    AddValue("Land.Materials", "ThemeTest\\ThemeTest.txt");
    m_Flow->RequestState(kFlowInGame, true, false, false);
    std::vector<uint8_t> needed;
    m_Flow->GetNeededSections(needed);
    ASSERT_EQ(needed.size(), 455u);
    EXPECT_EQ(needed[77], 1);
    EXPECT_EQ(needed[5], 1);
    EXPECT_EQ(m_Flow->GetMaterialTable()[0][5], "Land.Marble");
    // A file that is not there says so once, and the last table stays.
    ASSERT_EQ(ZNSetDataString("Land.Materials", "ThemeGone/ThemeGone.txt"), S_OK);
    ErrorText log;
    for (int i = 0; i < 3; ++i)
        m_Flow->GetNeededSections(needed);
    EXPECT_EQ(needed[77], 1);
    const std::string text = log.Text();
    EXPECT_EQ(text.find("FAILED TO LOAD MATERIAL FILE: ThemeGone/ThemeGone.txt"),
              text.rfind("FAILED TO LOAD MATERIAL FILE: ThemeGone/ThemeGone.txt"));
    EXPECT_NE(text.find("FAILED TO LOAD MATERIAL FILE"), std::string::npos) << text;
}

// Leaving the main menu lets go of the loaded files nothing holds any more; "/CACHEDATA" keeps
// them for the next phase. The images the file cache holds once the game has started, of one the
// menu left unheld.
class FlowCacheDataTest : public FlowControlTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FlowCacheDataTest, LeavingTheMenuLetsGoOfUnheldFilesUnlessCacheDataKeepsThem)
{
    const bool cache = GetParam();
    GetAppData()->CacheData = cache;
    ASSERT_NE(Resources(), nullptr); // the graphical resources whose files the phase change lets go
    WriteFile("stubvs.lua", "function Initialise() end\n");
    Frames(30);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    XResourceManager* files = ZefGetResourceManager();
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->Purge(true), S_OK);
    ZefPtr<XImage> picture(static_cast<XImage*>(XImage::sClass.CreateInstance()));
    ASSERT_EQ(files->AddImage("MenuPicture.tga", picture.Get()), S_OK);
    picture.Reset(); // only the cache holds it now
    ASSERT_EQ(ZNSetDataString("GameLogic.CurrentScript", "stubvs"), S_OK);
    ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
    Frames(15);
    ASSERT_EQ(m_Flow->GetState(), kFlowInGame);
    EXPECT_EQ(files->GetImageCount(), cache ? 1u : 0u);
    (void)files->Purge(true);
}

INSTANTIATE_TEST_SUITE_P(Switch, FlowCacheDataTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "CacheData" : "Default";
});

TEST_F(FlowControlTest, EnteringAPhasePutsTheCamerasBack)
{
    AppData* data = GetAppData();
    ZefPtr<XCamera> world(static_cast<XCamera*>(XCamera::sClass.CreateInstance()));
    ZefPtr<XCamera> backdrop(static_cast<XCamera*>(XCamera::sClass.CreateInstance()));
    data->WorldCamera = static_cast<ZefObjectBase*>(world.Get());
    data->BackdropCamera = static_cast<ZefObjectBase*>(backdrop.Get());
    ASSERT_EQ(world->SetPosition(XVector3{5.0f, 6.0f, 7.0f}), S_OK);
    Frames(30);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    EXPECT_EQ(world->GetPosition().z, 0.0f);
    EXPECT_EQ(world->GetTarget().z, 1.0f);
    EXPECT_EQ(backdrop->GetPosition().y, 100.0f);
    EXPECT_EQ(backdrop->GetTarget().y, 150.0f);
    EXPECT_EQ(backdrop->GetUp().y, 1.0f);
    data->WorldCamera = nullptr;
    data->BackdropCamera = nullptr;
}

TEST_F(FlowControlTest, PressFireBlinksUnlessAPopUpShowsAndGoesWithTheNextRequest)
{
    LoadLoadingSection();
    AddValue("FE.ModalValue", int32_t(0));
    Frames(30);
    m_Flow->ShowPressFireText();
    ASSERT_TRUE(m_Flow->IsPressFireTextShown());
    std::vector<bool> visible;
    for (uint32_t after : {700u, 750u, 1400u, 1500u, 2249u, 2250u}) {
        m_Flow->UpdatePressFireText(m_Now + after);
        visible.push_back(m_Flow->IsPressFireTextVisible());
    }
    EXPECT_EQ(visible, (std::vector<bool>{true, false, false, true, true, false}));
    ASSERT_EQ(ZNSetDataInt("FE.ModalValue", 1), S_OK);
    m_Flow->UpdatePressFireText(m_Now + 2300);
    m_Flow->UpdatePressFireText(m_Now + 4000);
    EXPECT_FALSE(m_Flow->IsPressFireTextVisible()); // a pop-up has the screen
    m_Flow->RequestState(kFlowStoryMovie, true, false, false);
    EXPECT_FALSE(m_Flow->IsPressFireTextShown());
}

TEST_F(FlowControlTest, TheWaitingTextShowsOnlyItselfUntilItsCountdownEnds)
{
    LoadLoadingSection();
    Frames(30);
    ASSERT_EQ(Resources()->SetActiveSceneBins(0, 60), S_OK);
    m_Flow->ShowWaitingText();
    ASSERT_TRUE(m_Flow->IsWaitingTextShown());
    EXPECT_EQ(Resources()->GetFirstActiveSceneBin(), 62);
    EXPECT_EQ(Resources()->GetLastActiveSceneBin(), 62);
    m_Flow->SetWaitingCountdown(2);
    Frames(10); // two updates count down
    EXPECT_TRUE(m_Flow->IsWaitingTextShown());
    Frames(5);
    EXPECT_FALSE(m_Flow->IsWaitingTextShown());
    EXPECT_EQ(Resources()->GetFirstActiveSceneBin(), 0);
    EXPECT_EQ(Resources()->GetLastActiveSceneBin(), 60);
}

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

TEST_F(RumbleTest, TheWeaponsLoopingRumbleDrivesTheController)
{
    Frames(30); // main menu: not silenced
    // As the jet lights: the light motor, no ramp; then its stop at once.
    GetWeaponWorld().StartLoopingRumble(100, 0, XVector3{0.0f, 0.0f, 0.0f}, 0xFFFFFFFFu, 1);
    EXPECT_EQ(m_Rumble->GetActiveFlags() & 2, 2);
    EXPECT_EQ(m_Rumble->GetChannel(1).Light, 100.0f);
    EXPECT_EQ(m_Rumble->GetChannel(1).RampUp, 0u);
    GetWeaponWorld().StopLoopingRumble(0xFFFFFFFFu);
    EXPECT_EQ(m_Rumble->GetActiveFlags() & 2, 0);
    // As an earthquake: the heavy motor ramps up and fades out over the time given.
    GetWeaponWorld().StartLoopingRumble(0, 200, XVector3{0.0f, 0.0f, 0.0f}, 1000, 0);
    EXPECT_EQ(m_Rumble->GetChannel(1).RampUp, 1000u);
    GetWeaponWorld().StopLoopingRumble(500);
    Frames(30);
    EXPECT_EQ(m_Rumble->GetActiveFlags() & 2, 0);
}

TEST_F(RumbleTest, AHardLandingsOneShotReachesTheHeavyMotor)
{
    Frames(30);
    ZNStartRumble(0, 100, XVector3{1.0f, 2.0f, 3.0f}, 500);
    EXPECT_EQ(m_Rumble->GetActiveFlags() & 1, 1);
    EXPECT_EQ(m_Rumble->GetChannel(0).Light, 0.0f);
    EXPECT_EQ(m_Rumble->GetChannel(0).Heavy, 100.0f);
    EXPECT_EQ(m_Rumble->GetChannel(0).Duration, 500u);
}

} // namespace

TEST_F(FlowControlTest, TheDevelopersStartUpsGoUnderOneParentAndAnUnknownNameIsLogged)
{
    struct StartUp
    {
        const char* Name;
        ZefClass* Made; // null: nothing is made
    };
    const StartUp cases[] = {{"VELK", &VelkStartupService::sClass},
                             {"DROMM", &DrommStartupService::sClass},
                             {"PIROT", &PirotStartupService::sClass},
                             {"FLAXE", &FlaxeStartupService::sClass},
                             {"QUIB", &QuibStartupService::sClass},
                             {"NARL", &NarlStartupService::sClass},
                             {"dromm", nullptr},
                             {"BOGUS", nullptr}};
    Frames(30);
    TestStartupParentLogicEntity* parent = nullptr;
    for (const StartUp& startUp : cases) {
        GetAppData()->StartupName = startUp.Name;
        const int before = startUp.Made != nullptr ? startUp.Made->GetLiveCount() : 0;
        ErrorText log;
        ASSERT_TRUE(Broadcast("FCS.StartService"));
        Frames(2);
        if (startUp.Made == nullptr) {
            EXPECT_NE(log.Text().find(std::string("Unrecognised startup service ") + startUp.Name), std::string::npos)
                << log.Text();
            continue;
        }
        EXPECT_EQ(startUp.Made->GetLiveCount(), before + 1) << startUp.Name;
        // The first start-up makes the parent; every later one goes under the same parent.
        ASSERT_NE(TestStartupParentLogicEntity::GetInstance(), nullptr) << startUp.Name;
        if (parent != nullptr)
            EXPECT_EQ(TestStartupParentLogicEntity::GetInstance(), parent) << startUp.Name;
        parent = TestStartupParentLogicEntity::GetInstance();
    }
    EXPECT_EQ(TestStartupParentLogicEntity::sClass.GetLiveCount(), 1);
}
