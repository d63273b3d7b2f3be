// A level script can send any registered name as a bare record, a number, a float, a text or a
// vector, and a peer's input reaches the same handlers. In a headless match every name of the
// message catalogue is sent in every one of those forms, the way a level script sends it: the
// match goes on, and the sanitizers see nothing read past a record or cast to a kind it is not.
// The rule service's handlers that read a payload log and refuse every form but their own.
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/OilDrumLogicEntity.h"
#include "code/brantle/weapons/AimedWeaponLogicEntity.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "tests/support/ErrorReportCapture.h"
#include "tools/brantlematch/MatchDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define ZEF_TEST_SANITIZED 1
#endif
#endif

namespace {

// The forms a level script sends (SendMessage, SendIntMessage, SendFloatMessage, SendStringMessage)
// and the vector form of the game's own position messages.
enum class Form
{
    Bare,
    Int,
    Float,
    Text,
    Vector
};
constexpr Form kForms[] = {Form::Bare, Form::Int, Form::Float, Form::Text, Form::Vector};

const char* FormName(Form form)
{
    switch (form) {
    case Form::Bare:
        return "a bare record";
    case Form::Int:
        return "a number";
    case Form::Float:
        return "a float";
    case Form::Text:
        return "a text";
    case Form::Vector:
        return "a vector";
    }
    return "?";
}

// What is being sent, for the sanitizer's report: it ends the program before a test can say.
char gSending[160] = "";

void SayWhatWasSent()
{
    if (gSending[0] != '\0')
        std::fprintf(stderr, "MessagePayloadMatchTest: the fault came while sending %s\n", gSending);
}

void Send(const char* name, uint16_t id, Form form)
{
    std::snprintf(gSending, sizeof(gSending), "'%s' as %s", name, FormName(form));
    // Values a script could send: a number that names no Grib, team or slot of this match, and a
    // short text (a script's strings are its own, alive while the message is handled).
    const std::string text = "x";
    switch (form) {
    case Form::Bare: {
        TaskMessage record(id);
        (void)MessageRegistrationService::SendMessage(&record); // nobody listening is no failure
        break;
    }
    case Form::Int: {
        IntMessage record(id, 77);
        (void)MessageRegistrationService::SendMessage(&record);
        break;
    }
    case Form::Float: {
        FloatMessage record(id, 0.5f);
        (void)MessageRegistrationService::SendMessage(&record);
        break;
    }
    case Form::Text: {
        PointerMessage record(id, reinterpret_cast<uintptr_t>(text.c_str()));
        (void)MessageRegistrationService::SendMessage(&record);
        break;
    }
    case Form::Vector: {
        VectorMessage record(id, 1.0f, 2.0f, 3.0f);
        (void)MessageRegistrationService::SendMessage(&record);
        break;
    }
    }
    gSending[0] = '\0';
}

// The rule service's handlers that read a payload, and the kind each reads (as a refusal names
// it). The others read nothing from the record.
const std::map<std::string, std::string> kRulePayloads = {
    {"Crate.Deleted", "IntMessage"},
    {"Trigger.Deleted", "IntMessage"},
    {"OilDrum.Deleted", "IntMessage"},
    {"Payload.Deleted", "IntMessage"},
    {"Bubble.Deleted", "IntMessage"},
    {"Bubble.Created", "IntMessage"},
    {"GameLogic.AddMeToDeathQueue", "IntMessage"},
    {"Grib.Died", "IntMessage"},
    {"GameLogic.FriendlyDamage", "IntMessage"},
    {"GameLogic.EnemyDamage", "IntMessage"},
    {"GameLogic.DecrementInventory.Id", "IntMessage"},
    {"GameLogic.DecInventory.IdIndex", "TwoIntMessage"},
    {"GameLogic.LoadPowerWeaponTweaks", "PointerMessage"},
    {"MysteryTeleport.End", "VectorIntMessage"},
    {"GameLogic.CreateBriefingBox", "IntMessage"},
    {"Gravestone.Create", "GravestoneMessage"},
    {"Armour.Collected", "IntMessage"},
    {"GameLogic.PlaceMine", "PointerMessage"},
    {"GameLogic.PlaceOilDrum", "PointerMessage"},
    {"GameLogic.CreateTeamStatues", "IntMessage"},
    {"GameLogic.Win", "IntMessage"},
};

// Whether the form is the kind itself.
bool IsOwnForm(Form form, const std::string& kind)
{
    return (form == Form::Int && kind == "IntMessage") || (form == Form::Float && kind == "FloatMessage") ||
           (form == Form::Text && kind == "PointerMessage") || (form == Form::Vector && kind == "VectorMessage");
}

// Names a form of which legitimately ends the match or the program: sending them would end the
// run, not find a fault. Their handlers read no payload but a win's team, which the rules test
// covers form by form.
const std::set<std::string> kEndsTheMatch = {
    "GameLogic.Win",                   // the number form is a team's win
    "GameLogic.Draw",                  // every form is a draw
    "GameLogic.DrawImmediately",       // as a draw
    "GameLogic.QuitGame",              // the player quits the match
    "GameLogic.RestartGame",           // the match starts again
    "GameLogic.ReplayRound",           // as a restart
    "GameLogic.GotoFrontEnd",          // the flow leaves the match
    "GameLogic.Mission.Success",       // the endings of a mission, a tutorial and a challenge
    "GameLogic.Mission.Success.Debug", //
    "GameLogic.Mission.Failure",       //
    "GameLogic.Tutorial.Success",      //
    "GameLogic.Tutorial.Failure",      //
    "GameLogic.Tutorial.End",          //
    "GameLogic.Challenge.Success",     //
    "GameLogic.Challenge.Failure",     //
    "FCS.QuitApp",                     // the program quits
    "FCS.TitleScreenFinished",         // the flow goes to the main menu from wherever it is
    "ZNMsg.DoStoryMovie",              // the flow leaves the match for the story's movie
    "ZNMsg.DoStoryMovieThenMenu",      // as above, then the menu
};

class MessagePayloadMatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game finds its data folder in the folder it runs in.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
#ifdef ZEF_TEST_SANITIZED
        __sanitizer_set_death_callback(&SayWhatWasSent);
#endif
        ASSERT_NO_FATAL_FAILURE(StartMatch());
    }
    void TearDown() override
    {
        m_Driver.Finish();
#ifdef ZEF_TEST_SANITIZED
        __sanitizer_set_death_callback(nullptr);
#endif
        std::filesystem::current_path(m_Previous);
    }
    // A match at the start of its first turn, which waits in its hot seat (there is no input)
    // while the messages come.
    void StartMatch(const std::string& input = "")
    {
        MatchOptions options;
        std::string error;
        ASSERT_TRUE(options.Input.Parse(input, &error)) << error;
        ASSERT_EQ(m_Driver.Start(std::move(options)), S_OK);
        for (int frame = 0; frame < 3000 && m_Driver.GetTurn() < 1; ++frame)
            ASSERT_TRUE(m_Driver.Step()) << m_Driver.GetResult().Outcome;
        ASSERT_EQ(m_Driver.GetTurn(), 1);
        m_Registry = MessageRegistrationService::Get();
        ASSERT_NE(m_Registry, nullptr);
    }
    // The match goes on after a name was sent; when it does not, the failure names it and a new
    // match hears the names after it.
    void ExpectMatchGoesOn(const std::string& after)
    {
        const ::testing::AssertionResult on = MatchGoesOn();
        if (on)
            return;
        ADD_FAILURE() << on.message() << " after " << after;
        m_Driver.Finish();
        StartMatch();
    }
    // Frames until the condition holds; false when it does not within the frames.
    template <class Condition> bool StepUntil(Condition condition, int frames = 500)
    {
        for (int frame = 0; frame < frames && !condition(); ++frame)
            if (!m_Driver.Step())
                return false;
        return condition();
    }
    // Every name of the catalogue in every form, a frame of the match after every so many names.
    void SendTheCatalogue(int namesPerFrame)
    {
        ErrorReportCapture log; // the refusals and the handlers' own complaints, kept off the output
        ZefResetWrongMessageKindReports();
        uint32_t sent = 0;
        int sinceFrame = 0;
        std::string names;
        for (const char* const* list : kZNMessageLists) {
            for (const char* const* name = list; *name != nullptr; ++name) {
                if (kEndsTheMatch.count(*name) != 0)
                    continue;
                const uint16_t id = Id(*name);
                ASSERT_NE(id, 0) << *name;
                for (const Form form : kForms) {
                    Send(*name, id, form);
                    ++sent;
                }
                names += names.empty() ? *name : std::string(", ") + *name;
                if (++sinceFrame < namesPerFrame)
                    continue;
                ASSERT_NO_FATAL_FAILURE(ExpectMatchGoesOn(names));
                log.Clear();
                names.clear();
                sinceFrame = 0;
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMatchGoesOn(names));
        EXPECT_GT(sent, 5000u);
        EXPECT_GT(ZefWrongMessageKindReports(), 100u); // the handlers of a payload said what they refused
    }

    uint16_t Id(const char* name) const
    {
        int16_t id = -1;
        return ZefSucceeded(m_Registry->FindMessage(name, &id)) ? uint16_t(id) : 0;
    }
    // A frame of the match; false (with the reason) once the match is over or the game is leaving it.
    ::testing::AssertionResult MatchGoesOn()
    {
        if (!m_Driver.Step() || m_Driver.IsDecided())
            return ::testing::AssertionFailure() << "the match ended: " << m_Driver.GetResult().Outcome;
        const FlowControlService* flow = FlowControlService::GetInstance();
        if (ZNIsAppQuitting() || flow == nullptr || flow->GetState() != kFlowInGame ||
            (flow->GetNextState() != kFlowInGame && flow->GetNextState() != flow->GetState() &&
             flow->GetNextState() >= 0))
            return ::testing::AssertionFailure() << "the game is leaving the match";
        if (GameLogicService::Get() == nullptr)
            return ::testing::AssertionFailure() << "the rule service is gone";
        return ::testing::AssertionSuccess();
    }

    MatchDriver m_Driver;
    MessageRegistrationService* m_Registry = nullptr;
    std::filesystem::path m_Previous;
};

TEST_F(MessagePayloadMatchTest, EveryRuleHandlerOfAPayloadRefusesEveryOtherFormWithALogLine)
{
    std::set<std::string> handled;
    for (size_t i = 0; GameLogicService::HandledMessageName(i) != nullptr; ++i)
        handled.insert(GameLogicService::HandledMessageName(i));
    for (const auto& [name, kind] : kRulePayloads)
        EXPECT_EQ(handled.count(name), 1u) << name << " is no longer the rule service's";
    ErrorReportCapture log;
    for (const std::string& name : handled) {
        const auto payload = kRulePayloads.find(name);
        // The endings other than a win end the match in every form.
        if (payload == kRulePayloads.end() && kEndsTheMatch.count(name) != 0)
            continue;
        const uint16_t id = Id(name.c_str());
        ASSERT_NE(id, 0) << name;
        for (const Form form : kForms) {
            if (payload != kRulePayloads.end() && IsOwnForm(form, payload->second))
                continue;
            ZefResetWrongMessageKindReports();
            log.Clear();
            Send(name.c_str(), id, form);
            if (payload != kRulePayloads.end()) {
                // The rule service's own refusal names the kind it reads.
                EXPECT_NE(log.Text().find("Message '" + name + "' refused: a "), std::string::npos)
                    << name << " as " << FormName(form) << ": " << log.Text();
                EXPECT_NE(log.Text().find(" where a " + payload->second + " was expected"), std::string::npos)
                    << name << " as " << FormName(form) << ": " << log.Text();
            }
            ASSERT_NO_FATAL_FAILURE(ExpectMatchGoesOn(name + " as " + FormName(form)));
        }
    }
}

// The names reach what a match has at the start of a turn: the Gribs, the land, the level's
// mines and the rule services.
TEST_F(MessagePayloadMatchTest, EveryNameOfTheCatalogueInEveryFormInTheHotSeat)
{
    SendTheCatalogue(1);
}

// And the world objects: crates, oil drums, mines, telepads, a mine factory and a trigger.
TEST_F(MessagePayloadMatchTest, EveryNameOfTheCatalogueInEveryFormAmongTheWorldObjects)
{
    for (const char* create :
         {"GameLogic.CreateCrate", "GameLogic.CreateRandomOildrum", "GameLogic.CreateRandomMine",
          "GameLogic.CreateRandomTelepad", "GameLogic.CreateRandMineFactory", "GameLogic.CreateTrigger"}) {
        TaskMessage record(Id(create));
        (void)MessageRegistrationService::SendMessage(&record);
    }
    ASSERT_TRUE(StepUntil([] { return CrateLogicEntity::sClass.GetLiveCount() > 0; }));
    ASSERT_GT(OilDrumLogicEntity::sClass.GetLiveCount(), 0);
    SendTheCatalogue(1);
}

// And a weapon in the active Grib's hands (the bazooka, aimed).
TEST_F(MessagePayloadMatchTest, EveryNameOfTheCatalogueInEveryFormWithAWeaponInHand)
{
    m_Driver.Finish();
    ASSERT_NO_FATAL_FAILURE(StartMatch("1 100 Input.SomeInputFrom \"GribMoving\"\n"
                                       "1 200 Weapon.DelayedPanelChanged 1\n"));
    ASSERT_TRUE(StepUntil([] { return AimedWeaponLogicEntity::sClass.GetLiveCount() > 0; }));
    SendTheCatalogue(1);
}

// And a grenade in flight, which the names reach before its fuse runs out.
TEST_F(MessagePayloadMatchTest, EveryNameOfTheCatalogueInEveryFormWithAGrenadeInFlight)
{
    m_Driver.Finish();
    ASSERT_NO_FATAL_FAILURE(StartMatch("1 100 Input.SomeInputFrom \"GribMoving\"\n"
                                       "1 200 Weapon.DelayedPanelChanged 2\n"
                                       "1 600 Input.FirePressed\n"
                                       "1 900 Input.FireReleased\n"));
    const int32_t mines = ParabolicPayloadLogicEntity::sClass.GetLiveCount();
    ASSERT_TRUE(StepUntil([mines] { return ParabolicPayloadLogicEntity::sClass.GetLiveCount() > mines; }));
    SendTheCatalogue(40);
}

} // namespace
