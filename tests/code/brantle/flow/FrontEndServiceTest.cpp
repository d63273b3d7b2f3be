// The front end's service: menus asked for and gone back from, the user error queue, the game
// set-ups per game type and the start of a game, the statistics pages, the language, and the
// look of the front end (highlight pulse, music fade-in, the divide's clips, the name tables).
#include "tests/code/brantle/flow/FrontEndTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_MenuStack.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndPresentation.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

// A menu entity as the menu code makes it: notes what the service told it, in which order, and
// the messages it hears as the service's child.
class FrontEndServiceTestMenu : public Service, public FrontEndMenuEntity
{
    ZEF_DECLARE_CLASS(FrontEndServiceTestMenu, Service, "{5d0b8f0e-2f7c-4a4e-9d8e-3b6f1c2a7e10}")
public:
    void SetPopUpLayer(uint32_t layer) override { Steps += "layer" + std::to_string(layer) + " "; }
    void SetSceneBin(uint32_t bin) override { Steps += "bin" + std::to_string(bin) + " "; }
    ZefResult InitFromDescription(ZNFE_MenuDescription* description) override
    {
        Steps += description != nullptr ? "description " : "none ";
        return sRefuse ? E_FAIL : S_OK;
    }
    void SetMenuName(const char* name) override { Steps += std::string("name:") + name + " "; }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (message->GetId() == kMsgInitialise)
            Steps += "added ";
        else if (MessageNameHandle kill("FE.KillMenu"); ZefIsMessage(message->GetId(), kill))
            Steps += "killed ";
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }

    std::string Steps;
    static inline std::vector<ZefPtr<FrontEndServiceTestMenu>> sMade;
    static inline bool sRefuse = false;
};

ZEF_IMPLEMENT_CLASS(FrontEndServiceTestMenu, Service)

namespace {

class FrontEndServiceTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        ZNSetMenuHistory(&m_History);
        FrontEndService::SetMenuFactory(nullptr);
        for (const char* menu : {"ZNFE.Story", "ZNFE.Main", "ZNFE.Options"})
            (void)AddRecord<ZNFE_MenuDescription>(menu);
    }
    void TearDown() override
    {
        FrontEndTest::TearDown();
        ZNSetMenuHistory(nullptr);
    }
    FrontEndService* Start() { return StartService<FrontEndService>(); }
    void Send(const char* name, const char* text) { SetUpBroadcastText(name, text); }
    void SendTwo(const char* name, const char* first, const char* second)
    {
        MessageNameHandle handle(name);
        ZNBroadcastMessage<TwoTextMessage>(handle, first, second);
    }

    ZNFE_MenuStack m_History;
};

TEST_F(FrontEndServiceTest, AMenuNameWithADigitSetsTheIncomingAnimationAndIsPushedOnce)
{
    FrontEndService* frontEnd = Start();
    Send("FE.ChangeMenu", "2ZNFE.Story");
    EXPECT_EQ(FrontEndService::GetIncomingAnimSelector(), 2);
    EXPECT_EQ(Text("FE.CurrentMenu"), "ZNFE.Story");
    EXPECT_EQ(frontEnd->GetMenusCreated(), 1u);
    Send("FE.ChangeMenu", "ZNFE.Story");
    EXPECT_EQ(FrontEndService::GetIncomingAnimSelector(), 0);
    EXPECT_EQ(frontEnd->GetMenusCreated(), 1u); // already current: no second menu
    EXPECT_EQ(m_History.Count(), 1u);

    Send("FE.ChangeMenu", "ZNFE.Options");
    Send("FE.ChangeMenu", "15ZNFE.Main");
    EXPECT_EQ(FrontEndService::GetIncomingAnimSelector(), 1);
    EXPECT_EQ(m_History.Count(), 3u);
    // Back to a menu in the history drops what stands above it.
    Send("FE.ChangeMenu", "ZNFE.Options");
    EXPECT_EQ(m_History.Count(), 2u);
    Send("FE.PreviousMenu", "");
    EXPECT_EQ(Text("FE.CurrentMenu"), "ZNFE.Story");
    EXPECT_EQ(m_History.Count(), 1u);
    // One menu left: going back sends nothing (and drops it from the history).
    const size_t changes = m_Noter->Count("FE.ChangeMenu");
    Send("FE.PreviousMenu", "");
    EXPECT_EQ(m_Noter->Count("FE.ChangeMenu"), changes);
    EXPECT_EQ(m_History.Count(), 0u);

    // A name without a menu description empties the current menu, and says so; a too long name
    // is refused.
    ErrorReportCapture errors;
    Send("FE.ChangeMenu", "ZNFE.NoSuchMenu");
    EXPECT_EQ(Text("FE.CurrentMenu"), "");
    EXPECT_EQ(errors.Occurrences("FrontEndService: no bank holds the menu ZNFE.NoSuchMenu"), 1) << errors.Text();
    Send("FE.ChangeMenu", std::string(200, 'M').c_str());
    EXPECT_EQ(m_History.Count(), 1u);
}

TEST_F(FrontEndServiceTest, AResetBuildsTheMenuAgainOnTheSecondUpdateWithItsIncomingTransitionsOff)
{
    FrontEndService* frontEnd = Start();
    Send("FE.ChangeMenu", "ZNFE.Main");
    EXPECT_EQ(frontEnd->GetMenusCreated(), 1u);
    EXPECT_EQ(FrontEndService::GetIncomingAnimSelector(), 0);
    Send("FE.ResetMenu", "");
    EXPECT_EQ(FrontEndService::GetIncomingAnimSelector(), -1);
    (void)frontEnd->Update(0);
    EXPECT_EQ(frontEnd->GetMenusCreated(), 1u);
    (void)frontEnd->Update(0);
    EXPECT_EQ(frontEnd->GetMenusCreated(), 2u);
    EXPECT_EQ(Text("FE.CurrentMenu"), "ZNFE.Main");
    EXPECT_EQ(m_History.Count(), 1u);
    // The menu built again shows without its incoming transitions until the next change.
    EXPECT_EQ(FrontEndService::GetIncomingAnimSelector(), -1);
    Send("FE.ChangeMenu", "ZNFE.Options");
    EXPECT_EQ(FrontEndService::GetIncomingAnimSelector(), 0);
}

TEST_F(FrontEndServiceTest, TheFactorysMenuIsToldItsPlaceAndDescriptionBeforeItJoinsUnderTheService)
{
    FrontEndServiceTestMenu::sMade.clear();
    FrontEndServiceTestMenu::sRefuse = false;
    FrontEndService::SetMenuFactory([] {
        ZefPtr<FrontEndServiceTestMenu> menu(
            static_cast<FrontEndServiceTestMenu*>(FrontEndServiceTestMenu::sClass.CreateInstance()));
        FrontEndServiceTestMenu::sMade.push_back(menu);
        return ZefPtr<BaseTask>(menu.Get());
    });
    Start();
    Send("FE.ChangeMenu", "ZNFE.Main");
    ASSERT_EQ(FrontEndServiceTestMenu::sMade.size(), 1u);
    EXPECT_EQ(FrontEndServiceTestMenu::sMade[0]->Steps, "layer0 bin3 description name:ZNFE.Main added ");
    // A child of the service: a reset reaches it.
    Send("FE.ResetMenu", "");
    EXPECT_EQ(FrontEndServiceTestMenu::sMade[0]->Steps.substr(FrontEndServiceTestMenu::sMade[0]->Steps.size() - 7),
              "killed ");

    // A menu that cannot be built is never added; a factory that makes no menu entity adds nothing.
    FrontEndServiceTestMenu::sRefuse = true;
    Send("FE.ChangeMenu", "ZNFE.Options");
    ASSERT_EQ(FrontEndServiceTestMenu::sMade.size(), 2u);
    EXPECT_EQ(FrontEndServiceTestMenu::sMade[1]->Steps, "layer0 bin3 description ");
    FrontEndService::SetMenuFactory([] { return ZefPtr<BaseTask>(); });
    Send("FE.ChangeMenu", "ZNFE.Story");
    EXPECT_EQ(Text("FE.CurrentMenu"), "ZNFE.Story");
    FrontEndService::SetMenuFactory(nullptr);
    FrontEndServiceTestMenu::sMade.clear();
}

TEST_F(FrontEndServiceTest, WhileAPopUpIsUpANewMenuKeepsTheOneUnderneathCurrent)
{
    FrontEndService* frontEnd = Start();
    Send("FE.ChangeMenu", "ZNFE.Main");
    FrontEndService::SetCurrentPopUpLayer(1);
    Send("FE.ChangeMenu", "ZNFE.Options");
    FrontEndService::SetCurrentPopUpLayer(0);
    EXPECT_EQ(frontEnd->GetMenusCreated(), 2u);
    EXPECT_EQ(Text("FE.CurrentMenu"), "ZNFE.Main");
}

TEST_F(FrontEndServiceTest, AUserErrorQueueOfTwoKeepsTheFirstTwoUntilOneIsHidden)
{
    StringQueue* queue = AddRecord<StringQueue>("FE.UserErrors");
    queue->m_Size = 2;
    Start();
    for (const char* error : {"First", "Second", "Third"})
        Send("FE.QueueError", error);
    EXPECT_EQ(queue->m_Count, 2u);
    Send("FE.ShowQueuedErrors", "");
    EXPECT_EQ(m_Noter->Texts("FE.ShowError"), std::vector<std::string>{"First"});
    EXPECT_EQ(Text("FE.ErrorMessage"), "First"); // no text resource of that name: the name itself
    Send("FE.HideError", "");
    EXPECT_EQ(queue->m_Count, 1u);
    Send("FE.QueueError", "Fourth");
    EXPECT_EQ(queue->m_Count, 2u);
    EXPECT_EQ(std::string(queue->m_Queue[0].c_str()), "Fourth");

    // A queue whose fields disagree with its entries takes nothing and shows nothing.
    queue->m_Size = 50;
    queue->m_Count = 0;
    Send("FE.QueueError", "Lost");
    EXPECT_EQ(queue->m_Count, 0u);
}

TEST_F(FrontEndServiceTest, TheFortSetUpPicksTheMatchesTimeOfDayAndAsksForTwoTables)
{
    Start();
    ASSERT_EQ(ZNSetDataString("ZND.Level.LastPlayed.Fort", "Fort.Castle"), S_OK);
    ASSERT_EQ(ZNSetDataString("ZND.Level.LastTheme.Fort", "CAMELOT"), S_OK);
    ASSERT_EQ(ZNSetDataString("GameOver.SubGameType", "Statue"), S_OK);
    ASSERT_EQ(ZNSetDataInt("ZNNET.GribpotEnabled", 7), S_OK);
    Send("ZNMsg.SetUpGame", "Fort");
    EXPECT_EQ(Text("ZND.Level.TimeOfDay"), "RANDOM");
    EXPECT_EQ(Text("GameOver.SubGameType"), "Fort");
    EXPECT_EQ(Text("ZND.Level.Current"), "Fort.Castle");
    EXPECT_EQ(Text("ZND.Level.Theme"), "CAMELOT");
    EXPECT_EQ(Int("ZNNET.GribpotEnabled"), 7);
    EXPECT_EQ(m_Noter->Texts("FE.PopulateTable"), (std::vector<std::string>{"ZNCreateAGame", "ZNLandscapesFort"}));
    EXPECT_EQ(Text("ZND.MultiGameName"), "FETXTH.Fort"); // the name stands in for a missing text

    EXPECT_TRUE(GameTypeAllows("Allies"));
    EXPECT_FALSE(GameTypeAllows("Landscape"));
    EXPECT_TRUE(GameTypeAllows("Fort"));
    EXPECT_FALSE(GameTypeAllows(""));
    EXPECT_FALSE(GameTypeAllows(nullptr));

    // An unknown set-up changes nothing.
    Send("ZNMsg.SetUpGameNoClear", "Fortress");
    EXPECT_EQ(Text("GameOver.SubGameType"), "Fort");
}

TEST_F(FrontEndServiceTest, TheDestructionSetUpPlaysItsLastLevelWithItsSchemeAndCountersAndClearGameUndoesIt)
{
    AddValue("ZND.Level.LastPlayed.Dest", "Dest.Strongholds");
    AddValue("ZND.Level.LastTheme.Dest", "CAMELOT");
    Start();
    m_Init->m_NumberOfTeams = 2;
    ASSERT_EQ(ZNSetDataString("GameOver.SubGameType", "Fort"), S_OK);
    Send("ZNMsg.SetUpGame", "Destruction");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 0u); // the teams are chosen afresh
    EXPECT_EQ(Text("ZND.Level.Current"), "Dest.Strongholds");
    EXPECT_EQ(Text("ZND.Level.Theme"), "CAMELOT");
    EXPECT_EQ(Text("ZND.Level.TimeOfDay"), "RANDOM");
    EXPECT_EQ(Text("GameOver.SubGameType"), "Destruction");
    EXPECT_EQ(Int("ZNNET.IsDestruction"), 1);
    EXPECT_EQ(Text("ZND.MultiGameName"), "FETXTH.Destruction");
    EXPECT_EQ(m_Noter->Texts("FE.PopulateTable"),
              (std::vector<std::string>{"ZNCreateAGame", "ZNLandscapesDestruction"}));
    // The standard scheme of the clearing first, then the game's own.
    EXPECT_EQ(m_Noter->Texts("FE.LoadScheme"),
              (std::vector<std::string>{"FE.Scheme.Standard", "FETXT.Scheme.MultiDestruction"}));
    EXPECT_FALSE(GameTypeAllows("CPU"));
    EXPECT_FALSE(GameTypeAllows("Landscape"));
    EXPECT_TRUE(GameTypeAllows("Destruction"));

    Send("ZNMsg.SetUpGame", "ClearGame");
    EXPECT_EQ(Int("ZNNET.IsDestruction"), 0);
    EXPECT_EQ(Text("GameOver.SubGameType"), "");
}

TEST_F(FrontEndServiceTest, AMultiplayerSeedIsDrawnOnceAndKept)
{
    Start();
    Send("ZNMsg.SetUpGame", "Multiplayer");
    const int32_t seed = Int("ZND.LastSeed");
    EXPECT_NE(seed, 0);
    EXPECT_EQ(Int("ZND.Level.Seed"), seed);
    EXPECT_EQ(Int("ZNNET.GribpotEnabled"), 1);
    Send("ZNMsg.SetUpGame", "Multiplayer");
    EXPECT_EQ(Int("ZND.Level.Seed"), seed);
}

// "/LANDSEED" gives every landscape of the run its seed, the kept one and the fresh one alike,
// and leaves the kept seed of later runs alone.
TEST_F(FrontEndServiceTest, TheLandSeedSwitchSeedsTheLandscape)
{
    Start();
    GetAppData()->LandSeed = 4242;
    Send("ZNMsg.SetUpGame", "Multiplayer");
    EXPECT_EQ(Int("ZND.Level.Seed"), 4242);
    EXPECT_NE(Int("ZND.LastSeed"), 4242);
    Send("ZNMsg.SetUpGame", "Destruction");
    EXPECT_EQ(Int("ZND.Level.Seed"), 4242);
    GetAppData()->LandSeed = 0;
    Send("ZNMsg.SetUpGame", "Destruction");
    EXPECT_NE(Int("ZND.Level.Seed"), 4242);
}

// The set-up page names the landscape its box shows: the level's own name, or its data name marked
// as the landscape list marks it when it has none, and a random landscape before any was played.
TEST_F(FrontEndServiceTest, TheSetUpNamesTheLandscapeItShows)
{
    Start();
    AddValue("ZND.Level.PrettyName", "");
    AddValue("FETXT.Level.Hills", "Rolling Hills");
    AddValue("FETXT.Level.Random", "A random landscape");
    AddRecord<ZNFE_LevelDetails>("Multi.Hills")->m_Frontend_Name = XString("FETXT.Level.Hills");
    (void)AddRecord<ZNFE_LevelDetails>("Multi.Untitled");
    AddRecord<ZNFE_LevelDetails>("Multi.Unworded")->m_Frontend_Name = XString("FETXT.Level.Nowhere");
    AddValue("Multi.NotALevel", "");
    struct ShownNameCase
    {
        const char* LastPlayed;
        const char* Shown;
    };
    const ShownNameCase cases[] = {
        {"Multi.Hills", "Rolling Hills"},       {"", "A random landscape"},
        {"Multi.Untitled", ">Multi.Untitled<"}, {"Multi.Unworded", ">FETXT.Level.Nowhere<"},
        {"Multi.Gone", ">Multi.Gone<"},         {"Multi.NotALevel", ">Multi.NotALevel<"},
    };
    for (const ShownNameCase& c : cases) {
        ASSERT_EQ(ZNSetDataString("ZND.Level.LastPlayed", c.LastPlayed), S_OK);
        Send("ZNMsg.SetUpGame", "Multiplayer");
        EXPECT_EQ(Text("ZND.Level.Current"), c.LastPlayed);
        EXPECT_EQ(Text("ZND.Level.PrettyName"), c.Shown) << c.LastPlayed;
    }
}

TEST_F(FrontEndServiceTest, ANetworkHostKeepsItsTeamsAndAClientEmptiesThem)
{
    Start();
    m_Init->m_NumberOfTeams = 3;
    ASSERT_EQ(ZNSetDataString("ZND.Level.Current", "Multi.Hills"), S_OK);
    ASSERT_EQ(ZNSetDataString("ZND.Level.Theme", "CAMELOT"), S_OK);
    Send("ZNMsg.SetUpGame", "NetworkHost");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 3u);
    EXPECT_EQ(Text("ZND.Level.Theme"), "CAMELOT");
    const std::string time = Text("ZND.Level.TimeOfDay");
    EXPECT_TRUE(time == "DAY" || time == "EVENING" || time == "NIGHT") << time;
    EXPECT_EQ(Int("ZNNET.GribpotEnabled"), 1);
    Send("ZNMsg.SetUpGame", "NetworkClient");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 0u);
    EXPECT_EQ(m_Init->m_T2_FirstGrib, -1);
    EXPECT_EQ(Text("ZND.Level.Current"), "Multi.Hills");
}

TEST_F(FrontEndServiceTest, ANetworkSetUpPlaysTheLastNetworkLevelOrKeepsTheLobbysOwn)
{
    Start();
    struct NetworkLevelCase
    {
        const char* LastPlayed;
        const char* Level;
    };
    // Before any network game there is no last level: the level the lobby starts with stays, so
    // the host publishes a landscape and no machine plays a land without a theme.
    const NetworkLevelCase cases[] = {{"", "Multi.RiverBoatHarbour"}, {"Multi.Hills", "Multi.Hills"}};
    for (const NetworkLevelCase& c : cases) {
        ASSERT_EQ(ZNSetDataString("ZND.Level.Current", "Multi.RiverBoatHarbour"), S_OK);
        ASSERT_EQ(ZNSetDataString("ZND.Level.LastPlayed", c.LastPlayed), S_OK);
        Send("ZNMsg.SetUpGameNoClear", "Network");
        EXPECT_EQ(Text("ZND.Level.Current"), c.Level) << c.LastPlayed;
        const std::string time = Text("ZND.Level.TimeOfDay");
        EXPECT_TRUE(time == "DAY" || time == "EVENING" || time == "NIGHT") << time;
    }
}

TEST_F(FrontEndServiceTest, GameTypeAllowsFollowsTheSubType)
{
    struct FrontEndAllowsCase
    {
        const char* Sub;
        const char* Feature;
        bool Allowed;
    };
    const FrontEndAllowsCase cases[] = {
        {"Survivor", "Allies", false}, {"Fort", "Allies", true},      {"Destruction", "CPU", false},
        {"Survivor", "CPU", true},     {"Statue", "Handicap", false}, {"", "Landscape", true},
        {"Statue", "Statue", true},    {"Statue", "Survivor", false}, {"", "Banana", false},
    };
    for (const FrontEndAllowsCase& c : cases) {
        ASSERT_EQ(ZNSetDataString("GameOver.SubGameType", c.Sub), S_OK);
        EXPECT_EQ(GameTypeAllows(c.Feature), c.Allowed) << c.Sub << " " << c.Feature;
    }
}

TEST_F(FrontEndServiceTest, NextRoundKeepsTheRoundNumberAndAFreshStartResetsIt)
{
    Start();
    Send("ZNMsg.StartGame", "Multiplayer");
    EXPECT_EQ(Text("GameOver.GameType"), "Multiplayer");
    EXPECT_EQ(m_Noter->Texts("FE.ChangeMenu").back(), "ZNFE.PreStart");
    ASSERT_EQ(ZNSetDataInt("GameOver.RoundNumber", 3), S_OK);
    Send("ZNMsg.StartGame", "NextRound");
    Send("ZNMsg.StartGame", "NOW");
    EXPECT_EQ(Int("GameOver.RoundNumber"), 3);
    EXPECT_EQ(m_Noter->Count("GameLogic.StartGame"), 1u);
    EXPECT_EQ(m_Noter->Texts("ZNMsg.SetupData"), std::vector<std::string>{"ClearStats"});
    Send("ZNMsg.StartGame", "NOW");
    EXPECT_EQ(Int("GameOver.RoundNumber"), 0);

    // Without a game type nothing starts; a quick start needs the mission service.
    ASSERT_EQ(ZNSetDataString("GameOver.GameType", ""), S_OK);
    Send("ZNMsg.StartGame", "NOW");
    ASSERT_EQ(ZNSetDataString("GameOver.GameType", "QuickStart"), S_OK);
    Send("ZNMsg.StartGame", "NOW");
    EXPECT_EQ(m_Noter->Count("GameLogic.StartGame"), 2u);
    EXPECT_EQ(m_Noter->Count("Input.Stop"), 2u);
}

TEST_F(FrontEndServiceTest, TheStatisticsPagesOfAQuickGameRunFromOneToTheTeamCount)
{
    FrontEndService* frontEnd = Start();
    ASSERT_EQ(ZNSetDataString("GameOver.GameType", "Quick"), S_OK);
    ASSERT_EQ(ZNSetDataInt("ZNFE.NumTeamsInMatch", 4), S_OK);
    Send("ZNMsg.Match.TeamStats.Init", "");
    EXPECT_EQ(frontEnd->GetStatsPage(), 1);
    EXPECT_EQ(Int("ZNFE.EnableTeamPagePrev"), 0);
    EXPECT_EQ(m_Noter->Texts("ZNMsg.AddItem").back(), "ZNFE.MatchStatsDetail.Team1^ZNFE.WinMatch");
    // The page item and its parent travel as two texts, as the menus read them.
    EXPECT_EQ(m_Noter->m_TwoTexts, std::vector<std::string>{"ZNMsg.AddItem"});
    for (int i = 0; i < 5; ++i)
        Send("ZNMsg.Match.TeamStats.Next", "");
    EXPECT_EQ(frontEnd->GetStatsPage(), 4);
    EXPECT_EQ(Int("ZNFE.EnableTeamPageNext"), 0);
    EXPECT_EQ(Int("ZNFE.EnableTeamPagePrev"), 1);
    // A hostile team count stays within the five pages.
    ASSERT_EQ(ZNSetDataInt("ZNFE.NumTeamsInMatch", 1000), S_OK);
    Send("ZNMsg.Match.TeamStats.Next", "");
    EXPECT_EQ(frontEnd->GetStatsPage(), 4);
}

TEST_F(FrontEndServiceTest, LanguagesSwitchesStoreLandAndCopies)
{
    Start();
    Send("FE.SetLanguage", "German");
    Send("FE.SetLanguage", "NOW");
    uint32_t language = 0;
    EXPECT_EQ(ZNGetDataBool("SAVE.Language", &language), S_OK);
    EXPECT_EQ(language, 4u);
    Send("FE.SetLanguage", "Klingon");
    Send("FE.SetLanguage", "NOW");
    EXPECT_EQ(ZNGetDataBool("SAVE.Language", &language), S_OK);
    EXPECT_EQ(language, 4u);

    Send("FE.SetSwitch", "FE.Land.Ind");
    EXPECT_EQ(Int("FE.Land.Ind"), 1);
    ASSERT_EQ(ZNSetDataString("FE.LevelToUse", "Multi.Hills"), S_OK);
    Send("FE.StoreLand", "Backup");
    Send("FE.ClearSwitch", "FE.Land.Ind");
    Send("FE.ClearSwitch", "FE.LevelToUse");
    EXPECT_EQ(Text("FE.LevelToUse"), "");
    Send("FE.StoreLand", "Restore");
    EXPECT_EQ(Text("FE.LevelToUse"), "Multi.Hills");
    EXPECT_EQ(Int("FE.Land.Ind"), 1);

    Send("ZNMsg.SetDataResource", "GameOver.RoundNumber^12");
    EXPECT_EQ(Int("GameOver.RoundNumber"), 12);
    Send("ZNMsg.SetDataResource", "^GameOver.RoundNumber^x12");
    EXPECT_EQ(Int("GameOver.RoundNumber"), 12);
    Send("ZNMsg.CopyInt", "GameOver.RoundNumber^ElapsedMatchTime");
    EXPECT_EQ(Int("ElapsedMatchTime"), 12);
    Send("ZNMsg.CopyString", "FE.LevelToUse^ZND.Level.Current");
    EXPECT_EQ(Text("ZND.Level.Current"), "Multi.Hills");

    // Menus post the two texts as a two-text message; a level script sends them as one text. Both
    // read the same; a number under the name writes nothing.
    SendTwo("ZNMsg.SetDataResource", "GameOver.RoundNumber", "7");
    EXPECT_EQ(Int("GameOver.RoundNumber"), 7);
    SendTwo("ZNMsg.CopyInt", "GameOver.RoundNumber", "ElapsedMatchTime");
    EXPECT_EQ(Int("ElapsedMatchTime"), 7);
    SendTwo("ZNMsg.SetDataResource", "GameOver.RoundNumber", "x");
    EXPECT_EQ(Int("GameOver.RoundNumber"), 7);
    SetUpBroadcastInt("ZNMsg.SetDataResource", 12345);
    EXPECT_EQ(Int("GameOver.RoundNumber"), 7);
}

TEST_F(FrontEndServiceTest, TheHighlightPulsesAndTheMusicFadesInToItsVolume)
{
    FrontEndHighlight highlight;
    Color4ub colour = highlight.Step();
    EXPECT_EQ(colour.r, uint8_t(0.82f * 255.0f));
    EXPECT_EQ(colour.a, 255);
    float lowest = 2.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        (void)highlight.Step();
        lowest = std::min(lowest, highlight.GetPulse());
        highest = std::max(highest, highlight.GetPulse());
    }
    EXPECT_NEAR(lowest, 0.72f, 1e-4f);
    EXPECT_LT(highest, 1.33f);

    FrontEndMusicFade fade;
    fade.ResetApplied();
    fade.StartFadeIn();
    float volume = 0.0f;
    int updates = 0;
    while (fade.IsFading() && updates < 100) {
        ASSERT_TRUE(fade.Step(0.5f, true, &volume));
        ++updates;
    }
    EXPECT_GE(updates, 50);
    EXPECT_LE(updates, 51);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_FALSE(fade.Step(0.5f, true, &volume));
    EXPECT_TRUE(fade.Step(0.25f, true, &volume));
    EXPECT_EQ(volume, 0.25f);
}

// A divide mesh whose clips end when the test says.
class FrontEndDividePlayer : public FrontEndDivide::ClipPlayer
{
public:
    bool Play(const char* clip) override
    {
        m_Played.push_back(clip);
        m_Finished = false;
        return true;
    }
    void Stop() override { ++m_Stops; }
    bool Finished() override { return m_Finished; }

    std::vector<std::string> m_Played;
    bool m_Finished = false;
    int m_Stops = 0;
};

TEST_F(FrontEndServiceTest, TheDivideGoesOutBeforeItComesInTheOtherWay)
{
    FrontEndDivide divide;
    divide.Request("In_Split"); // no mesh: ignored
    EXPECT_FALSE(divide.IsSplitIn());
    FrontEndDividePlayer player;
    divide.SetPlayer(&player);
    divide.Request("In_Split");
    player.m_Finished = true;
    divide.Update();
    EXPECT_TRUE(divide.IsSplitIn());
    divide.Request("In_Curve");
    EXPECT_EQ(divide.GetPending(), "In_Curve");
    player.m_Finished = true;
    divide.Update();
    EXPECT_EQ(player.m_Played, (std::vector<std::string>{"In_Split", "Out_Split", "In_Curve"}));
    EXPECT_TRUE(divide.IsCurvedIn());

    // Two requests while a clip plays: only the second runs; an empty one stops the clip.
    divide.Request("In_Split");
    divide.Request("Other");
    divide.Request("In_Curve");
    EXPECT_EQ(divide.GetPending(), "In_Curve");
    divide.Request("");
    EXPECT_FALSE(divide.IsPlaying());
    EXPECT_TRUE(divide.IsCurvedIn());
}

// The divide's table: from each state, each request plays at most one clip and may leave the way
// in as pending, run once that clip ends; a clip the mesh lacks leaves the divide idle.
TEST_F(FrontEndServiceTest, EachDivideRequestPlaysTheClipItsStateAsksFor)
{
    struct Case
    {
        const char* Name;
        const char* Into; // the way in taken first ("" for neither)
        const char* Request;
        std::vector<std::string> Played; // after the way in
        const char* Pending;
        bool CurvedIn, SplitIn;
    };
    const Case cases[] = {
        {"NeitherCurve", "", "In_Curve", {"In_Curve"}, "", true, false},
        {"NeitherSplit", "", "In_Split", {"In_Split"}, "", false, true},
        {"NeitherOther", "", "Out_Curve", {}, "", false, false},
        {"CurvedCurve", "In_Curve", "In_Curve", {}, "", true, false},
        {"CurvedSplit", "In_Curve", "In_Split", {"Out_Curve"}, "In_Split", false, false},
        {"CurvedOther", "In_Curve", "Back", {"Out_Curve"}, "", false, false},
        {"SplitCurve", "In_Split", "In_Curve", {"Out_Split"}, "In_Curve", false, false},
        {"SplitSplit", "In_Split", "In_Split", {}, "", false, true},
        {"SplitOther", "In_Split", "Back", {"Out_Split"}, "", false, false},
    };
    for (const Case& c : cases) {
        FrontEndDivide divide;
        FrontEndDividePlayer player;
        divide.SetPlayer(&player);
        if (*c.Into != 0) {
            divide.Request(c.Into);
            player.m_Finished = true;
            divide.Update();
            player.m_Played.clear();
        }
        divide.Request(c.Request);
        EXPECT_EQ(player.m_Played, c.Played) << c.Name;
        EXPECT_EQ(divide.GetPending(), c.Pending) << c.Name;
        EXPECT_EQ(divide.IsPlaying(), !c.Played.empty()) << c.Name;
        EXPECT_EQ(divide.IsCurvedIn(), c.CurvedIn) << c.Name;
        EXPECT_EQ(divide.IsSplitIn(), c.SplitIn) << c.Name;
    }

    // A mesh without the clip: nothing plays, so the request cannot hold up later ones.
    class NoClips : public FrontEndDividePlayer
    {
    public:
        bool Play(const char*) override { return false; }
    } bare;
    FrontEndDivide divide;
    divide.SetPlayer(&bare);
    divide.Request("In_Curve");
    EXPECT_FALSE(divide.IsPlaying());
    EXPECT_TRUE(divide.IsCurvedIn());
    divide.Request("In_Split");
    EXPECT_EQ(divide.GetPending(), "In_Split") << "kept until a clip ends, which none does";
}

// The front end's pictures as the service drives them: notes what it was asked to show.
class FrontEndServiceTestScene : public FrontEndScene
{
public:
    void ShowBackdrop(uint32_t menuSceneBin) override { sCalls.push_back("backdrop " + std::to_string(menuSceneBin)); }
    void SetLightDirection(const XVector3& direction) override
    {
        sCalls.push_back("light " + std::to_string(int(direction.x)) + "," + std::to_string(int(direction.y)) + "," +
                         std::to_string(int(direction.z)));
    }
    XDirectionalLight* GetMeshLight(uint32_t key) override
    {
        sCalls.push_back("mesh light " + std::to_string(key));
        return nullptr;
    }
    FrontEndDivide::ClipPlayer* BuildDivide() override
    {
        sCalls.push_back("divide");
        return &m_Player;
    }
    static std::unique_ptr<FrontEndScene> Make() { return std::make_unique<FrontEndServiceTestScene>(); }

    FrontEndDividePlayer m_Player;
    static inline std::vector<std::string> sCalls;
};

// Sounds that note the channel volumes they are given.
class FrontEndServiceTestSounds : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char*) override { return 0; }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 0.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t) override {}
    void SetChannelVolume(uint32_t channel, float volume) override
    {
        m_Channels.push_back(std::to_string(channel) + "=" + std::to_string(int(volume * 10.0f)));
    }
    std::vector<std::string> m_Channels;
};

TEST_F(FrontEndServiceTest, TheSceneShowsTheBackdropLightsTheMeshesAndPlaysTheDivide)
{
    AddValue("FE.ShowMenuBackdrop", int32_t(1));
    const float direction[3] = {3.0f, -4.0f, 0.0f};
    AddValue("ZNFE.LightDirection", &direction[0]);
    FrontEndServiceTestScene::sCalls.clear();
    ZNSetFrontEndSceneFactory(&FrontEndServiceTestScene::Make);
    FrontEndService* frontEnd = Start();
    ZNSetFrontEndSceneFactory(nullptr);
    EXPECT_EQ(FrontEndServiceTestScene::sCalls, (std::vector<std::string>{"backdrop 3", "light 3,-4,0", "divide"}));
    (void)frontEnd->GetMeshLight(7);
    EXPECT_EQ(FrontEndServiceTestScene::sCalls.back(), "mesh light 7");

    // The divide requests reach the scene's divide mesh.
    auto* scene = static_cast<FrontEndServiceTestScene*>(frontEnd->GetScene());
    ASSERT_NE(scene, nullptr);
    Send("ZNMsg.AnimDivide", "In_Curve");
    EXPECT_EQ(scene->m_Player.m_Played, std::vector<std::string>{"In_Curve"});
}

TEST_F(FrontEndServiceTest, WithoutASceneOrABackdropSwitchNothingIsShown)
{
    AddValue("FE.ShowMenuBackdrop", int32_t(0));
    FrontEndServiceTestScene::sCalls.clear();
    ZNSetFrontEndSceneFactory(&FrontEndServiceTestScene::Make);
    Start();
    ZNSetFrontEndSceneFactory(nullptr);
    // A missing light direction points into the screen.
    EXPECT_EQ(FrontEndServiceTestScene::sCalls, (std::vector<std::string>{"light 0,0,-1", "divide"}));
    FrontEndService* bare = Start();
    EXPECT_EQ(bare->GetScene(), nullptr);
    EXPECT_EQ(bare->GetMeshLight(31), nullptr);
    Send("ZNMsg.AnimDivide", "In_Curve"); // no divide mesh: ignored
}

TEST_F(FrontEndServiceTest, EachUpdateSetsTheFiveVolumeChannelsInOrder)
{
    AddValue("Audio.Vol.Sfx", 0.5f);
    AddValue("Audio.Vol.Speech", 0.3f);
    AddValue("Audio.Vol.Ambient", 0.2f);
    AddValue("Audio.Vol.Music", 0.8f);
    FrontEndServiceTestSounds sounds;
    ZNSetGameSounds(&sounds);
    FrontEndService* frontEnd = Start();
    (void)frontEnd->Update(20);
    ZNSetGameSounds(nullptr);
    EXPECT_EQ(sounds.m_Channels, (std::vector<std::string>{"0=5", "4=5", "3=3", "1=2", "2=8"}));
}

// The program around the front end's end, as the test sets it; every step it sees is noted.
struct FrontEndEndWorld
{
    static inline std::vector<std::string> sSteps;
    static inline bool sRunning = true;
    static bool IsAppRunning() { return sRunning; }
    static ZefResult ShowLoadingScreen()
    {
        sSteps.push_back("loading");
        return S_OK;
    }
    static void Pause(uint32_t ms)
    {
        sSteps.push_back("pause " + std::to_string(ms) + (FrontEndService::GetInstance() != nullptr ? " held" : ""));
    }
};

// Sounds with handles, noting what the end does with them.
class FrontEndEndSounds : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char*) override { return ++m_Last; }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 0.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t sound) override
    {
        FrontEndEndWorld::sSteps.push_back("release " + std::to_string(sound));
    }
    void Update() override { FrontEndEndWorld::sSteps.push_back("update"); }
    uint32_t m_Last = 0;
};

TEST_F(FrontEndServiceTest, ItsEndStopsTheSoundsShowsTheLoadingScreenAndHearsTheSoundsOut)
{
    std::vector<std::string> heardOut;
    for (uint32_t i = 0; i < FrontEndService::kEndAudioUpdates; ++i) {
        heardOut.push_back("update");
        heardOut.push_back("pause 50");
    }
    auto with = [](std::vector<std::string> first, const std::vector<std::string>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    };
    struct FrontEndEndCase
    {
        const char* What;
        bool Quitting;
        bool Running;
        bool Sound;
        std::vector<std::string> Expected;
    };
    const FrontEndEndCase cases[] = {
        {"a phase change", false, true, true, with({"release 1", "release 2", "loading"}, heardOut)},
        {"quitting", true, true, true, with({"release 1", "release 2"}, heardOut)},
        {"a program no longer running", false, false, true, with({"release 1", "release 2"}, heardOut)},
        {"no sound", false, true, false, {"loading"}},
    };
    FrontEndService::EndHooks hooks;
    hooks.IsAppRunning = &FrontEndEndWorld::IsAppRunning;
    hooks.ShowLoadingScreen = &FrontEndEndWorld::ShowLoadingScreen;
    hooks.Pause = &FrontEndEndWorld::Pause;
    FrontEndService::SetEndHooks(hooks);
    for (const FrontEndEndCase& c : cases) {
        FrontEndEndSounds sounds;
        ZNSetGameSounds(c.Sound ? &sounds : nullptr);
        FrontEndService* frontEnd = Start();
        frontEnd->SetMusicPlaying(true);
        Send("ZNMsg.PlaySample", "Menu.Select");
        ZNSetAppQuitting(c.Quitting);
        FrontEndEndWorld::sRunning = c.Running;
        FrontEndEndWorld::sSteps.clear();
        m_Tasks->RemoveTask(frontEnd->GetTaskId());
        ZNSetAppQuitting(false);
        ZNSetGameSounds(nullptr);
        // The instance is let go before the sounds are heard out (no pause notes it held).
        EXPECT_EQ(FrontEndEndWorld::sSteps, c.Expected) << c.What;
        EXPECT_EQ(FrontEndService::GetInstance(), nullptr) << c.What;
        // Removed, it no longer hears the menus.
        const size_t changes = m_Noter->Count("FE.ChangeMenu");
        Send("FE.DoMemCardWarning", "ZNFE.Main");
        EXPECT_EQ(m_Noter->Count("FE.ChangeMenu"), changes) << c.What;
    }
    FrontEndService::SetEndHooks(FrontEndService::EndHooks());
    FrontEndEndWorld::sRunning = true;
}

// The front end's own start request of a quick start: with the mission service and no unlocked
// level the game still starts, as a quick game, and no level is named.
TEST_F(FrontEndServiceTest, AQuickStartRequestWithoutLevelsStartsAQuickGame)
{
    Start();
    StartService<MissionService>();
    Send("ZNMsg.StartGame", "QuickStartHvH");
    EXPECT_EQ(m_Noter->Texts("FE.ChangeMenu").back(), "ZNFE.PreStart");
    Send("ZNMsg.StartGame", "NOW");
    EXPECT_EQ(Text("GameOver.GameType"), "Quick");
    EXPECT_EQ(Text("GameOver.SubGameType"), "");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 2u);
    EXPECT_EQ(m_Noter->Count("FE.SetLevel"), 0u);
    EXPECT_EQ(m_Noter->Count("Input.Stop"), 1u);
    EXPECT_EQ(m_Noter->Count("GameLogic.StartGame"), 1u);
}

TEST_F(FrontEndServiceTest, GraveStylesAndSpeechFoldersComeFromTheirTables)
{
    EXPECT_STREQ(GraveStyleName(10), "Grave.Bulb");
    EXPECT_STREQ(GraveStyleTextName(13), "FETXT.Grave.Skull");
    EXPECT_EQ(GraveStyleName(16), nullptr);
    EXPECT_EQ(GraveStyleTextName(-1), nullptr);
    EXPECT_STREQ(SpeechBankFolderOf(1), "voclassi");
    EXPECT_STREQ(SpeechBankFolderOf(9), "vospanis");
    ASSERT_EQ(ZNSetDataInt("SAVE.Language", 3), S_OK);
    EXPECT_STREQ(SpeechBankFolder(), "vofrench");
}

// The front end's text messages take only a text record: a number (a level script's mistake, which
// used to be followed as an address), a plain record or another shape sent under one of their names
// is refused, logged once per name, and leaves the menus, the errors, the switches and the game
// set-up as they were.
TEST_F(FrontEndServiceTest, ATextMessageOfAnotherKindIsRefusedAndChangesNothing)
{
    StringQueue* queue = AddRecord<StringQueue>("FE.UserErrors");
    queue->m_Size = 2;
    FrontEndService* frontEnd = Start();
    Send("FE.ChangeMenu", "ZNFE.Main");
    ASSERT_EQ(ZNSetDataString("FE.ErrorMessage", "Before"), S_OK);
    ASSERT_EQ(ZNSetDataString("FE.ToolTip", "Tip"), S_OK);
    ASSERT_EQ(ZNSetDataString("GameOver.GameType", "Quick"), S_OK);
    ASSERT_EQ(ZNSetDataInt("FE.Land.Ind", 5), S_OK);
    const size_t heard = m_Noter->m_Heard.size();
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;

    const char* const names[] = {"FE.ChangeMenu", "ZNMsg.KillMenuNamed", "FE.ShowError",    "FE.ShowInfo",
                                 "FE.QueueError", "FE.SetToolTip",       "FE.SetSwitch",    "FE.ClearSwitch",
                                 "FE.StoreLand",  "FE.SetLanguage",      "ZNMsg.SetUpGame", "ZNMsg.StartGame",
                                 "FE.GameTypes",  "FE.RandomNumber"};
    for (const char* name : names) {
        MessageNameHandle handle(name);
        const uint16_t id = uint16_t(handle.GetId(true));
        TaskMessage plain(id);
        IntMessage number(id, 0x1000);
        FloatMessage real(id, 2.0f);
        TwoIntMessage two(id, 0x1000, 0x2000);
        for (TaskMessage* record : std::initializer_list<TaskMessage*>{&plain, &number, &real, &two}) {
            SCOPED_TRACE(std::string(name) + " as " + typeid(*record).name());
            EXPECT_EQ(MessageRegistrationService::SendMessage(record), S_OK);
        }
        EXPECT_EQ(errors.Occurrences("Message '" + std::string(name) + "' refused"), 1) << errors.Text();
    }
    EXPECT_EQ(errors.Count(), int(std::size(names)));
    EXPECT_EQ(Text("FE.CurrentMenu"), "ZNFE.Main");
    EXPECT_EQ(m_History.Count(), 1u);
    EXPECT_EQ(frontEnd->GetMenusCreated(), 1u);
    EXPECT_EQ(Text("FE.ErrorMessage"), "Before");
    EXPECT_EQ(Text("FE.ToolTip"), "Tip");
    EXPECT_EQ(Text("GameOver.GameType"), "Quick");
    EXPECT_EQ(Int("FE.Land.Ind"), 5);
    EXPECT_EQ(queue->m_Count, 0u);
    // Only the refused sends themselves were heard: nothing the service would have sent.
    for (size_t i = heard; i < m_Noter->m_Heard.size(); ++i)
        EXPECT_NE(m_Noter->m_Heard[i].first, "ZNMsg.CreatePopUp");
    EXPECT_EQ(m_Noter->Count("GameLogic.StartGame"), 0u);

    // The text record under the same name is read as before.
    Send("FE.QueueError", "Real");
    EXPECT_EQ(queue->m_Count, 1u);
}

} // namespace
