// The standard level script, run by the script service as the game starts it (the library
// scripts, the event and timer messages, the denied messages and data values and the functions
// a level may redefine), on the built default banks: it sets up the teams, Gribs, clocks and
// inventories of the match from the set-up and the scheme, and drives turn after turn through
// the rule messages until one side is left.
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kLevelScriptBuilt = ZEF_DATA_DIR;

// The rest of the game's start record: what an untrusted script may not send or write.
const char* const kDeniedMessages[] = {"GameLogic.PauseGame", "Camera.Disable,Track", nullptr};
const char* const kDeniedData[] = {"GameLogic.ArtilleryMode", "TeamCount", nullptr};
const char* const kRedefinable[] = {"TurnStarted",
                                    "TurnEnded",
                                    "SetWind",
                                    "DoOncePerTurnFunctions",
                                    "SetGribpotModes",
                                    "lib_QuickSetupMultiplayerGribsAndTeams",
                                    "Grib_Damaged_Current",
                                    nullptr};
// The rule messages a level script sends; the game registers them all.
const char* const kRuleMessages[] = {"GribManager.Reinitialise",
                                     "GameLogic.PlaceObjects",
                                     "Gribpot.SetupModes",
                                     "Timer.StartGame",
                                     "GameLogic.ActivateNextGrib",
                                     "GameLogic.Turn.Started",
                                     "Weapon.Create",
                                     "AI.PerformDefaultAITurn",
                                     "Timer.StartHotSeatTimer",
                                     "Timer.StartTurn",
                                     "Net.DisableAllInput",
                                     "Timer.EndTurn",
                                     "Weapon.Delete",
                                     "GameLogic.EndTurn",
                                     "Timer.StartPostActivity",
                                     "GameLogic.TriggerGoodShot",
                                     "GameLogic.ApplyDamage",
                                     "GribManager.GetActiveAlliances",
                                     "GribManager.GetSurvivingTeam",
                                     "GameLogic.Win",
                                     "GameLogic.Draw",
                                     "GameLogic.DropRandomCrate",
                                     "GameLogic.ActivateSuddenDeath",
                                     "Comment.SuddenDeath",
                                     "GameLogic.PauseGame",
                                     "Camera.Disable",
                                     "CommentaryPanel.DebugText",
                                     nullptr};

// The banks the game has loaded when a match starts.
const char* const kBanks[] = {"Tweak/Local.xml", "Tweak/Tweak.xml", "Tweak/WeapTwk.xml", "Tweak/DefSave.xml"};

class StandardLevelScript : public ::testing::Test, public KernelFixtureBase
{
protected:
    void SetUp() override
    {
        m_Data = ZefGetDataResourceManager();
        m_Previous = ZefGetDefaultStorage();
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        m_Files = ZefPtr<XFileStorage>(XFileStorage::CreateForGivenPaths());
        ZefPublishDefaultStorage(m_Files.Get());
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
        for (const char* bank : kBanks)
            ASSERT_EQ(m_Data->LoadBank((kLevelScriptBuilt / bank).string().c_str(), 0, kADR_XmlFormat | kADR_Overwrite),
                      S_OK)
                << bank;
        // Scripts are found by their names in the mounted scripts folder.
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        m_Scripts =
            ZefPtr<XFileStorage>(XFileStorage::Create(((kLevelScriptBuilt / "scripts").string() + "/").c_str()));
        ZefPublishDefaultStorage(m_Scripts.Get());

        m_Registry = ZefPtr<MessageRegistrationService>(
            static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
        m_Relay = ZefPtr<XMessageRelayService>(
            static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance()));
        m_Manager->AddTask(m_Registry.Get());
        m_Manager->AddTask(m_Relay.Get());
        EXPECT_TRUE(ZefSucceeded(m_Registry->RegisterMessages(kZNLevelScriptEvents)));
        EXPECT_TRUE(ZefSucceeded(m_Registry->RegisterMessages(kZNLevelScriptTimers)));
        EXPECT_TRUE(ZefSucceeded(m_Registry->RegisterMessages(kRuleMessages)));

        // The rest of the game: hears the rule messages and answers the questions.
        m_World = MakeTask<LogicAlpha>("world");
        m_World->m_Log = false;
        m_Manager->AddTask(m_World.Get());
        for (const char* const* name = kRuleMessages; *name; ++name)
            Listen(*name);
        Listen("GameLogic.Turn.Ended"); // the script's own end of a turn
        m_World->m_OnMessage = [this](auto*, TaskMessage* message) { return Hear(message); };
    }
    void TearDown() override
    {
        m_Service.Reset();
        m_Interests.clear();
        m_Manager->RemoveAllTasks();
        m_Manager->ReleaseRemovedTasks();
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        ZefPublishDefaultStorage(m_Previous);
    }

    void Listen(const char* name)
    {
        uint16_t id = Id(name);
        m_Interests.emplace_back();
        EXPECT_TRUE(ZefSucceeded(m_Registry->RegisterInterest(m_World.Get(), &id, &m_Interests.back())));
    }
    uint16_t Id(const char* name)
    {
        int16_t id = -1;
        EXPECT_TRUE(ZefSucceeded(m_Registry->FindMessage(name, &id)));
        return uint16_t(id);
    }

    ZefResult Hear(TaskMessage* message)
    {
        const char* name = nullptr;
        EXPECT_TRUE(ZefSucceeded(m_Registry->GetMessageName(message->GetId(), &name)));
        std::string heard = name != nullptr ? name : "?";
        if (auto* i = dynamic_cast<IntMessage*>(message))
            heard += "=" + std::to_string(i->GetValue());
        m_Heard += heard + ";";
        if (heard == "GribManager.GetActiveAlliances")
            SetInt("AllianceCount", m_Sides);
        else if (heard == "GribManager.GetSurvivingTeam")
            SetInt("SurvivingTeamIndex", m_Survivor);
        else if (heard == "GameLogic.ActivateNextGrib")
            SetInt("CurrentTeamIndex", m_NextTeam++ % 2);
        return S_OK;
    }

    void SetInt(const char* name, int32_t value)
    {
        ZefPtr<XDataResource> r;
        ASSERT_EQ(m_Data->GetResource(XString(name), &r), S_OK) << name;
        EXPECT_TRUE(ZefSucceeded(r->SetInt(&value)));
    }
    int32_t Int(const char* name)
    {
        int32_t value = 0;
        EXPECT_EQ(m_Data->GetInt(XString(name), &value), S_OK) << name;
        return value;
    }
    template <class Record> Record* RecordOf(const std::string& name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(m_Data->GetContainer(XString(name.c_str()), &record), S_OK) << name;
        return static_cast<Record*>(record);
    }

    void Start()
    {
        m_Service = ZefPtr<XScriptService>(static_cast<XScriptService*>(XScriptService::sClass.CreateInstance()));
        m_Manager->AddTask(m_Service.Get());
        ScriptStartInfo info;
        info.Libraries = "stdlib,lib_help";
        info.Scripts = "stdvs";
        info.StartFunction = "Initialise";
        info.EventMessages = kZNLevelScriptEvents;
        info.TimerMessages = kZNLevelScriptTimers;
        // The restrictions of an untrusted level apply: the standard rules keep to them too.
        info.DeniedMessages = kDeniedMessages;
        info.DeniedData = kDeniedData;
        info.RedefinableFunctions = kRedefinable;
        info.ErrorMessage = "CommentaryPanel.DebugText";
        ASSERT_EQ(m_Service->Start(info), S_OK) << m_Log.m_Text;
        ASSERT_NE(m_Service->GetRunState(), XScriptService::kStopped) << m_Log.m_Text;
    }

    // The events the game sends; the rule messages heard since the last call.
    std::string Event(const char* name)
    {
        m_Heard.clear();
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(ZefNewMessage<TaskMessage>(Id(name)))));
        EXPECT_NE(m_Service->GetRunState(), XScriptService::kStopped) << name << "\n" << m_Log.m_Text;
        return m_Heard;
    }

    // One whole turn: hot seat, a shot, retreat, calm, damage.
    void PlayTurn()
    {
        EXPECT_EQ(Event("Timer.HotSeatTimedOut"), "Timer.StartTurn;");
        Event("Weapon.Fired");
        EXPECT_EQ(Event("Timer.RetreatTimedOut"),
                  "Net.DisableAllInput;Timer.EndTurn;Weapon.Delete;GameLogic.EndTurn;Timer.StartPostActivity;");
    }

    XDataResourceManager* m_Data = nullptr;
    XStorage* m_Previous = nullptr;
    ZefPtr<XFileStorage> m_Files, m_Scripts;
    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<XMessageRelayService> m_Relay;
    ZefPtr<LogicAlpha> m_World;
    std::vector<MessageInterestHolder> m_Interests;
    ZefPtr<XScriptService> m_Service;
    KernelLogCapture m_Log;
    std::string m_Heard;
    int32_t m_Sides = 2;
    int32_t m_Survivor = -1;
    int32_t m_NextTeam = 0;
};

TEST_F(StandardLevelScript, SetsUpTheMatchAndStartsTheFirstTurn)
{
    Start();
    EXPECT_EQ(m_Heard, "GribManager.Reinitialise;GameLogic.PlaceObjects;Gribpot.SetupModes;Timer.StartGame;"
                       "GameLogic.ActivateNextGrib;GameLogic.Turn.Started;Weapon.Create;Timer.StartHotSeatTimer;");
    // The default set-up: two teams of four, the standard scheme's clocks and health.
    for (int32_t slot = 0; slot < 16; ++slot) {
        auto* grib =
            RecordOf<GribDataContainer>("Grib.Data" + std::string(slot < 10 ? "0" : "") + std::to_string(slot));
        ASSERT_NE(grib, nullptr);
        EXPECT_EQ(grib->m_Active, slot < 8) << slot;
        if (slot < 8) {
            EXPECT_EQ(grib->m_TeamIndex, slot / 4) << slot;
            EXPECT_EQ(grib->m_Energy, 100) << slot;
            EXPECT_FALSE(grib->m_Name.IsEmpty()) << slot;
        }
    }
    EXPECT_TRUE(RecordOf<TeamDataContainer>("Team.Data00")->m_Active);
    EXPECT_TRUE(RecordOf<TeamDataContainer>("Team.Data01")->m_Active);
    EXPECT_FALSE(RecordOf<TeamDataContainer>("Team.Data02")->m_Active);
    // Each team wears what the set-up gives it.
    EXPECT_EQ(RecordOf<TeamDataContainer>("Team.Data00")->m_ATT_Hat, "ZNFE.A.Hat.Baseball");
    EXPECT_EQ(RecordOf<TeamDataContainer>("Team.Data00")->m_ATT_Tash, "ZNFE.A.Tash.Handlebar");
    EXPECT_EQ(RecordOf<TeamDataContainer>("Team.Data01")->m_ATT_Hat, "ZNFE.A.Hat.Cowboy");
    EXPECT_TRUE(RecordOf<TeamDataContainer>("Team.Data01")->m_ATT_Glasses.IsEmpty());
    EXPECT_EQ(Int("TurnTime"), 30000);
    EXPECT_EQ(Int("HotSeatTime"), 10000);
    // Every side holds the scheme's stock: unlimited bazookas, one delayed airstrike.
    for (const char* name : {"Inventory.Alliance00", "Inventory.Alliance03"}) {
        auto* stock = RecordOf<WeaponInventory>(name);
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(stock->GetAmount(kWeaponBazooka), 255) << name;
        EXPECT_EQ(stock->GetAmount(kWeaponAirstrike), 1) << name;
        EXPECT_EQ(stock->GetAmount(kWeaponSheep), 1) << name;
        EXPECT_EQ(stock->GetAmount(kWeaponFlood), 0) << name;
    }
    EXPECT_EQ(RecordOf<WeaponDelays>("Inventory1.WeaponDelays")->GetDelay(kWeaponAirstrike), 2);
}

// The scheme's Grib selection lets each side choose the Grib of its turn.
TEST_F(StandardLevelScript, TheSchemesGribSelectionLetsEachSideChooseItsGrib)
{
    auto* scheme = RecordOf<SchemeData>("GM.SchemeData");
    ASSERT_NE(scheme, nullptr);
    scheme->m_GribSelect = 1;
    Start();
    uint32_t choose = 0;
    EXPECT_EQ(m_Data->GetUint(XString("ChooseGrib.Enabled"), &choose), S_OK);
    EXPECT_EQ(choose, 1u);
}

TEST_F(StandardLevelScript, ATurnWaitsUntilNothingMovesAndTheNextOneFollows)
{
    Start();
    EXPECT_EQ(Event("Timer.HotSeatTimedOut"), "Timer.StartTurn;");
    // The shot's payload is still flying when the retreat time is up.
    SetInt("ObjectCount.Active", 1);
    Event("Weapon.Fired");
    EXPECT_EQ(Event("Timer.RetreatTimedOut"), "Net.DisableAllInput;Timer.EndTurn;Weapon.Delete;GameLogic.EndTurn;");
    SetInt("ObjectCount.Active", 0);
    EXPECT_EQ(Event("GameLogic.NoActivity"), "Timer.StartPostActivity;");
    // Damage sends Gribs flying; when they rest the turn ends and, with both sides standing, the
    // next turn starts after the crate drop.
    SetInt("ObjectCount.Active", 2);
    EXPECT_EQ(Event("Timer.PostActivityTimedOut"), "GameLogic.TriggerGoodShot;GameLogic.ApplyDamage;");
    SetInt("ObjectCount.Active", 0);
    EXPECT_EQ(Event("GameLogic.NoActivity"), "GameLogic.Turn.Ended;GribManager.GetActiveAlliances;"
                                             "GameLogic.DropRandomCrate;GameLogic.ActivateNextGrib;"
                                             "GameLogic.Turn.Started;Weapon.Create;Timer.StartHotSeatTimer;");
    // Timers that arrive out of turn change nothing.
    EXPECT_EQ(Event("Timer.PostActivityTimedOut"), "");
    EXPECT_EQ(Event("GameLogic.NoActivity"), "");
}

// A turn whose clock runs out while a gun waits between its shots puts the weapon away: the gun
// stays busy until then, so without it the turn would wait for ever.
TEST_F(StandardLevelScript, ATurnThatRunsOutPutsTheWeaponAwayAndWaitsForItToGo)
{
    Start();
    EXPECT_EQ(Event("Timer.HotSeatTimedOut"), "Timer.StartTurn;");
    SetInt("ObjectCount.Active", 1);
    EXPECT_EQ(Event("Timer.TurnTimedOut"), "Net.DisableAllInput;Timer.EndTurn;Weapon.Delete;GameLogic.EndTurn;");
    SetInt("ObjectCount.Active", 0);
    EXPECT_EQ(Event("GameLogic.NoActivity"), "Timer.StartPostActivity;");
}

TEST_F(StandardLevelScript, TheLastSideStandingWinsAndNoSideIsADraw)
{
    Start();
    PlayTurn();
    m_Sides = 1;
    m_Survivor = 1;
    EXPECT_EQ(Event("Timer.PostActivityTimedOut"), "GameLogic.TriggerGoodShot;GameLogic.ApplyDamage;GameLogic.Turn."
                                                   "Ended;GribManager.GetActiveAlliances;GribManager.GetSurvivingTeam;"
                                                   "GameLogic.Win=1;");
    EXPECT_EQ(Event("Timer.HotSeatTimedOut"), "") << "the match is over";

    Start(); // a new script for a new match
    PlayTurn();
    m_Sides = 0;
    EXPECT_EQ(Event("Timer.PostActivityTimedOut"), "GameLogic.TriggerGoodShot;GameLogic.ApplyDamage;GameLogic.Turn."
                                                   "Ended;GribManager.GetActiveAlliances;GameLogic.Draw;");
}

TEST_F(StandardLevelScript, SuddenDeathRaisesTheWaterAfterEachTurn)
{
    Start();
    // The rules hear it, and the commentary and the music their own notice.
    EXPECT_EQ(Event("Timer.GameTimedOut"), "GameLogic.ActivateSuddenDeath;Comment.SuddenDeath;");
    EXPECT_EQ(Event("Timer.GameTimedOut"), "");
    float before = 0, after = 0;
    ASSERT_EQ(m_Data->GetFloat(XString("Water.Level"), &before), S_OK);
    PlayTurn();
    Event("Timer.PostActivityTimedOut");
    ASSERT_EQ(m_Data->GetFloat(XString("Water.Level"), &after), S_OK);
    EXPECT_GT(after, before);
}

TEST_F(StandardLevelScript, AComputerTeamIsToldToPlayItsTurn)
{
    auto* init = RecordOf<GameInitData>("GM.GameInitData");
    ASSERT_NE(init, nullptr);
    // Team 1 is a computer player: its turn (the second) asks the computer to play.
    init->m_T2_Skill = 3;
    Start();
    EXPECT_EQ(m_Heard.find("AI.PerformDefaultAITurn"), std::string::npos);
    PlayTurn();
    const std::string next = Event("Timer.PostActivityTimedOut");
    EXPECT_NE(next.find("GameLogic.ActivateNextGrib;GameLogic.Turn.Started;Weapon.Create;AI.PerformDefaultAITurn;"),
              std::string::npos)
        << next;
    EXPECT_TRUE(RecordOf<TeamDataContainer>("Team.Data01")->m_IsAIControlled);
}

} // namespace
