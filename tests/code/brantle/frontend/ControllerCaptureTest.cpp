// The controller-input capture: the first acceptable key, button, wheel or stick push becomes the
// control's first binding and the set-up hears "SetInput" three frames later; reserved keys are
// passed over, a pushed stick holds the pop-up until it is back near the centre, Escape cancels,
// and a control of the escape-only group takes nothing else.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/InputDetailsContainer.h"
#include "code/brantle/data/player/InputEventMappingContainer.h"
#include "code/brantle/frontend/ZNFE_GetControllerInputEntity.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

namespace {

// Drives the capture entity by hand: a test stores the control to be bound, passes raw input
// records in and calls Update itself in place of the frame loop. Results are read from the stored
// control's first binding and from the messages noted. The control has to be stored before
// Initialise, which takes the capture's mode from the control's group.
class ControllerCaptureTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // Notes the two messages that matter: the one that tells the set-up about a new binding
        // and the one that closes the pop-up.
        m_Noter = Noter({"ZNMsg.ControllerSetup", "ZNMsg.KillPopUpNamed"});
    }
    void AddControl(uint8_t group, const char* label, bool withBinding)
    {
        ZefPtr<InputEventMappingContainer> control(
            static_cast<InputEventMappingContainer*>(InputEventMappingContainer::sClass.CreateInstance()));
        control->m_Group = group;
        control->m_FEResourceID = XString(label);
        // The old binding, key 30 on the keyboard, is a marker: a test can tell that a capture
        // replaced it when the key or the type differs. Without it the control starts with an
        // empty list.
        if (withBinding) {
            ZefPtr<InputDetailsContainer> old(
                static_cast<InputDetailsContainer*>(InputDetailsContainer::sClass.CreateInstance()));
            old->m_Type = kIM_Keyboard;
            old->m_Key = 30;
            ASSERT_EQ(control->m_InputMappings.Append(old.Get()), S_OK);
        }
        AddValue<XContainer*>("Q.ControllerInput", control.Get());
    }
    static const InputDetailsContainer* Binding()
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("Q.ControllerInput", &record), S_OK);
        const auto* control = static_cast<const InputEventMappingContainer*>(record);
        // Null means the control has no binding at all, so tests assert on the pointer before they
        // read through it where the capture has to supply the binding.
        return control->m_InputMappings.GetCount() > 0 ? control->m_InputMappings[0] : nullptr;
    }
    // The frame number starts again at 0 on each call, so two calls in a row repeat numbers. The
    // wait has to count calls to Update: 2 frames and then 1 more pass 0, 1, 0 and still make
    // three.
    void Frames(ZNFE_GetControllerInputEntity& capture, int n)
    {
        for (int i = 0; i < n; ++i)
            capture.Update(uint32_t(i));
    }
    static InputMouseMessage Mouse(int32_t kind, int32_t button)
    {
        InputMouseMessage mouse;
        mouse.m_Kind = kind;
        mouse.m_Button = button;
        return mouse;
    }

    MessageNoter* m_Noter = nullptr;
};

TEST_F(ControllerCaptureTest, ReservedKeysArePassedOverAndTheNextKeyIsTaken)
{
    EXPECT_TRUE(ZNFE_GetControllerInputEntity::IsReservedKey(63)); // F5
    EXPECT_TRUE(ZNFE_GetControllerInputEntity::IsReservedKey(4));  // the digit 3
    EXPECT_FALSE(ZNFE_GetControllerInputEntity::IsReservedKey(57));
    AddControl(0, "FETXT.Control.Fire", true);
    ZNFE_GetControllerInputEntity capture;
    capture.Initialise();
    // Two keys known to be reserved and two more codes that must be passed over as well. All are
    // sent as presses, so the key itself is the reason they are ignored.
    for (int32_t key : {63, 4, 183, 234}) {
        const InputKeyMessage press(key, 1);
        capture.OnRawInput(&press);
    }
    // A countdown of 0 means nothing has been captured yet.
    EXPECT_EQ(capture.GetCountdown(), 0);
    // The second argument is 0 for a release. Key 57 is acceptable, as the press below shows, so a
    // release must not count as a choice.
    const InputKeyMessage release(57, 0);
    capture.OnRawInput(&release);
    EXPECT_EQ(capture.GetCountdown(), 0);
    const InputKeyMessage space(57, 1);
    capture.OnRawInput(&space);
    ASSERT_NE(Binding(), nullptr);
    EXPECT_EQ(Binding()->m_Type, kIM_Keyboard);
    EXPECT_EQ(Binding()->m_Key, 57u);
    const InputKeyMessage late(44, 1); // the capture is made: later input is passed over
    capture.OnRawInput(&late);
    EXPECT_EQ(Binding()->m_Key, 57u);
    // Two frames are one short of the wait, so nothing is sent yet; the third frame sends both
    // messages, once each.
    Frames(capture, 2);
    EXPECT_EQ(m_Noter->Count("ZNMsg.ControllerSetup"), 0u);
    EXPECT_FALSE(capture.IsFinished());
    Frames(capture, 1);
    EXPECT_EQ(m_Noter->Count("ZNMsg.ControllerSetup"), 1u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUpNamed"), 1u);
    capture.Shutdown();
}

TEST_F(ControllerCaptureTest, APushedStickHoldsThePopUpUntilItIsBackNearTheCentre)
{
    AddControl(0, "FETXT.Control.Left", false); // no binding yet: one is made
    ZNFE_GetControllerInputEntity capture;
    capture.Initialise();
    // A push of 0.4 is too weak to count as a choice, while 0.9 below is taken, so slight drift
    // does not bind an axis.
    const InputJoystickAxisMessage small(0, 1, -0.4f);
    capture.OnRawInput(&small);
    EXPECT_EQ(capture.GetCountdown(), 0);
    const InputJoystickAxisMessage left(0, 1, -0.9f);
    capture.OnRawInput(&left);
    ASSERT_NE(Binding(), nullptr);
    EXPECT_EQ(Binding()->m_Type, kIM_JoystickAxis);
    EXPECT_EQ(Binding()->m_JoystickAxis, 1u);
    // Well past the three frames a key needs, yet nothing is sent, because the stick is still
    // pushed. Closing now would let the held stick act on the screen behind.
    Frames(capture, 10);
    EXPECT_EQ(m_Noter->Count("ZNMsg.ControllerSetup"), 0u);
    // This record differs from the captured one in its second value, the axis: 2 instead of 1. An
    // axis at rest must not release the wait for another one.
    const InputJoystickAxisMessage otherDevice(0, 2, 0.0f);
    capture.OnRawInput(&otherDevice);
    Frames(capture, 10);
    EXPECT_EQ(m_Noter->Count("ZNMsg.ControllerSetup"), 0u);
    // The stick need not reach exactly 0: at -0.2 it counts as back, and three more frames are
    // then enough.
    const InputJoystickAxisMessage back(0, 1, -0.2f);
    capture.OnRawInput(&back);
    Frames(capture, 3);
    EXPECT_EQ(m_Noter->Count("ZNMsg.ControllerSetup"), 1u);
    capture.Shutdown();
}

TEST_F(ControllerCaptureTest, EscapeCancelsAndTheWheelIsOnlyForZooming)
{
    // Taken says that the old binding was changed, Told that ControllerSetup was sent. They differ
    // for Escape in group 0, which changes the binding without telling the set-up.
    struct Case
    {
        uint8_t Group;
        const char* Label;
        int32_t Kind; // a mouse record kind, or -1 for Escape, -2 for a joystick button
        bool Taken;
        bool Told;
    };
    // Group 1 takes neither mouse nor joystick buttons, and Escape leaves its binding alone. The
    // wheel is accepted for the ZoomIn label and refused for Fire in the same group, so there the
    // label decides and not the group.
    const Case cases[] = {
        {0, "FETXT.Control.Fire", -1, true, false},
        {1, "FETXT.Control.Fire", -1, false, false},
        {0, "FETXT.Control.ZoomIn", kInputMouseWheel, true, true},
        {0, "FETXT.Control.Fire", kInputMouseWheel, false, false},
        {0, "FETXT.Control.Fire", kInputMouseButtonDown, true, true},
        {1, "FETXT.Control.Fire", kInputMouseButtonDown, false, false},
        {1, "FETXT.Control.Fire", -2, false, false},
        {2, "FETXT.Control.Fire", -2, true, true},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once, so each case first tears that down and then
        // starts with an empty store and a new noter. The last SetUp is matched by the framework's
        // own TearDown.
        TearDown();
        SetUp();
        AddControl(c.Group, c.Label, true);
        ZNFE_GetControllerInputEntity capture;
        capture.Initialise();
        EXPECT_EQ(capture.GetMode(), c.Group);
        if (c.Kind == -1) {
            const InputKeyMessage escape(1, 1);
            capture.OnRawInput(&escape);
        } else if (c.Kind == -2) {
            const InputJoystickButtonMessage button(5, 0, 1);
            capture.OnRawInput(&button);
        } else {
            const InputMouseMessage mouse = Mouse(c.Kind, 1);
            capture.OnRawInput(&mouse);
        }
        Frames(capture, 3);
        // True when the first binding is no longer the marker, keyboard key 30, that AddControl
        // put there.
        EXPECT_EQ(Binding()->m_Key != 30u || Binding()->m_Type != kIM_Keyboard, c.Taken) << c.Label << " " << c.Kind;
        EXPECT_EQ(m_Noter->Count("ZNMsg.ControllerSetup"), c.Told ? 1u : 0u) << c.Label << " " << c.Kind;
        // Escape closes the pop-up even in group 1, where nothing is taken. Other input that is
        // refused leaves it open.
        const bool closes = c.Taken || c.Kind == -1;
        EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUpNamed"), closes ? 1u : 0u) << c.Label << " " << c.Kind;
        capture.Shutdown();
    }
}

// A device record is known by its id alone: another kind of record under a device id is refused,
// not read, and nothing is captured; the real record still is.
TEST_F(ControllerCaptureTest, ADeviceIdOnAnotherKindOfRecordCapturesNothing)
{
    AddControl(0, "FETXT.Control.Fire", true);
    ZNFE_GetControllerInputEntity capture;
    capture.Initialise();
    // Clears what has been reported before, so that the count below does not depend on which tests
    // ran earlier.
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    for (uint16_t id : {kMsgInputKey, kMsgInputJoystickButton, kMsgInputJoystickAxis, kMsgInputMouse}) {
        // The number carried is 57, the key accepted further down, so a capture that read this
        // record as a key press could take it for a real choice.
        const IntMessage number(id, 57);
        const TaskMessage plain(id);
        capture.OnRawInput(&number);
        capture.OnRawInput(&plain);
    }
    EXPECT_EQ(capture.GetCountdown(), 0);
    // Four ids with two wrong records each make eight records, but four reports are expected: the
    // count follows the ids, not the records.
    EXPECT_EQ(errors.Count(), 4) << errors.Text();
    // A real key record under the same id is still accepted after the refusals, so they leave the
    // capture in working order.
    const InputKeyMessage space(57, 1);
    capture.OnRawInput(&space);
    ASSERT_NE(Binding(), nullptr);
    EXPECT_EQ(Binding()->m_Key, 57u);
    capture.Shutdown();
}

} // namespace
