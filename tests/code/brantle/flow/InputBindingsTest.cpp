// The default bindings as the game's control groups use them: every group's fixed keys and the
// controls of the default mapping, the options that change a rebuild, the published names, a
// rebinding kept by the save game, and saved bindings that cannot be used.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/InputMappingCheck.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/input/XInputDeviceManager.h"
#include "engine/kernel/input/ZefInputSource.h"
#include "tests/engine/kernel/input/FakeInputSource.h"
#include "tests/support/ErrorReportCapture.h"
#include "tools/databanks/InputMappingValues.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each call builds a fresh record, so a test can edit its own copy and still compare it with
// another untouched default made by a second call.
ZefPtr<InputMappingDetails> DefaultMapping()
{
    ZefPtr<InputMappingDetails> mapping(
        static_cast<InputMappingDetails*>(InputMappingDetails::sClass.CreateInstance()));
    FillPlayerInputMapping(mapping.Get());
    return mapping;
}

// The control of that message or label.
InputEventMappingContainer* ControlOf(InputMappingDetails* mapping, const std::string& name)
{
    // The first control whose message or label equals the name wins, so one name may be either
    // kind: "Input.Fire" is found by its message, "FETXT.Control.Backflip" by its label.
    for (uint32_t c = 0; c < mapping->m_InputEventMappings.GetCount(); ++c) {
        InputEventMappingContainer* control = mapping->m_InputEventMappings[c];
        if (name == control->GetMessage().GetText() || name == control->GetFEResourceID().GetText())
            return control;
    }
    // Callers use the result without a check, so the name they pass has to exist in the mapping.
    return nullptr;
}

// "kind code trigger [axis type] > message" for each mapping of the group, in order.
std::vector<std::string> Described(const ControlGroup& group)
{
    // Keeps the group's own order, which lets a test compare a whole group as one list as well as
    // look for single lines.
    std::vector<std::string> lines;
    for (const auto& mapping : group.Mappings) {
        std::string line = std::to_string(mapping->Kind) + " " + std::to_string(mapping->Code) + " " +
                           std::to_string(mapping->Trigger);
        // The axis type appears for axis mappings alone, so their lines carry four numbers and the
        // others three: "1 1 1 3 > Input.Menu.Up" is axis 1, pressed, axis type 3, while "0 28 1 >
        // Input.Menu.Select" is key 28, pressed.
        if (mapping->Kind == kCMK_JoystickAxis)
            line += " " + std::to_string(mapping->AxisType);
        lines.push_back(line + " > " + mapping->Message.GetName());
    }
    return lines;
}

// Compares whole lines and ignores position and repeats. A true result says nothing about what
// else the group holds, so a test that a binding is gone needs its own EXPECT_FALSE.
bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& held : lines)
        if (held == line)
            return true;
    return false;
}

// Fixture around one translation service. A test puts its values in the data banks, starts the
// service, and then reads the built groups through Group() or the record in use through Live().
// The option values added in SetUp are all zero, so an inverted axis or a changed group comes from
// what the test itself sets.
class InputBindingsTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        for (const char* name : {"Camera.InvertX", "Camera.InvertY", "Camera.InvertYFP"})
            AddValue(name, int32_t(0));
        AddValue("Game.Scope", int32_t(0));
    }
    void TearDown() override
    {
        // The service is released while the base fixture's state still stands, and the hooks go
        // back to default-constructed ones so that nothing a test installed reaches the next.
        m_Input = nullptr;
        ZNGetFlowHooks() = ZNFlowHooks();
        FlowTest::TearDown();
    }
    void StartInput()
    {
        // The service runs as a task, and the pass at time 10 gives it its first turn. Tests that
        // pass further times continue upward from there.
        m_Input = static_cast<InputTranslationService*>(InputTranslationService::sClass.CreateInstance());
        m_Tasks->AddTask(m_Input.Get());
        Pass(10);
    }
    std::vector<std::string> Group(const char* name)
    {
        // A missing group fails the test here and then reads as an empty list, so the test can
        // carry on. This check is what tells a group that does not exist from one that exists
        // without mappings.
        const ControlGroup* group = m_Input->FindGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group != nullptr ? Described(*group) : std::vector<std::string>{};
    }
    // Hands out the record held in the data bank rather than a copy. Edits made through it are
    // therefore what the next ReloadMappings() works from.
    InputMappingDetails* Live()
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("InputMapping", &record), S_OK);
        return static_cast<InputMappingDetails*>(record);
    }
    // Saves the mapping as the player's save game and starts again from it (the defaults beside).
    void RestartWithSavedMapping(InputMappingDetails* saved)
    {
        // The first reset leaves the mapping as the value this helper then writes to the save. The
        // second drops it from memory again, so a mapping found later cannot be the object passed
        // in. A failed ASSERT here leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(ZefSucceeded(m_Data->Reset()));
        AddValue("InputMapping", saved, kDB_SaveGame);
        ASSERT_EQ(WriteSaveGame(), S_OK);
        ASSERT_TRUE(ZefSucceeded(m_Data->Reset()));
        // The reset also took the values SetUp had added, so they are put back before the service
        // or the load can ask for them.
        for (const char* name : {"Camera.InvertX", "Camera.InvertY", "Camera.InvertYFP"})
            AddValue(name, int32_t(0));
        AddValue("Game.Scope", int32_t(0));
        // Only the defaults are added, under their own name. "InputMapping" itself is left out, so
        // Live() finds a record afterwards only if the load has put one there.
        AddValue("DefInputMapping", DefaultMapping().Get(), kDB_Tweak);
        // The service is started on the first call and kept on later ones. A test that restarts in
        // a loop thus sends each saved mapping through the same running service, which must
        // replace the groups of the round before.
        if (!m_Input)
            StartInput();
        // Comes last, with the defaults and the service already in place. Callers read the groups
        // straight afterwards without asking for a reload, so they also check that loading
        // rebuilds them.
        AppDataService::LoadSaveGameAndSettings();
    }
    // Null until StartInput() runs, which RestartWithSavedMapping() uses to tell whether a service
    // is already there.
    ZefPtr<InputTranslationService> m_Input;
};

// The table samples each group: a listed line must be present, but an extra mapping goes
// unnoticed. Only the fire group is compared as a complete, ordered list.
TEST_F(InputBindingsTest, TheDefaultControlsSendTheirMessagesInEveryGroup)
{
    AddValue("InputMapping", DefaultMapping().Get());
    StartInput();
    // Kinds: 0 key, 1 pad axis (then its axis type), 2 pad button, 3 mouse movement, 4 wheel,
    // 5 mouse button. Triggers: 1 press, 0 release.
    struct Case
    {
        const char* Group;
        // Written exactly as Described() prints it, since Holds() compares the full text.
        const char* Line;
    };
    // One input may send several messages, and its meaning depends on the group. In "Menu",
    // pressing key 28 sends both Input.Menu.Select and Input.QuitMovie.Pressed. Key 23 closes the
    // panel in "Menu" but opens it in "InGame", and key 57 fires in "Fire" but sends
    // Input.FireUtilPressed in "UtilityFire", where key 45 does the firing.
    const Case cases[] = {
        {"Menu", "0 1 1 > App.Pause"},
        {"Menu", "5 0 0 > Input.QuitMovie.Released"},
        {"Menu", "0 28 1 > Input.Menu.Select"},
        {"Menu", "0 28 1 > Input.QuitMovie.Pressed"}, // Return skips a movie
        {"Menu", "0 28 0 > Input.QuitMovie.Released"},
        {"Menu", "0 200 0 > Input.Menu.Up.Release"},
        {"Menu", "1 1 1 3 > Input.Menu.Up"}, // the menus' group takes the outer threshold
        {"Menu", "1 1 0 3 > Input.Menu.Up.Release"},
        {"Menu", "2 0 1 > Input.Menu.Select"},
        {"Menu", "2 1 1 > Input.QuitMovie.Pressed"},
        {"Menu", "5 2 1 > Input.ClosePanelPressed"},
        {"Menu", "0 23 1 > Input.ClosePanelPressed"}, // the weapon panel's key closes it again
        {"Menu", "0 88 1 > Chat.ToggleConsole"},
        {"Menu", "0 211 1 > Input.Menu.Delete"}, // the on-screen keyboard's keys
        {"Menu", "0 58 1 > Input.Menu.Caps"},
        {"Menu", "0 58 0 > Input.Menu.CapsReleased"},
        {"Menu", "0 15 1 > Input.Menu.AcceptKeys"},
        {"InGame", "3 0 1 > Camera.MouseMoved"},
        {"InGame", "0 2 1 > Input.Fuse1Pressed"},
        {"InGame", "0 6 1 > Input.Fuse5Pressed"},
        {"InGame", "0 19 1 > Input.FusePressed"},
        {"InGame", "0 47 1 > Input.BouncePressed"}, // V: the grenade's bounce
        {"InGame", "0 50 1 > Input.ToggleManualCamera"},
        {"InGame", "0 87 1 > Input.F11Pressed"},
        {"InGame", "5 2 1 > Input.OpenPanelPressed"},
        {"InGame", "0 23 1 > Input.OpenPanelPressed"}, // the weapon panel opens from the keyboard (I)
        {"UtilityGirder", "0 23 1 > Input.OpenPanelPressed"},
        {"InGame", "0 15 1 > Input.GribSelectPressed"},
        {"InGame", "0 200 1 > Input.Jetpack.ForwardPressed"},
        {"InGame", "0 31 1 > Camera.ForwardPressed"}, // backward drives the camera forward
        {"InGame", "0 28 1 > Camera.Cancel"},
        {"InGame", "5 1 1 > Camera.MouseMiddlePressed"},
        {"InGame", "4 0 1 > Camera.MouseZoom"},
        {"GribAiming", "0 200 1 > Input.AimUpPressed"},
        {"GribAiming", "1 3 0 1 > Input.AimUpReleased"},
        {"GribFirstPersonAiming", "3 0 1 > Input.AimMouse"},
        {"GribFirstPersonAiming", "0 17 1 > Input.AimUpPressed"},
        {"GribFirstPersonAiming", "0 12 1 > Input.ZoomOutPressed"},
        {"GribMoving", "0 17 1 > Input.MoveForwardPressed"},
        {"GribMoving", "1 1 1 1 > Input.MoveForwardPressed"}, // the stick's negative side, inner threshold
        {"GribMoving", "1 0 1 2 > Input.MoveRightPressed"},
        {"GribMoving", "0 28 1 > Input.JumpPressed"},
        {"GribMoving", "2 1 0 > Input.JumpReleased"},
        {"GribRoping", "0 17 0 > NinjaRope.Shorten.Off"},
        {"UtilityGirder", "0 57 1 > Girder.Place"},
        {"UtilityGirder", "0 45 1 > Girder.Cancel"},
        {"UtilityGirder", "0 33 0 > Girder.Raise.Released"},
        {"Flying", "0 16 1 > Fly.Roll.Left.Pressed"},
        {"Flying", "2 5 0 > Fly.Roll.Right.Released"},
        {"CameraSelect", "0 48 1 > Input.BlimpViewPressed"},
        {"Fire", "0 20 1 > Input.TauntPressed"},
        {"UtilityFire", "0 57 1 > Input.FireUtilPressed"},
        {"UtilityFire", "0 45 1 > Input.FirePressed"},
        {"CrateChuteRelease", "2 0 1 > Crate.LooseChute"},
        {"Spectator", "0 31 1 > SpectateCam.ForwardPressed"},
        {"Spectator", "0 46 1 > SpectateCam.ResetPressed"},
        {"Spectator", "4 0 1 > SpectateCam.MouseZoom"},
        {"NetworkSpectator", "0 1 1 > App.Pause"},
        {"AttractMode", "2 11 1 > FCS.QuitAttractMode"},
        {"ManualCam", "0 50 1 > Input.ToggleManualCamera"},
        {"EFMVMovie", "2 2 1 > Input.QuitEFMV"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Holds(Group(c.Group), c.Line)) << c.Group << ": " << c.Line;
    // The taunt's mapping first, then each binding of the fire control on press and release.
    EXPECT_EQ(Group("Fire"), (std::vector<std::string>{"0 20 1 > Input.TauntPressed", "0 57 1 > Input.FirePressed",
                                                       "0 57 0 > Input.FireReleased", "2 0 1 > Input.FirePressed",
                                                       "2 0 0 > Input.FireReleased"}));
    // Both groups must exist and yet hold no mappings: Group() reports a missing one as a failure,
    // so an empty list alone would not pass.
    EXPECT_TRUE(Group("ControllerRemoved").empty());
    EXPECT_TRUE(Group("XboxSignIn").empty());
    // A network spectator has no reset, chute or local camera.
    EXPECT_EQ(Group("NetworkSpectator").size() + 5, Group("Spectator").size());
}

// Two services take part: the input service watches the devices, and the translation service runs
// beside it while the noter counts the messages sent. The count is cumulative, so it must go from
// 0 to 1 on the unplugging and stay at 1 when the pad returns.
TEST_F(InputBindingsTest, AnUnpluggedControllerTellsTheMenusItIsGone)
{
    RegisterVocabulary();
    MessageNoter* noter = Noter({"FE.ControllerLost"});
    FakeInputSource devices(2);
    // The fake source is installed before the input service is created, so the service meets the
    // two fake pads and not the machine's real devices.
    ZefSetInputSource(&devices);
    ZefPtr<InputService> input(static_cast<InputService*>(InputService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(input.Get()), kNoTask);
    StartInput();
    // One step of the test: the device manager is updated by hand, then the tasks run at the given
    // time. The times have to keep rising from one call to the next. A failed ASSERT inside leaves
    // just this lambda.
    const auto poll = [&](uint32_t time) {
        ASSERT_NE(input->GetDeviceManager(), nullptr);
        (void)input->GetDeviceManager()->Update();
        Pass(time);
    };
    poll(20);
    poll(40);
    EXPECT_EQ(noter->Count("FE.ControllerLost"), 0u) << "two pads plugged in from the start";
    // Device 3 is the second of the two pads, so one pad stays attached and the message must come
    // even though a controller is left.
    devices.SetAttached(3, false);
    // This waits in real time, because the times given to Pass() are just numbers and do not move
    // the clock. The extra 5 ms carry the wait past the settle time before the device change is
    // polled.
    std::this_thread::sleep_for(std::chrono::milliseconds(InputService::kSettleMs + 5));
    poll(60);
    poll(80);
    EXPECT_EQ(noter->Count("FE.ControllerLost"), 1u) << "the second pad is gone";
    devices.SetAttached(3, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(InputService::kSettleMs + 5));
    poll(100);
    poll(120);
    EXPECT_EQ(noter->Count("FE.ControllerLost"), 1u) << "plugging it back in loses nothing";
    // Both services leave the task list and one more pass runs before the source is taken away, so
    // neither is still at work when the fake goes.
    m_Tasks->RemoveTask(m_Input->GetTaskId());
    m_Tasks->RemoveTask(input->GetTaskId());
    Pass(140);
    // The fake lives on this function's stack, so it must be uninstalled before the test returns.
    ZefSetInputSource(nullptr);
}

// Changes a switch-like control, a binding's kind and a stored option together, then checks that a
// single rebuild picks up all three.
TEST_F(InputBindingsTest, TheOptionsAndTheWheelChoiceTakeEffectOnARebuild)
{
    ZefPtr<InputMappingDetails> mapping = DefaultMapping();
    AddValue("InputMapping", mapping.Get());
    StartInput();
    InputMappingDetails* live = Live();
    // An option control keeps its value in the key field of its first binding. With 1 here, key 28
    // sends Input.JumpBackPressed in place of Input.JumpPressed, while its Camera.Cancel in
    // "InGame" is untouched.
    ControlOf(live, "FETXT.Control.Backflip")->m_InputMappings[0]->m_Key = 1;
    // Type and key are changed together because the type decides how the number is read. With
    // zooming moved from the mouse to key 13, "InGame" loses its wheel mapping and gains "0 13 1 >
    // Camera.ZoomInPressed".
    ControlOf(live, "FETXT.Control.ZoomIn")->m_InputMappings[0]->m_Type = kIM_Keyboard;
    ControlOf(live, "FETXT.Control.ZoomIn")->m_InputMappings[0]->m_Key = 13;
    ASSERT_TRUE(ZefSucceeded(ZNSetDataInt("Camera.InvertY", 1)));
    m_Input->ReloadMappings();
    EXPECT_TRUE(Holds(Group("GribMoving"), "0 28 1 > Input.JumpBackPressed"));
    EXPECT_FALSE(Holds(Group("GribMoving"), "0 28 1 > Input.JumpPressed"));
    EXPECT_TRUE(Holds(Group("InGame"), "0 28 1 > Camera.Cancel"));
    EXPECT_FALSE(Holds(Group("InGame"), "4 0 1 > Camera.MouseZoom"));
    EXPECT_TRUE(Holds(Group("InGame"), "0 13 1 > Camera.ZoomInPressed"));
    const ControlGroup* inGame = m_Input->FindGroup("InGame");
    ASSERT_NE(inGame, nullptr);
    // The flag is read from the group's first mapping, so the place matters: a mapping added ahead
    // of it would change which one is tested here and in the switches' test.
    EXPECT_EQ(inGame->Mappings[0]->InvertY, 1);
    // A control the mapping lacks adds nothing; the group's other mappings stay.
    ControlGroup group;
    // The same group is used for both calls. The exact list below holds the second call's mappings
    // alone, which shows that the failed call left nothing behind.
    EXPECT_EQ(m_Input->AddControlMappings(&group, "Input.NoSuchPressed", "Input.NoSuchReleased", nullptr), E_FAIL);
    // Each binding of a control yields a press and a release mapping, so the two bindings, key 16
    // and pad button 4, give four lines.
    EXPECT_EQ(m_Input->AddControlMappings(&group, "Fly.Roll.Left.Pressed", "Fly.Roll.Left.Released", nullptr), S_OK);
    EXPECT_EQ(Described(group),
              (std::vector<std::string>{"0 16 1 > Fly.Roll.Left.Pressed", "0 16 0 > Fly.Roll.Left.Released",
                                        "2 4 1 > Fly.Roll.Left.Pressed", "2 4 0 > Fly.Roll.Left.Released"}));
}

// "/INVERTMOUSETP" turns the camera's mouse look over and "/INVERTMOUSEFP" first-person aiming,
// each for the run, whatever the saved options say.
TEST_F(InputBindingsTest, TheInvertMouseSwitchesTurnTheirMouseOver)
{
    struct Case
    {
        bool ThirdPerson, FirstPerson;
    };
    // Camera.InvertY and its companions are still 0 from SetUp, so an inverted mapping below can
    // come only from the switches.
    AddValue("InputMapping", DefaultMapping().Get());
    StartInput();
    // The first case is the baseline. The other two set one switch at a time, which would show a
    // switch acting on the wrong group.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.ThirdPerson << c.FirstPerson);
        GetAppData()->InvertMouseThirdPerson = c.ThirdPerson;
        GetAppData()->InvertMouseFirstPerson = c.FirstPerson;
        m_Input->ReloadMappings();
        // The groups are looked up again after each reload, since a pointer from an earlier round
        // may not outlive the rebuild.
        const ControlGroup* look = m_Input->FindGroup("InGame");
        const ControlGroup* aim = m_Input->FindGroup("GribFirstPersonAiming");
        ASSERT_NE(look, nullptr);
        ASSERT_NE(aim, nullptr);
        EXPECT_EQ(look->Mappings[0]->InvertY, c.ThirdPerson ? 1 : 0);
        EXPECT_EQ(aim->Mappings[0]->InvertY, c.FirstPerson ? 1 : 0);
    }
    // The application data outlives the loop, so both switches are put back for whatever runs
    // next.
    GetAppData()->InvertMouseThirdPerson = false;
    GetAppData()->InvertMouseFirstPerson = false;
}

// Publishing needs no running service: PublishControlNames() is static and works from the mapping
// and texts in the data banks, so StartInput() is never called here.
TEST_F(InputBindingsTest, TheControlsTextsNameTheirBindings)
{
    AddValue("InputMapping", DefaultMapping().Get());
    for (const char* name :
         {"FETXT.Control.Forwards", "FETXT.Control.Backwards", "FETXT.Control.Left", "FETXT.Control.Right",
          "FETXT.Control.Fire", "FETXT.Control.ZoomIn", "FETXT.Control.MenuUp", "FETXT.Control.Sensitivity",
          "FETXT.Control.Fuse", "FETXT.Control.FuseUp", "Button.Movement", "Button.Aim", "FETXT.Control.Ninja.Lengthen",
          "FETXT.Control.Ninja.Backwards"})
        AddValue(name, "");
    // The number in a text's name is the binding's code: fire is on key 57, so it reads "Space".
    // No such text is added for the letter keys, whose names therefore come from the keyboard
    // layout.
    AddValue("FETXT.KeyName57", "Space");
    AddValue("FETXT.MouseButton9", "Mouse wheel up");
    // Names the axis as a whole; the side is added after it, which makes menu up "Left stick Y -".
    AddValue("FETXT.JoyAxis1", "Left stick Y");
    AddValue("FETXT.Mouse", "Mouse");
    // A value is set beforehand so that an overwrite would show. The control is an option and not
    // a binding, and publishing must leave "Medium" alone.
    ASSERT_TRUE(ZefSucceeded(ZNSetDataString("FETXT.Control.Sensitivity", "Medium")));
    InputTranslationService::PublishControlNames();
    const struct
    {
        const char* Name;
        // The "Button." entries can gather several controls in one text: Button.Movement joins
        // four keys with commas, in the order forwards, backwards, left, right.
        const char* Text;
    } cases[] = {
        {"FETXT.Control.Fire", "Space"},
        {"FETXT.Control.ZoomIn", "Mouse wheel up"},
        {"FETXT.Control.MenuUp", "Left stick Y -"},
        {"FETXT.Control.Forwards", "W"}, // a letter is the layout's character
        {"FETXT.Control.Fuse", "R"},
        {"FETXT.Control.FuseUp", "R"},
        {"Button.Movement", "W, S, A, D"},
        {"Button.Aim", "Mouse"},
        {"FETXT.Control.Ninja.Lengthen", "W"},
        {"FETXT.Control.Ninja.Backwards", "A"},
        {"FETXT.Control.Sensitivity", "Medium"}, // an option keeps what its page shows
    };
    for (const auto& c : cases) {
        const char* text = nullptr;
        ASSERT_EQ(ZNGetDataString(c.Name, &text), S_OK) << c.Name;
        EXPECT_STREQ(text, c.Text) << c.Name;
    }
}

// Follows a changed binding all the way: written to the save, dropped from memory, loaded again,
// and then looked for both in the record and in the groups built from it.
TEST_F(InputBindingsTest, ARebindingIsKeptByTheSaveGame)
{
    ZefPtr<InputMappingDetails> rebound = DefaultMapping();
    // Only the first binding, the key, is changed; the pad button in the second place keeps its
    // default.
    ControlOf(rebound.Get(), "Input.Fire")->m_InputMappings[0]->m_Key = 29; // left Ctrl fires
    ControlOf(rebound.Get(), "FETXT.Control.Backflip")->m_InputMappings[0]->m_Key = 1;
    {
        // The capture lasts just for the restart. No report about key bindings means that the
        // saved record was accepted and not replaced.
        ErrorReportCapture errors;
        RestartWithSavedMapping(rebound.Get());
        EXPECT_EQ(errors.Occurrences("key bindings"), 0) << errors.Text();
    }
    EXPECT_EQ(ControlOf(Live(), "Input.Fire")->m_InputMappings[0]->m_Key, 29u);
    EXPECT_TRUE(Holds(Group("Fire"), "0 29 1 > Input.FirePressed"));
    // The old key must be gone as well: a rebinding replaces the default and does not add to it.
    EXPECT_FALSE(Holds(Group("Fire"), "0 57 1 > Input.FirePressed"));
    EXPECT_TRUE(Holds(Group("GribMoving"), "0 28 1 > Input.JumpBackPressed"));
}

// Each case spoils one thing in a fresh default mapping and is tried twice: directly against the
// checker, which must give the expected reason, and then through a save and load, which must
// report it once and carry on with usable bindings.
TEST_F(InputBindingsTest, SavedBindingsThatCannotBeUsedGiveWayToTheDefaults)
{
    using Edit = std::function<void(InputMappingDetails*)>;
    // Returns a function that fetches the first binding of the named control. The name is captured
    // by value, so the returned function does not depend on this call's arguments.
    const auto binding = [](const char* name) {
        return
            [name](InputMappingDetails* m) -> InputDetailsContainer* { return ControlOf(m, name)->m_InputMappings[0]; };
    };
    const struct
    {
        // A fragment of the explanation, looked for in the checker's text and in the error report.
        // It must be distinctive enough to occur exactly once in the report.
        const char* Reason;
        // Makes the single change under test. Key 0xFFFFFFFF, for instance, must be refused as
        // 4294967295 and not slip under the limit of 255 as -1, and moving the jump to key 57
        // makes it collide with fire.
        Edit Change;
    } cases[] = {
        {"is not a control of the game",
         [](InputMappingDetails* m) { ControlOf(m, "Input.Fire")->m_Message = "Input.Teleport"; }},
        {"controls where the game has",
         [](InputMappingDetails* m) { (void)m->m_InputEventMappings.Append(m->m_InputEventMappings[0]); }},
        {"key code 300 is beyond 255", [&](InputMappingDetails* m) { binding("Input.Fire")(m)->m_Key = 300; }},
        {"key code 0 is no key", [&](InputMappingDetails* m) { binding("Input.Fire")(m)->m_Key = 0; }},
        {"key code 4294967295 is beyond",
         [&](InputMappingDetails* m) { binding("Input.Jump")(m)->m_Key = 0xFFFFFFFFu; }},
        {"mouse button 11 is beyond 10",
         [&](InputMappingDetails* m) { binding("FETXT.Control.ZoomIn")(m)->m_Key = 11; }},
        {"pad axis side 7",
         [](InputMappingDetails* m) { ControlOf(m, "Input.MoveLeft")->m_InputMappings[1]->m_JoystickAxis = 7; }},
        {"pad button 500 is beyond",
         [](InputMappingDetails* m) { ControlOf(m, "Input.Fire")->m_InputMappings[1]->m_Key = 500; }},
        {"option value 5 is beyond 1", [&](InputMappingDetails* m) { binding("FETXT.Control.InvertY")(m)->m_Key = 5; }},
        {"a binding of the wrong kind",
         [&](InputMappingDetails* m) { binding("FETXT.Control.Sensitivity")(m)->m_Type = kIM_Keyboard; }},
        {"share one binding", [&](InputMappingDetails* m) { binding("Input.Jump")(m)->m_Key = 57; }},
        {"bindings where the game has",
         [](InputMappingDetails* m) { (void)ControlOf(m, "Input.Fire")->m_InputMappings.Remove(1); }},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so one case's damage cannot cause the refusal expected of the
        // next.
        ZefPtr<InputMappingDetails> hostile = DefaultMapping();
        c.Change(hostile.Get());
        std::string why;
        ZefPtr<InputMappingDetails> defaults = DefaultMapping();
        // The mapping on trial comes first and the one it is measured against second; the reason
        // arrives in the string.
        EXPECT_FALSE(ZNCheckInputMapping(*hostile, *defaults, &why)) << c.Reason;
        EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
        {
            // A new capture for each case makes the counts of 1 below apply to this restart alone.
            ErrorReportCapture errors;
            RestartWithSavedMapping(hostile.Get());
            EXPECT_EQ(errors.Occurrences("The saved key bindings cannot be used ("), 1) << errors.Text();
            EXPECT_EQ(errors.Occurrences(c.Reason), 1) << errors.Text();
        }
        InputMappingDetails* live = Live();
        ASSERT_NE(live, nullptr);
        // The record now in use has to pass the check that the saved one failed, so the refused
        // bindings cannot have stayed in place.
        EXPECT_TRUE(ZNCheckInputMapping(*live, *defaults, &why)) << c.Reason << ": " << why;
        // Fire and jump are looked at because several cases spoil these controls; both must be
        // back on their default keys.
        EXPECT_TRUE(Holds(Group("Fire"), "0 57 1 > Input.FirePressed")) << c.Reason;
        EXPECT_TRUE(Holds(Group("GribMoving"), "0 28 1 > Input.JumpPressed")) << c.Reason;
    }
    // The defaults themselves pass, and allowing a duplicate lets two controls share a key.
    ZefPtr<InputMappingDetails> shared = DefaultMapping();
    // The same change that was refused above as sharing one binding: jump and fire are both on key
    // 57.
    ControlOf(shared.Get(), "Input.Jump")->m_InputMappings[0]->m_Key = 57;
    std::string why;
    // An unedited mapping must pass, or the refusals above would prove nothing about the edits.
    EXPECT_TRUE(ZNCheckInputMapping(*DefaultMapping(), *DefaultMapping(), &why)) << why;
    *ControlOf(shared.Get(), "Input.Jump")->m_AllowedDuplacates.Edit(1) = 11; // the fire control's place
    // The mapping passes although the keys still clash. Of the two controls, only the jump's list
    // was edited, to name place 11.
    EXPECT_TRUE(ZNCheckInputMapping(*shared, *DefaultMapping(), &why)) << why;
}

} // namespace
