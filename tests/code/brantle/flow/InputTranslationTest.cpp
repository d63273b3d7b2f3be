#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <typeinfo>

namespace {

// Hears every registered message and notes "name[:values]@time".
class InputHeard : public Service
{
    ZEF_DECLARE_CLASS(InputHeard, Service, "{5d7f1e36-2a0b-4c43-b5c5-31a0e91f6a02}")
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        const uint16_t id = message->GetId();
        const char* name = nullptr;
        if ((id & kMsgRegisteredBit) != 0 &&
            ZefSucceeded(MessageRegistrationService::Get()->GetMessageName(id, &name)) && name != nullptr) {
            std::string line = name;
            const std::string text = name;
            char values[64] = "";
            if (text == "Input.KeyTyped")
                std::snprintf(values, sizeof values, ":%d", static_cast<IntMessage*>(message)->GetValue());
            else if (text == "Input.SomeInputFrom")
                std::snprintf(values, sizeof values, ":%s",
                              reinterpret_cast<const char*>(static_cast<PointerMessage*>(message)->GetValue()));
            else if (text == "Input.MoveX")
                std::snprintf(values, sizeof values, ":%.4f", static_cast<TwoFloatMessage*>(message)->m_Value1);
            else if (text == "Input.MouseMoved")
                std::snprintf(values, sizeof values, ":%g,%g", static_cast<TwoFloatMessage*>(message)->m_Value1,
                              static_cast<TwoFloatMessage*>(message)->m_Value2);
            line += values;
            m_Heard.push_back(line + "@" + std::to_string(ZefGetTaskManager()->GetCurrentTime()));
            if (m_OnHeard)
                m_OnHeard(text);
        }
        return Service::HandleMessage(message);
    }
    std::vector<std::string> Named(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Heard)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    std::vector<std::string> m_Heard;
    std::vector<MessageInterestHolder> m_Interests;
    void (*m_OnHeard)(const std::string&) = nullptr;
};

const char* const kHeard[] = {"Input.FirePressed",  "Input.FireReleased", "Input.JumpPressed",   "Input.MoveX",
                              "Input.AimUpPressed", "Input.KeyTyped",     "Input.SomeInput",     "Input.SomeInputFrom",
                              "Input.MouseMoved",   "Input.MouseWheelUp", "Input.MouseWheelDown"};

// The test's bindings: space fires (press and release) in "Fire", and also jumps in "InGame";
// axis 0 moves (analog) and aims up past half (threshold) in "GribMoving".
void TestBuilder(InputTranslationService*, ControlGroup* group, uint32_t index)
{
    if (std::string(group->Name) == "Fire") {
        group->Add("Input.FirePressed", kCMK_Key).Code = 57;
        ControlMapping& release = group->Add("Input.FireReleased", kCMK_Key);
        release.Code = 57;
        release.Trigger = 0;
    } else if (std::string(group->Name) == "InGame") {
        group->Add("Input.JumpPressed", kCMK_Key).Code = 57;
    } else if (std::string(group->Name) == "Menu") {
        group->Add("Input.MouseWheelDown", kCMK_Key).Code = 57; // stands for the menu's cancel
    } else if (std::string(group->Name) == "GribMoving") {
        group->Add("Input.MoveX", kCMK_JoystickAxis).Trigger = 0; // not inverted
        ControlMapping& aim = group->Add("Input.AimUpPressed", kCMK_JoystickAxis);
        aim.AxisType = kAMT_AboveHalf;
    }
    (void)index;
}

class InputTranslationTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Heard = static_cast<InputHeard*>(InputHeard::sClass.CreateInstance());
        m_Tasks->AddTask(m_Heard.Get());
        for (const char* name : kHeard) {
            int16_t id = -1;
            EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::Get()->FindMessage(name, &id)));
            const uint16_t interest = uint16_t(id);
            m_Heard->m_Interests.emplace_back();
            EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::Get()->RegisterInterest(
                m_Heard.Get(), &interest, &m_Heard->m_Interests.back())));
        }
        AddValue("Game.Scope", int32_t(0));
        InputTranslationService::SetGroupBuilder(&TestBuilder);
        m_Store = static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance());
        m_Tasks->AddTask(m_Store.Get());
        m_Input = static_cast<InputTranslationService*>(InputTranslationService::sClass.CreateInstance());
        m_Tasks->AddTask(m_Input.Get());
        Advance(10);
    }
    void TearDown() override
    {
        InputTranslationService::SetGroupBuilder(nullptr);
        InputTranslationService::SetPauseMenuShown(false);
        m_Heard->m_Interests.clear();
        FlowTest::TearDown();
    }
    // Passes the task manager on in 10 ms steps up to the time.
    void Advance(uint32_t time)
    {
        while (m_Now + 10 <= time) {
            m_Now += 10;
            Pass(m_Now);
        }
        if (m_Now < time) {
            m_Now = time;
            Pass(m_Now);
        }
    }
    void Key(int32_t code, bool pressed)
    {
        InputKeyMessage record(code, pressed ? 1 : 0);
        EXPECT_TRUE(ZefSucceeded(m_Input->HandleMessage(&record)));
    }
    void Character(uint32_t character)
    {
        InputCharacterMessage record(character);
        EXPECT_TRUE(ZefSucceeded(m_Input->HandleMessage(&record)));
    }
    void Axis(float value)
    {
        InputJoystickAxisMessage record(0, 0, value);
        EXPECT_TRUE(ZefSucceeded(m_Input->HandleMessage(&record)));
    }

    uint32_t m_Now = 0;
    ZefPtr<InputHeard> m_Heard;
    ZefPtr<ReplayMessageStoreService> m_Store;
    ZefPtr<InputTranslationService> m_Input;
};

TEST_F(InputTranslationTest, InputTakesEffectAtTheNextLogicTick)
{
    m_Input->EnableGroup("Fire", true);
    Advance(40);
    Key(57, true);
    Advance(41);
    Key(57, false);
    Advance(70);
    EXPECT_EQ(m_Heard->Named("Input.Fire"),
              (std::vector<std::string>{"Input.FirePressed@60", "Input.FireReleased@60"}));
    EXPECT_EQ(m_Heard->Named("Input.SomeInputFrom").size(), 2u);
    EXPECT_EQ(m_Heard->Named("Input.SomeInput@").size(), 1u);
}

TEST_F(InputTranslationTest, AKeyBoundInTwoGroupsFiresBothInGroupOrderAndAnOverrideTakesOnlyItsGroup)
{
    m_Input->EnableGroup("Fire", true);
    m_Input->EnableGroup("InGame", true);
    Key(57, true);
    Advance(20);
    EXPECT_EQ(m_Heard->Named("Input.JumpPressed").size(), 1u);
    EXPECT_EQ(m_Heard->Named("Input.FirePressed").size(), 1u);
    // InGame (1) comes before Fire (9).
    EXPECT_LT(std::find(m_Heard->m_Heard.begin(), m_Heard->m_Heard.end(), "Input.JumpPressed@20"),
              std::find(m_Heard->m_Heard.begin(), m_Heard->m_Heard.end(), "Input.FirePressed@20"));
    // The held fire key is released when the override takes the input for "InGame".
    m_Input->SetOverride(InputTranslationService::kSlotPauseMenu, "InGame");
    Advance(40);
    EXPECT_EQ(m_Heard->Named("Input.FireReleased"), (std::vector<std::string>{"Input.FireReleased@40"}));
    m_Input->EnableGroup("InGame", false); // forced groups take part even when disabled
    Key(57, true);
    Advance(60);
    EXPECT_EQ(m_Heard->Named("Input.JumpPressed").size(), 2u);
    EXPECT_EQ(m_Heard->Named("Input.FirePressed").size(), 1u);
    m_Input->SetOverride(InputTranslationService::kSlotPauseMenu, nullptr);
    EXPECT_EQ(m_Input->GetFirstGroup(), 0u);
    EXPECT_EQ(m_Input->GetLastGroup(), 18u);
}

// The weapons ask the live service through the control-group seam: a group's enabled bit (an
// unknown name counts as disabled) and the girder's override.
TEST_F(InputTranslationTest, TheWeaponsSeeTheGroupsThroughTheSeam)
{
    ZNControlGroups* groups = ZNGetControlGroups();
    ASSERT_NE(groups, nullptr);
    EXPECT_FALSE(groups->IsControlGroupEnabled("Fire"));
    m_Input->EnableGroup("Fire", true);
    EXPECT_TRUE(groups->IsControlGroupEnabled("Fire"));
    EXPECT_FALSE(groups->IsControlGroupEnabled("NoSuchGroup"));
    groups->SetGirderOverride("InGame");
    EXPECT_EQ(m_Input->GetFirstGroup(), 1u);
    EXPECT_EQ(m_Input->GetLastGroup(), 1u);
    groups->SetGirderOverride(nullptr);
    EXPECT_EQ(m_Input->GetFirstGroup(), 0u);
    EXPECT_EQ(m_Input->GetLastGroup(), 18u);
}

TEST_F(InputTranslationTest, DisablingAGroupReleasesWhatItHolds)
{
    m_Input->EnableGroup("Fire", true);
    Key(57, true);
    m_Input->EnableGroup("", false); // every group
    Advance(20);
    EXPECT_EQ(m_Heard->Named("Input.Fire"),
              (std::vector<std::string>{"Input.FirePressed@20", "Input.FireReleased@20"}));
    Key(57, false); // nothing takes part any more
    Advance(40);
    EXPECT_EQ(m_Heard->Named("Input.Fire").size(), 2u);
}

TEST_F(InputTranslationTest, AnAxisStepsInThirdsAndAThresholdFiresOnce)
{
    m_Input->EnableGroup("GribMoving", true);
    for (float v : {0.2f, 0.3f, 0.34f, 0.5f, 0.7f, 0.97f, 1.0f, 0.6f, 0.4f, 0.2f}) {
        Axis(v);
        Advance(m_Now + 10);
    }
    Advance(m_Now + 20);
    EXPECT_EQ(m_Heard->Named("Input.MoveX"),
              (std::vector<std::string>{"Input.MoveX:0.3333@40", "Input.MoveX:0.6667@60", "Input.MoveX:1.0000@80",
                                        "Input.MoveX:0.3333@100", "Input.MoveX:0.0000@120"}));
    // Past 0.5 once (0.7), not again while beyond, nor at 0.6 on the way back.
    EXPECT_EQ(m_Heard->Named("Input.AimUpPressed").size(), 1u);
    Axis(0.8f);
    Advance(m_Now + 20);
    EXPECT_EQ(m_Heard->Named("Input.AimUpPressed").size(), 2u);
}

TEST_F(InputTranslationTest, AHeldLetterRepeatsAfterHalfASecondThenEveryFiftyMilliseconds)
{
    Advance(100);
    Key(30, true);  // the key types nothing itself: its character is the text input's
    Character('a'); // as the text input reports it after the key
    Advance(660);
    Key(31, false); // releasing any key stops the repeat
    Advance(800);
    std::vector<std::string> typed = m_Heard->Named("Input.KeyTyped");
    EXPECT_EQ(typed,
              (std::vector<std::string>{"Input.KeyTyped:97@120", "Input.KeyTyped:97@620", "Input.KeyTyped:97@660"}));
    Key(82, true);     // keypad 0: its character too comes from the text input
    Character(0x20AC); // any character the layout types (here a euro sign)
    Advance(820);
    EXPECT_EQ(m_Heard->Named("Input.KeyTyped").back(), "Input.KeyTyped:8364@820");
    Key(82, false);
}

struct ControlKeyCase
{
    const char* Case;
    int32_t Key;
    int32_t Typed; // -1: nothing
};

class InputControlKeyTest : public InputTranslationTest, public ::testing::WithParamInterface<ControlKeyCase>
{
};

TEST_P(InputControlKeyTest, ControlKeysTypeTheirCharacterAndPrintableKeysWaitForTheText)
{
    Advance(100);
    Key(GetParam().Key, true);
    Advance(140);
    const std::vector<std::string> typed = m_Heard->Named("Input.KeyTyped");
    if (GetParam().Typed < 0)
        EXPECT_TRUE(typed.empty());
    else
        EXPECT_EQ(typed, (std::vector<std::string>{"Input.KeyTyped:" + std::to_string(GetParam().Typed) + "@120"}));
    Character(0); // no character: nothing typed
    Character(0x110000);
    Advance(160);
    EXPECT_EQ(m_Heard->Named("Input.KeyTyped").size(), typed.size());
}

INSTANTIATE_TEST_SUITE_P(Keys, InputControlKeyTest,
                         ::testing::Values(ControlKeyCase{"Backspace", 14, 8}, ControlKeyCase{"Tab", 15, 9},
                                           ControlKeyCase{"Return", 28, 13}, ControlKeyCase{"KeypadEnter", 156, 13},
                                           ControlKeyCase{"LetterA", 30, -1}, ControlKeyCase{"Keypad7", 71, -1},
                                           ControlKeyCase{"Space", 57, -1}),
                         [](const ::testing::TestParamInfo<ControlKeyCase>& info) {
                             return std::string(info.param.Case);
                         });

TEST_F(InputTranslationTest, WithThePauseMenuInputIsBroadcastAtOnce)
{
    m_Input->EnableGroup("Fire", true);
    Advance(30);
    InputTranslationService::SetPauseMenuShown(true);
    Key(57, true);
    EXPECT_EQ(m_Heard->Named("Input.FirePressed"), (std::vector<std::string>{"Input.FirePressed@30"}));
    // The ring wraps over old records however much is sent at once.
    for (int i = 0; i < 5000; ++i)
        Key(57, (i & 1) != 0);
    EXPECT_EQ(m_Heard->Named("Input.FireReleased").size(), 2500u);
    InputTranslationService::SetPauseMenuShown(false);
}

TEST_F(InputTranslationTest, AGroupRequestDuringAScanWaitsForTheScanToEnd)
{
    m_Input->EnableGroup("Fire", true);
    InputTranslationService::SetPauseMenuShown(true); // broadcast at once, inside the scan
    m_Heard->m_OnHeard = [](const std::string& name) {
        if (name != "Input.FirePressed")
            return;
        static MessageNameHandle s_Enable("Input.EnableGroup", MessageNameHandle::kStatic);
        PointerMessage request(uint16_t(s_Enable.GetId(true)), reinterpret_cast<uintptr_t>("InGame"));
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&request)));
    };
    Key(57, true);
    // InGame (index 1) was scanned before Fire enabled it: no jump from this press.
    EXPECT_TRUE(m_Heard->Named("Input.JumpPressed").empty());
    EXPECT_TRUE(m_Input->FindGroup("InGame")->IsEnabled());
    InputTranslationService::SetPauseMenuShown(false);
}

InputTranslationService* s_MenuClosedBy = nullptr;

TEST_F(InputTranslationTest, AKeyThatClosesTheMenuIsNotHandedToTheGroupsItBringsBack)
{
    // Space cancels the pause menu (its override) and, in "InGame", jumps: the press that closes
    // the menu must not also act in the game it resumes.
    m_Input->EnableGroup("InGame", true);
    m_Input->SetOverride(InputTranslationService::kSlotPauseMenu, "Menu");
    InputTranslationService::SetPauseMenuShown(true);
    Advance(20);
    s_MenuClosedBy = m_Input.Get();
    m_Heard->m_OnHeard = [](const std::string& name) {
        if (name != "Input.MouseWheelDown")
            return;
        InputTranslationService::SetPauseMenuShown(false);
        s_MenuClosedBy->SetOverride(InputTranslationService::kSlotPauseMenu, nullptr);
    };
    Key(57, true);
    Advance(60);
    EXPECT_EQ(m_Heard->Named("Input.MouseWheelDown").size(), 1u);
    EXPECT_TRUE(m_Heard->Named("Input.JumpPressed").empty());
    m_Heard->m_OnHeard = nullptr;
    // The next press is the game's.
    Key(57, false);
    Key(57, true);
    Advance(100);
    EXPECT_EQ(m_Heard->Named("Input.JumpPressed").size(), 1u);
    EXPECT_EQ(m_Heard->Named("Input.MouseWheelDown").size(), 1u);
}

TEST_F(InputTranslationTest, UnknownGroupsAreReportedAndChangeNothing)
{
    XTextStream* log = ZefGetLog();
    ZefPtr<XStream> old(log->GetStream());
    ZefPtr<XStringStream> text(XStringStream::Create());
    log->SetStream(text.Get());
    m_Input->EnableGroup("fire", true); // names are case-sensitive
    m_Input->SetOverride(3, "NoSuchGroup");
    log->SetStream(old.Get());
    const std::string written = text->GetString().GetText();
    EXPECT_NE(written.find("Failed to enable/disable group: fire\nGroup not found!\n"), std::string::npos);
    EXPECT_NE(written.find("Control group not found in 'SetOverride' : NoSuchGroup\r\n"), std::string::npos);
    EXPECT_FALSE(m_Input->FindGroup("Fire")->IsEnabled());
    EXPECT_EQ(m_Input->GetLastGroup(), 18u);
}

TEST_F(InputTranslationTest, MouseMotionIsFlushedAtTheNextUpdate)
{
    InputMouseMessage move;
    move.m_X = 0.5f;
    move.m_Y = -0.25f;
    move.m_RawX = 4;
    EXPECT_TRUE(ZefSucceeded(m_Input->HandleMessage(&move)));
    Advance(40);
    EXPECT_EQ(m_Heard->Named("Input.MouseMoved"), (std::vector<std::string>{"Input.MouseMoved:160,-60@40"}));
    InputMouseMessage wheel;
    wheel.m_Kind = kInputMouseWheel;
    wheel.m_Wheel = 0.5f;
    EXPECT_TRUE(ZefSucceeded(m_Input->HandleMessage(&wheel)));
    Advance(60);
    EXPECT_EQ(m_Heard->Named("Input.MouseWheelUp").size(), 1u);
}

// A group name comes only in a text record: a level script or a peer's input batch may send any
// kind under the name (a number used to be followed as an address). Each is refused, logged once
// per name, and no group changes.
TEST_F(InputTranslationTest, AGroupRequestOfAnotherKindIsRefusedAndChangesNothing)
{
    m_Input->EnableGroup("Fire", true);
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    for (const char* name : {"Input.EnableGroup", "Input.DisableGroup"}) {
        MessageNameHandle handle(name);
        const uint16_t id = uint16_t(handle.GetId(true));
        TaskMessage plain(id);
        IntMessage number(id, 0x1000);
        FloatMessage real(id, 1.5f);
        TwoIntMessage two(id, 0x1000, 0x2000);
        VectorMessage vector(id, 1.0f, 2.0f, 3.0f);
        TwoTextMessage texts(id, "InGame", "Fire");
        for (TaskMessage* record : std::initializer_list<TaskMessage*>{&plain, &number, &real, &two, &vector, &texts}) {
            SCOPED_TRACE(std::string(name) + " as " + typeid(*record).name());
            EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(record)));
            EXPECT_TRUE(m_Input->FindGroup("Fire")->IsEnabled());
            EXPECT_FALSE(m_Input->FindGroup("InGame")->IsEnabled());
        }
        EXPECT_EQ(errors.Occurrences("Message '" + std::string(name) + "' refused"), 1) << errors.Text();
    }
    EXPECT_EQ(errors.Count(), 2);

    // The text forms still work: a name, and no address at all for every group.
    MessageNameHandle enable("Input.EnableGroup");
    MessageNameHandle disable("Input.DisableGroup");
    PointerMessage inGame(uint16_t(enable.GetId(true)), reinterpret_cast<uintptr_t>("InGame"));
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&inGame)));
    EXPECT_TRUE(m_Input->FindGroup("InGame")->IsEnabled());
    PointerMessage every(uint16_t(disable.GetId(true)), 0);
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&every)));
    EXPECT_FALSE(m_Input->FindGroup("InGame")->IsEnabled());
    EXPECT_FALSE(m_Input->FindGroup("Fire")->IsEnabled());
    EXPECT_EQ(errors.Count(), 2);
}

// A device record is known by its id, which says nothing about the record behind it: one of
// another kind under a device id is refused, not read, and nothing is translated.
TEST_F(InputTranslationTest, ADeviceIdOnAnotherKindOfRecordIsRefused)
{
    m_Input->EnableGroup("Fire", true);
    m_Input->EnableGroup("GribMoving", true);
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    for (uint16_t id :
         {kMsgInputKey, kMsgInputCharacter, kMsgInputJoystickButton, kMsgInputJoystickAxis, kMsgInputMouse}) {
        SCOPED_TRACE(id);
        TaskMessage plain(id);
        IntMessage number(id, 57);
        EXPECT_TRUE(ZefSucceeded(m_Input->HandleMessage(&plain)));
        EXPECT_TRUE(ZefSucceeded(m_Input->HandleMessage(&number)));
    }
    Advance(40);
    EXPECT_EQ(m_Heard->m_Heard.size(), 0u);
    EXPECT_EQ(errors.Count(), 5) << errors.Text();
    // The real record under the same id is read.
    Key(57, true);
    Advance(60);
    EXPECT_EQ(m_Heard->Named("Input.FirePressed").size(), 1u);
}

// What another machine's translation may send is declared to the replay store: a bindable action
// in the shape of every binding (each player binds his own), the fixed messages in theirs.
TEST_F(InputTranslationTest, EveryMappedMessageIsDeclaredInTheShapesAnotherMachineMaySendIt)
{
    using Store = ReplayMessageStoreService;
    const auto declared = [](const char* name) {
        std::string kinds;
        const int32_t id = ZNFindMessageId(name);
        for (int kind = 0; kind < Store::kKindCount; ++kind)
            kinds += id != -1 && Store::IsDeclaredInput(uint16_t(id), Store::Kind(kind)) ? char('0' + kind) : '-';
        return kinds;
    };
    Store::ForgetDeclaredInput(); // what other tests recorded
    m_Input->ReloadMappings();
    // kinds: plain, int, two-int, text, float, two-float
    EXPECT_EQ(declared("Input.FirePressed"), "0---45");
    EXPECT_EQ(declared("Input.MoveX"), "0---45");
    EXPECT_EQ(declared("Input.SomeInputFrom"), "---3--");
    EXPECT_EQ(declared("Input.KeyTyped"), "-1----");
    EXPECT_EQ(declared("Input.MouseWheelUp"), "0-----");
    EXPECT_EQ(declared("GameLogic.QuitGame"), "------") << "no input of any machine";
    ControlGroup group;
    (void)m_Input->AddControlMappings(&group, "Fly.Roll.Left.Pressed", "Fly.Roll.Left.Released", nullptr);
    EXPECT_EQ(declared("Fly.Roll.Left.Released"), "0---45") << "bound here or not";
}

} // namespace

ZEF_IMPLEMENT_CLASS(InputHeard, Service)
