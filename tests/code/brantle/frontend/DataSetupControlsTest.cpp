// The controller pages of the set-up service: a table of requests and what each leaves in the
// working mapping, "Q.Changed" and the display texts; the wheel pairing and the duplicates of a
// captured binding; a whole capture through the pop-up's item; the page turns; accepting; and
// missing or broken mappings, which are logged and leave every mapping as it was.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/InputConversionService.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_DataSetupService.h"
#include "code/brantle/frontend/ZNFE_GetControllerInputEntity.h"
#include "engine/kernel/input/InputMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Notes the menu, pop-up and input messages the pages send ("Add:ZNFE.ControlsPC1>PC Controller Menu").
class ControlsSetupListener : public Service
{
    ZEF_DECLARE_CLASS(ControlsSetupListener, Service, "{0c6f1f7e-5a0b-4c39-9d27-6e4b2a8d71c3}")
public:
    // Registers for five messages. A name's place in kNames is also the place of its holder in
    // m_Interests and of its prefix in HandleMessage's kShort, so both tables must keep the same
    // order and length.
    void Listen()
    {
        static const char* const kNames[] = {"ZNMsg.CreatePopUp", "ZNMsg.RemoveItem", "ZNMsg.AddItem",
                                             "Input.EnableGroup", "ZNMsg.SelectItem"};
        // Sized before the loop because each registration is handed the address of its own
        // element. HandleMessage then walks exactly as many holders as there are names.
        m_Interests.resize(std::size(kNames));
        for (size_t i = 0; i < std::size(kNames); ++i)
            EXPECT_EQ(ZNRegisterInterest(this, kNames[i], &m_Interests[i]), S_OK) << kNames[i];
    }
    // Tests the message against each holder and notes a match as its short prefix plus the
    // message's text, for example "Enable:Menu". The notes keep the order of arrival, which the
    // tests compare as whole lists.
    ZefResult HandleMessage(TaskMessage* message) override
    {
        static const char* const kShort[] = {"PopUp:", "Remove:", "Add:", "Enable:", "Select:"};
        for (size_t i = 0; i < m_Interests.size(); ++i) {
            if (!ZNIsInterestMessage(message, m_Interests[i]))
                continue;
            std::string first;
            std::string second;
            // Index 2 is "ZNMsg.AddItem", which carries two texts, the item and its parent. If
            // they cannot be read as a pair, the message is still noted through the single-text
            // branch instead of being dropped.
            if (i == 2 && ZNReadTwoTexts(message, &first, &second))
                m_Heard.push_back(std::string(kShort[i]) + first + ">" + second);
            else
                m_Heard.push_back(std::string(kShort[i]) + SetUpMessageText(message));
        }
        // The base class still handles the message and gives the result, so noting it does not
        // change the answer the sender gets.
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }

    // Grows until a test empties it with Take, so messages from set-up steps stay in the next
    // comparison unless they are taken first.
    std::vector<std::string> m_Heard;

private:
    std::vector<MessageInterestHolder> m_Interests;
};
ZEF_IMPLEMENT_CLASS(ControlsSetupListener, Service)

namespace {

using ControlsHeard = std::vector<std::string>;

// Creates the record through its class object, as the data system does by class, and hands it over
// in a counted pointer. The unchecked cast holds because T's own class object made the instance.
template <class T> ZefPtr<T> MakeControlsRecord()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// One control of the test mapping. Index is its position in the mapping and Label the resource
// name the tests look it up by; a null Label marks a filler control that gets a generated name.
struct ControlsRow
{
    uint32_t Index;
    const char* Label;
    InputMappingTypeEnum Type;
    uint32_t Key;
    // Keys clash only inside a group: Left (group 0) and MenuUp (group 2) both start on key 30
    // without harming each other.
    uint8_t Group;
};

// The named controls of the test mapping; every other index up to 44 is a key of group 5.
const ControlsRow kControlsRows[] = {
    {0, "FETXT.Control.Left", kIM_Keyboard, 30, 0},
    {1, "FETXT.Control.Right", kIM_Keyboard, 32, 0},
    {2, "FETXT.Control.Fire", kIM_Keyboard, 57, 0},
    {3, "FETXT.Control.Jump", kIM_Keyboard, 28, 0},
    {7, "FETXT.Control.ZoomIn", kIM_MouseButton, 9, 1},
    {8, "FETXT.Control.ZoomOut", kIM_MouseButton, 10, 1},
    {13, "FETXT.Control.MenuUp", kIM_Keyboard, 30, 2},
    {39, "FETXT.Control.InvertY", kIM_InvertY, 0, 3},
    {40, "FETXT.Control.InvertX", kIM_InvertX, 0, 3},
    {41, "FETXT.Control.InvertYFP", kIM_InvertYFP, 0, 3},
    {42, "FETXT.Control.Vibration", kIM_Vibration, 1, 3},
    {43, "FETXT.Control.Sensitivity", kIM_MouseSensitivity, 50, 3},
    {44, "FETXT.Control.Backflip", kIM_BackFlip, 0, 3},
};
// One more than the highest Index in the table. A row added beyond 44 would never be built unless
// this count grows with it.
constexpr uint32_t kControlsCount = 45;

// Builds a new mapping on each call, so the live and default sets are equal in content but are
// separate records. Index 2 matches a named row and becomes Fire on key 57; index 5 matches none
// and becomes "FETXT.Control.Other5" on key 105 in group 5.
ZefPtr<InputMappingDetails> MakeControlsMapping()
{
    ZefPtr<InputMappingDetails> mapping = MakeControlsRecord<InputMappingDetails>();
    for (uint32_t i = 0; i < kControlsCount; ++i) {
        // The filler keys run from 100 up to 144, apart from the named keys and from those the
        // tests capture, so a filler control never causes a duplicate by accident.
        ControlsRow row{i, nullptr, kIM_Keyboard, 100 + i, 5};
        for (const ControlsRow& named : kControlsRows)
            if (named.Index == i)
                row = named;
        ZefPtr<InputEventMappingContainer> control = MakeControlsRecord<InputEventMappingContainer>();
        // The generated name is a temporary string that lives until the end of this statement, so
        // its pointer may be used in this assignment but not kept for later.
        control->m_FEResourceID =
            row.Label != nullptr ? row.Label : ("FETXT.Control.Other" + std::to_string(i)).c_str();
        control->m_Group = row.Group;
        ZefPtr<InputDetailsContainer> binding = MakeControlsRecord<InputDetailsContainer>();
        binding->m_Type = row.Type;
        binding->m_Key = row.Key;
        // Each control gets exactly one binding, which is why the lookups in these tests ask for
        // binding 0.
        EXPECT_EQ(control->m_InputMappings.Append(binding.Get()), S_OK);
        EXPECT_EQ(mapping->m_InputEventMappings.Append(control.Get()), S_OK);
    }
    // Fire may share its key with Jump.
    uint8_t* allowed = mapping->m_InputEventMappings[2]->m_AllowedDuplacates.Edit(1);
    // EXPECT reports a null but lets the function go on, so the pointer is tested again before the
    // write. The value written, 3, is Jump's index in the mapping.
    EXPECT_NE(allowed, nullptr);
    if (allowed != nullptr)
        allowed[0] = 3;
    return mapping;
}

// The manager keeps its own copy of an added record: this is the one the service sees.
template <class T> T* StoredControlsRecord(const char* name)
{
    XContainer* record = nullptr;
    // A failed lookup, a null record and a record of another class all come back as null. That
    // lets callers check one pointer, and it keeps the cast below from being applied to a foreign
    // record.
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&T::sClass))
        return nullptr;
    return static_cast<T*>(record);
}

// Looks the control up by label in the named stored mapping and returns its first binding, or null
// if the mapping itself is absent or of the wrong class.
const InputDetailsContainer* ControlsBinding(const char* mapping, const char* label)
{
    const InputMappingDetails* details = StoredControlsRecord<InputMappingDetails>(mapping);
    return details != nullptr ? details->FindBinding(label, 0) : nullptr;
}

// Asks the conversion service for the text of a binding, so the tests hold no literal key names.
// It gives a text for unbound controls too, by passing kIM_Undefined.
std::string ControlsBindingName(InputMappingTypeEnum type, uint32_t key)
{
    ZefPtr<InputDetailsContainer> binding = MakeControlsRecord<InputDetailsContainer>();
    binding->m_Type = type;
    binding->m_Key = key;
    std::string name;
    InputConversionService::GetBindingName(*binding, &name);
    return name;
}

// Gives each test a live mapping, an equal default set, an empty working mapping, a capture slot,
// a page strip and the values the pages write, with the service and the listener running as tasks.
class DataSetupControlsTest : public FlowTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because everything below uses its task list and its data
        // helpers.
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Listener = static_cast<ControlsSetupListener*>(ControlsSetupListener::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Listener.Get()), kNoTask);
        m_Listener->Listen();
        // Three separate records: the live bindings, the defaults and the working copy. The
        // working copy starts without controls and is filled by "Init", so most tests post that
        // first.
        AddValue("InputMapping", MakeControlsMapping().Get());
        AddValue("DefInputMapping", MakeControlsMapping().Get());
        AddValue("Q.InputMapping", MakeControlsRecord<InputMappingDetails>().Get());
        ZefPtr<InputEventMappingContainer> slot = MakeControlsRecord<InputEventMappingContainer>();
        // The slot needs one binding from the start, since Capture overwrites binding 0 in place
        // and does not append one.
        ASSERT_EQ(slot->m_InputMappings.Append(MakeControlsRecord<InputDetailsContainer>().Get()), S_OK);
        AddValue("Q.ControllerInput", slot.Get());
        ZefPtr<ZNFE_ListBoxContents> strip = MakeControlsRecord<ZNFE_ListBoxContents>();
        ZefPtr<ZNFE_ListBoxRows> row = MakeControlsRecord<ZNFE_ListBoxRows>();
        // StripColour indexes the columns by page number from 1 to 6, so seven are needed,
        // counting column 0.
        for (int c = 0; c < 7; ++c)
            ASSERT_EQ(row->m_Columns.Append(MakeControlsRecord<ZNFE_StringColumns>().Get()), S_OK);
        ASSERT_EQ(strip->m_Rows.Append(row.Get()), S_OK);
        AddValue("ZNFE.ControlPagesList", strip.Get());
        // The casts choose the type each value is stored with. These are signed, while the page
        // and the rumble option below are unsigned.
        for (const char* name : {"Q.Changed", "ZNFE.Controller.EnableNext", "ZNFE.Controller.EnablePrev",
                                 "Camera.InvertX", "Camera.InvertY", "Camera.InvertYFP"})
            AddValue(name, int32_t(0));
        // Starts away from 0 so that a test can see "Init" bring the pages back to the first one.
        AddValue("ZNFE.Controller.Page", uint32_t(3));
        AddValue("SAVE.Rumble", uint32_t(0));
        AddValue("ZNFE.MissionPage", "");
        for (int n = 1; n <= 6; ++n)
            AddValue(("FETXT.Page" + std::to_string(n)).c_str(), ("Page " + std::to_string(n)).c_str());
        for (const char* word : {"Yes", "No", "High", "Med", "Low", "Backwards", "Forwards"})
            AddValue(("FETXT." + std::string(word)).c_str(), word);
        // The service shows a binding by writing its text into the value named after the control,
        // so each of the 45 labels needs a text value to receive it.
        for (uint32_t i = 0; i < kControlsCount; ++i)
            AddValue(Label(i).c_str(), "");
        // Created last, when the mappings and values it works on are already in the banks.
        m_Service = static_cast<ZNFE_DataSetupService*>(ZNFE_DataSetupService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
    }
    // Drops the test's own pointers before the base fixture is taken down, so neither task object
    // is kept alive past the systems it uses.
    void TearDown() override
    {
        m_Service.Reset();
        m_Listener.Reset();
        FlowTest::TearDown();
    }
    // Gives the label for an index in the same form MakeControlsMapping uses. The two must agree,
    // or a filler control would have no text value.
    static std::string Label(uint32_t index)
    {
        for (const ControlsRow& row : kControlsRows)
            if (row.Index == index)
                return row.Label;
        return "FETXT.Control.Other" + std::to_string(index);
    }
    // Swapping hands over the notes and leaves the listener's list empty, so the next call returns
    // only what was sent in between.
    ControlsHeard Take()
    {
        ControlsHeard heard;
        heard.swap(m_Listener->m_Heard);
        return heard;
    }
    void Post(const std::string& verb)
    {
        // A two-text action names both texts: "Init" goes as "^Init^".
        const std::string texts = verb.find('^') == std::string::npos ? verb + "^" : verb;
        // "GetInput^ZoomIn" already has a separator and is sent unchanged after the prefix. So is
        // "^Init", which therefore arrives as an empty verb with "Init" as its argument.
        EXPECT_TRUE(ZNFE_PostActionMessage(("ZNMsg.ControllerSetup^" + texts).c_str())) << verb;
    }
    // The pop-up's part of a capture: the next input becomes the slot's first binding.
    void Capture(const char* request, InputMappingTypeEnum type, uint32_t key)
    {
        // The order matters: the request tells the service which control is waiting, the slot is
        // then filled, and "SetInput" makes the service read it.
        Post(std::string("GetInput^") + request);
        InputEventMappingContainer* slot = StoredControlsRecord<InputEventMappingContainer>("Q.ControllerInput");
        // A fatal assertion in a helper leaves only the helper, so the calling test continues and
        // its own checks then report the missing binding.
        ASSERT_NE(slot, nullptr);
        slot->m_InputMappings[0]->m_Type = type;
        slot->m_InputMappings[0]->m_Key = key;
        Post("SetInput");
    }
    // Reads the disabled front colour of a page's column, which is where the service marks pages
    // with unbound controls. The strip and its single row must be in the banks when this is
    // called.
    static uint32_t StripColour(uint32_t page)
    {
        const auto* strip = StoredControlsRecord<ZNFE_ListBoxContents>("ZNFE.ControlPagesList");
        return uint32_t(
            static_cast<const ZNFE_StringColumns*>(strip->m_Rows[0]->m_Columns[page])->m_ColourFRONT_Disabled);
    }
    // Reads signed and unsigned values alike, such as "Q.Changed" and "ZNFE.Controller.Page". The
    // fallback of -1 matches no expected result, so a missing value fails the comparison.
    static int32_t Int(const char* name) { return ZNDataWholeOr(name, -1); }

    ZefPtr<ControlsSetupListener> m_Listener;
    ZefPtr<ZNFE_DataSetupService> m_Service;
};

// The steps build on each other, so their order is part of the test. Sensitivity goes 50, 100, 10
// with "+", then back through 100 to 50 with "-": both directions wrap round at the ends of the
// three levels.
TEST_F(DataSetupControlsTest, RequestsEditTheWorkingMappingAndTheChangedFlagFollows)
{
    struct Step
    {
        // May carry a second text after the separator, as in "Sensitivity^+"; without one, Post
        // adds the empty text.
        const char* Verb;
        const char* Label; // the control the step looks at
        InputMappingTypeEnum Type;
        uint32_t Key;
        const char* Shown; // its display value
        int32_t Changed;
    };
    // Kept in a named string because the table below stores its character pointer, which must stay
    // valid for the whole loop.
    const std::string leftKey = ControlsBindingName(kIM_Keyboard, 30);
    const Step steps[] = {
        {"Init", "FETXT.Control.InvertY", kIM_InvertY, 0, "No", 0},
        {"InvertY", "FETXT.Control.InvertY", kIM_InvertY, 1, "Yes", 1},
        {"InvertY", "FETXT.Control.InvertY", kIM_InvertY, 0, "No", 0},
        {"Vibration", "FETXT.Control.Vibration", kIM_Vibration, 0, "No", 1},
        {"Vibration", "FETXT.Control.Vibration", kIM_Vibration, 1, "Yes", 0},
        {"Backflip", "FETXT.Control.Backflip", kIM_BackFlip, 1, "Backwards", 1},
        {"Backflip", "FETXT.Control.Backflip", kIM_BackFlip, 0, "Forwards", 0},
        {"Sensitivity^+", "FETXT.Control.Sensitivity", kIM_MouseSensitivity, 100, "High", 1},
        {"Sensitivity^+", "FETXT.Control.Sensitivity", kIM_MouseSensitivity, 10, "Low", 1},
        {"Sensitivity^-", "FETXT.Control.Sensitivity", kIM_MouseSensitivity, 100, "High", 1},
        {"Sensitivity^-", "FETXT.Control.Sensitivity", kIM_MouseSensitivity, 50, "Med", 0},
        {"Sensitivity", "FETXT.Control.Sensitivity", kIM_MouseSensitivity, 100, "High", 1},
        {"RestoreDefault", "FETXT.Control.Sensitivity", kIM_MouseSensitivity, 50, "Med", 0},
        {"InvertX", "FETXT.Control.InvertX", kIM_InvertX, 1, "Yes", 1},
        {"Init", "FETXT.Control.InvertX", kIM_InvertX, 0, "No", 0},
        {"GetInput^Nonsense", "FETXT.Control.Left", kIM_Keyboard, 30, leftKey.c_str(), 0},
    };
    for (const Step& step : steps) {
        Post(step.Verb);
        // Fetched anew for each step, as "Init" and "RestoreDefault" fill the mapping again and an
        // older pointer might no longer belong to it.
        const InputDetailsContainer* binding = ControlsBinding("Q.InputMapping", step.Label);
        ASSERT_NE(binding, nullptr) << step.Verb;
        EXPECT_EQ(binding->m_Type, step.Type) << step.Verb;
        EXPECT_EQ(binding->m_Key, step.Key) << step.Verb;
        EXPECT_EQ(SetUpText(step.Label), step.Shown) << step.Verb;
        // The flag tells whether the working copy differs from the live one, not whether it was
        // touched: the second "InvertY" brings the key back to 0 and the flag with it.
        EXPECT_EQ(Int("Q.Changed"), step.Changed) << step.Verb;
    }
    // Only the capture's start opens the pop-up: an unknown request opened nothing.
    EXPECT_EQ(std::count(m_Listener->m_Heard.begin(), m_Listener->m_Heard.end(), "PopUp:ZNFEP.GetControllerInput"), 0);
}

// Mouse buttons 9 and 10 are the two wheel directions. Giving one zoom a direction gives the other
// zoom the opposite one, while giving it a key unbinds the other only if that one was on the
// wheel.
TEST_F(DataSetupControlsTest, TheWheelBindsBothZoomsAndAKeyFreesTheOther)
{
    Post("Init");
    Post("GetInput^ZoomIn");
    EXPECT_EQ(Take(), (ControlsHeard{"Add:ZNFE.ControlsPC1>PC Controller Menu", "PopUp:ZNFEP.GetControllerInput"}));
    // Asking for a capture opens the pop-up but changes no text yet; ZoomIn still shows its old
    // binding until an input is set.
    EXPECT_EQ(SetUpText("FETXT.Control.ZoomIn"), ControlsBindingName(kIM_MouseButton, 9));
    struct Step
    {
        const char* Request;
        InputMappingTypeEnum Type;
        uint32_t Key;
        // The expected types come as a pair and the keys as another, so a row reads request,
        // captured type and key, then both types, then both keys, with ZoomIn first in each pair.
        InputMappingTypeEnum InType, OutType;
        uint32_t InKey, OutKey;
    };
    // Starting from in 9 and out 10, setting ZoomOut to 9 turns ZoomIn to 10. Later ZoomIn takes
    // wheel 10 while ZoomOut holds key 44, and that key is replaced by wheel 9. An unbound zoom is
    // left with type undefined and key 1.
    const Step steps[] = {
        {"ZoomOut", kIM_MouseButton, 9, kIM_MouseButton, kIM_MouseButton, 10, 9},
        {"ZoomIn", kIM_MouseButton, 9, kIM_MouseButton, kIM_MouseButton, 9, 10},
        {"ZoomOut", kIM_Keyboard, 44, kIM_Undefined, kIM_Keyboard, 1, 44}, // the other held a wheel way
        {"ZoomIn", kIM_Keyboard, 45, kIM_Keyboard, kIM_Keyboard, 45, 44},  // a key keeps the other's key
        {"ZoomIn", kIM_MouseButton, 10, kIM_MouseButton, kIM_MouseButton, 10, 9},
        {"ZoomIn", kIM_Keyboard, 46, kIM_Keyboard, kIM_Undefined, 46, 1},
    };
    for (const Step& step : steps) {
        Capture(step.Request, step.Type, step.Key);
        const InputDetailsContainer* in = ControlsBinding("Q.InputMapping", "FETXT.Control.ZoomIn");
        const InputDetailsContainer* out = ControlsBinding("Q.InputMapping", "FETXT.Control.ZoomOut");
        ASSERT_TRUE(in != nullptr && out != nullptr);
        EXPECT_EQ(in->m_Type, step.InType) << step.Request << step.Key;
        EXPECT_EQ(in->m_Key, step.InKey) << step.Request << step.Key;
        EXPECT_EQ(out->m_Type, step.OutType) << step.Request << step.Key;
        EXPECT_EQ(out->m_Key, step.OutKey) << step.Request << step.Key;
        EXPECT_EQ(SetUpText("FETXT.Control.ZoomOut"), ControlsBindingName(step.OutType, step.OutKey));
    }
}

// The whole capture: a row's request opens the pop-up, whose item takes the next key and tells
// the pages three frames later; the row then shows the new key. Escape keeps the old binding.
TEST_F(DataSetupControlsTest, TheCapturePopUpsKeyBecomesTheRowsBindingAndEscapeKeepsIt)
{
    Post("Init");
    // Drops the message about the added page, so the first comparison in the loop sees only the
    // pop-up.
    Take();
    const struct
    {
        const char* Request;
        const char* Label;
        // Pressed is the raw key and Bound the expected result. In the Left row they differ: key 1
        // is Escape, so Left stays on 30.
        int32_t Pressed;
        uint32_t Bound; // the key the control holds afterwards
        int32_t Changed;
    } steps[] = {{"Fire", "FETXT.Control.Fire", 29, 29, 1}, {"Left", "FETXT.Control.Left", 1, 30, 1}};
    for (const auto& step : steps) {
        Post(std::string("GetInput^") + step.Request);
        EXPECT_EQ(Take(), (ControlsHeard{"PopUp:ZNFEP.GetControllerInput"})) << step.Request;
        // A new pop-up item for each capture, driven by hand from Initialise to Shutdown and not
        // by the task list, so the test controls the number of frames exactly.
        ZNFE_GetControllerInputEntity capture;
        capture.Initialise();
        const InputKeyMessage press(step.Pressed, 1);
        capture.OnRawInput(&press);
        // The item reports to the pages from its third Update. Shutting it down earlier would
        // leave the service waiting with the old binding.
        for (uint32_t frame = 0; frame < 3; ++frame)
            capture.Update(frame);
        capture.Shutdown();
        const InputDetailsContainer* binding = ControlsBinding("Q.InputMapping", step.Label);
        ASSERT_NE(binding, nullptr) << step.Request;
        EXPECT_EQ(binding->m_Type, kIM_Keyboard) << step.Request;
        EXPECT_EQ(binding->m_Key, step.Bound) << step.Request;
        EXPECT_EQ(SetUpText(step.Label), ControlsBindingName(kIM_Keyboard, step.Bound)) << step.Request;
        // Still 1 after the cancelled capture, because Fire's key 29 from the first step differs
        // from the live 57.
        EXPECT_EQ(Int("Q.Changed"), step.Changed) << step.Request;
    }
    // Only the working copy changed.
    EXPECT_EQ(ControlsBinding("InputMapping", "FETXT.Control.Fire")->m_Key, 57u);
}

TEST_F(DataSetupControlsTest, AKeyTakenInTheSameGroupUnbindsTheOtherAndBlocksAccepting)
{
    Post("Init");
    EXPECT_EQ(StripColour(1), uint32_t(kGC_SubHeader_Blue));
    // Right takes Left's key: Left (page 1) is unbound; Menu up (another group) keeps the key.
    Capture("Right", kIM_Keyboard, 30);
    // Losing a key means the type becomes undefined; that type, not the key number, marks a
    // control as unbound.
    EXPECT_EQ(ControlsBinding("Q.InputMapping", "FETXT.Control.Left")->m_Type, kIM_Undefined);
    EXPECT_EQ(ControlsBinding("Q.InputMapping", "FETXT.Control.MenuUp")->m_Key, 30u);
    EXPECT_EQ(ControlsBinding("Q.InputMapping", "FETXT.Control.MenuUp")->m_Type, kIM_Keyboard);
    EXPECT_EQ(SetUpText("FETXT.Control.Left"), ControlsBindingName(kIM_Undefined, 30));
    // Right's new key does differ from the live mapping, but the flag is held at 0 while a control
    // is unbound. HaveControlsChanged makes its own comparison and so still answers true.
    EXPECT_EQ(Int("Q.Changed"), 0);
    EXPECT_TRUE(m_Service->HaveControlsChanged()); // the leave confirmation still sees it
    EXPECT_FALSE(m_Service->CheckControls(false));
    // Left sits on page 1, so that column alone takes the warning colour and the other five stay
    // blue.
    for (uint32_t page = 1; page <= 6; ++page)
        EXPECT_EQ(StripColour(page), uint32_t(page == 1 ? kGC_ControllerUndefined : kGC_SubHeader_Blue)) << page;
    // Fire allows Jump's key: Jump keeps it. Left bound again frees the strip and the flag.
    Capture("Fire", kIM_Keyboard, 28);
    EXPECT_EQ(ControlsBinding("Q.InputMapping", "FETXT.Control.Jump")->m_Type, kIM_Keyboard);
    // Key 31 is free in group 0, which now holds Left 31, Right 30 and the permitted pair Fire and
    // Jump on 28. With no control unbound, the flag can show the change again.
    Capture("Left", kIM_Keyboard, 31);
    EXPECT_EQ(StripColour(1), uint32_t(kGC_SubHeader_Blue));
    EXPECT_EQ(Int("Q.Changed"), 1);
}

TEST_F(DataSetupControlsTest, PagesTurnWithinTheSixAndInitNeverRemovesAnItem)
{
    Post("Init");
    EXPECT_EQ(Take(), (ControlsHeard{"Add:ZNFE.ControlsPC1>PC Controller Menu"}));
    // The value counts pages from 0 while the item names count from 1, so page 0 is
    // "ZNFE.ControlsPC1" and page 5 is "PC Controller Page6".
    EXPECT_EQ(Int("ZNFE.Controller.Page"), 0);
    EXPECT_EQ(Int("ZNFE.Controller.EnablePrev"), 0);
    Post("PrevPage"); // not offered on the first page
    EXPECT_EQ(Take(), ControlsHeard{});
    // The turns work from the stored value, so writing it puts the service on any page without
    // turning through the ones before.
    ASSERT_EQ(ZNSetDataInt("ZNFE.Controller.Page", 4), S_OK);
    Post("NextPage");
    // The last page turns "Next page" off: the highlight goes to "Previous page".
    EXPECT_EQ(Take(), (ControlsHeard{"Remove:PC Controller Page5", "Add:ZNFE.ControlsPC6>PC Controller Menu",
                                     "Select:PrevPage"}));
    EXPECT_EQ(Int("ZNFE.Controller.Page"), 5);
    EXPECT_EQ(Int("ZNFE.Controller.EnableNext"), 0);
    EXPECT_EQ(Int("ZNFE.Controller.EnablePrev"), 1);
    EXPECT_EQ(SetUpText("ZNFE.MissionPage"), "Page 6/6");
    // On the last page the request is ignored: nothing is removed, added or selected.
    Post("NextPage");
    EXPECT_EQ(Take(), ControlsHeard{});
    Post("PrevPage");
    // No selection is sent here, as neither turn button is switched off on the fifth page and the
    // highlight can stay where it is.
    EXPECT_EQ(Take(), (ControlsHeard{"Remove:PC Controller Page6", "Add:ZNFE.ControlsPC5>PC Controller Menu"}));
    EXPECT_EQ(Int("ZNFE.Controller.EnableNext"), 1);
    ASSERT_EQ(ZNSetDataInt("ZNFE.Controller.Page", 1), S_OK);
    Post("PrevPage"); // and back to the first page, the other way round
    EXPECT_EQ(Take(), (ControlsHeard{"Remove:PC Controller Page2", "Add:ZNFE.ControlsPC1>PC Controller Menu",
                                     "Select:NextPage"}));
    ASSERT_EQ(ZNSetDataInt("ZNFE.Controller.Page", 9), S_OK);
    // Page 9 lies outside the six, and turning back from it sends nothing instead of naming an
    // item that does not exist.
    Post("PrevPage");
    EXPECT_EQ(Take(), ControlsHeard{});
}

// Up from the page turns goes to the shown page's last row, whose name the page leaves in a value:
// the pages hold different numbers of rows, each a button and its binding's text.
TEST_F(DataSetupControlsTest, ATurnedPageNamesItsLastRowForTheKeysAboveThePageTurns)
{
    const struct
    {
        // Counted from 1, as in the item's name, unlike From in the turns below, which is the
        // stored value counted from 0.
        uint32_t Page;
        uint32_t Rows;
    } pages[] = {{1, 8}, {4, 4}, {5, 6}};
    for (const auto& page : pages) {
        ZefPtr<ZNFE_TitleControlDesc> holder = MakeControlsRecord<ZNFE_TitleControlDesc>();
        // A row is two children, a button and a text box, so the last row is half the child count:
        // page 1 has 16 children and names "ControlRow8".
        for (uint32_t r = 0; r < page.Rows; ++r) {
            ASSERT_EQ(holder->m_ChildrenItems.Append(MakeControlsRecord<ZNFE_MenuButtonDesc>().Get()), S_OK);
            ASSERT_EQ(holder->m_ChildrenItems.Append(MakeControlsRecord<ZNFE_TextBoxDesc>().Get()), S_OK);
        }
        AddValue(("ZNFE.ControlsPC" + std::to_string(page.Page)).c_str(), holder.Get());
    }
    AddValue("ZNFE.Controller.LastRow", "");
    Post("Init");
    EXPECT_EQ(SetUpText("ZNFE.Controller.LastRow"), "ControlRow8");
    const struct
    {
        uint32_t From;
        const char* Verb;
        const char* LastRow;
    } turns[] = {{2, "NextPage", "ControlRow4"},
                 {3, "NextPage", "ControlRow6"},
                 // A page the banks lack leaves the name as it was.
                 {1, "NextPage", "ControlRow6"},
                 {1, "PrevPage", "ControlRow8"}};
    for (const auto& turn : turns) {
        // From 2, "NextPage" shows "ZNFE.ControlsPC4" with its four rows. From 1 it leads to
        // "ZNFE.ControlsPC3", which was not added, so the name from the turn before stays.
        ASSERT_EQ(ZNSetDataInt("ZNFE.Controller.Page", int32_t(turn.From)), S_OK);
        Post(turn.Verb);
        EXPECT_EQ(SetUpText("ZNFE.Controller.LastRow"), turn.LastRow) << turn.From << turn.Verb;
    }
}

TEST_F(DataSetupControlsTest, AcceptingMakesTheWorkingCopyLiveAndSetsTheOptions)
{
    AppData* app = GetAppData();
    ASSERT_NE(app, nullptr);
    Post("Init");
    Post("InvertY");
    Post("InvertX");
    Post("Vibration");
    Capture("Fire", kIM_Keyboard, 29);
    Take();
    Post("Update");
    // Accepting hands input back to the menu. The earlier messages were taken beforehand, so this
    // one stands alone.
    EXPECT_EQ(Take(), (ControlsHeard{"Enable:Menu"}));
    EXPECT_EQ(ControlsBinding("InputMapping", "FETXT.Control.Fire")->m_Key, 29u);
    // The accepted switches are also written to the camera values; InvertYFP was not touched and
    // stays 0.
    EXPECT_EQ(Int("Camera.InvertY"), 1);
    EXPECT_EQ(Int("Camera.InvertX"), 1);
    EXPECT_EQ(Int("Camera.InvertYFP"), 0);
    EXPECT_EQ(Int("SAVE.Rumble"), 0);
    EXPECT_TRUE(app->InvertMouseThirdPerson);
    EXPECT_TRUE(app->ControllerFlag1);
    EXPECT_FALSE(app->InvertMouseFirstPerson);
    // The flags are put back because the app data is not made by this test and could carry them
    // into another one.
    app->InvertMouseThirdPerson = false;
    app->ControllerFlag1 = false;
    EXPECT_FALSE(m_Service->HaveControlsChanged());
    // The two mappings share nothing: editing the working copy leaves the live one.
    Post("InvertY");
    // The second "InvertY" sets the working key back to 0 while the live key stays 1, which shows
    // that accepting copied the bindings and did not share them.
    EXPECT_EQ(ControlsBinding("InputMapping", "FETXT.Control.InvertY")->m_Key, 1u);
    EXPECT_EQ(ControlsBinding("Q.InputMapping", "FETXT.Control.InvertY")->m_Key, 0u);
}

TEST_F(DataSetupControlsTest, BrokenMappingsAreLoggedAndNothingIsLost)
{
    InfoLogCapture errors(kZefLogError);
    Post("Init");
    // Leaves an edit, key 1, in the working copy. If the failed restore overwrote it, the check
    // further down would see another key.
    Post("InvertY");
    // A default set that is no mapping: the working copy keeps the player's edit.
    ASSERT_EQ(m_Data->DeleteResource(XString("DefInputMapping")), S_OK);
    AddValue("DefInputMapping", MakeControlsRecord<InputEventMappingContainer>().Get());
    Post("RestoreDefault");
    EXPECT_NE(errors.Text().find("'DefInputMapping' is missing or is not a mapping"), std::string::npos);
    EXPECT_EQ(ControlsBinding("Q.InputMapping", "FETXT.Control.InvertY")->m_Key, 1u);
    // A working copy of another shape is not accepted over the live bindings.
    ASSERT_EQ(m_Data->DeleteResource(XString("Q.InputMapping")), S_OK);
    // A valid mapping, but with no controls against the live 45. Accepting it would wipe the
    // player's bindings, so the service compares the shapes first.
    AddValue("Q.InputMapping", MakeControlsRecord<InputMappingDetails>().Get());
    Post("Update");
    EXPECT_NE(errors.Text().find("does not match the live one; nothing accepted"), std::string::npos);
    EXPECT_EQ(StoredControlsRecord<InputMappingDetails>("InputMapping")->m_InputEventMappings.GetCount(),
              kControlsCount);
    // With the empty working copy the control cannot be found, so the request is logged and has
    // nothing to edit.
    Post("InvertY");
    EXPECT_NE(errors.Text().find("has no 'FETXT.Control.InvertY'"), std::string::npos);
    // No live mapping: "Init" leaves the working copy and the page strip's absence is reported.
    ASSERT_EQ(m_Data->DeleteResource(XString("InputMapping")), S_OK);
    Take();
    Post("Init");
    EXPECT_NE(errors.Text().find("'InputMapping' is missing or is not a mapping"), std::string::npos);
    // "Init" gives up before it adds the page item when there is no live mapping to copy.
    EXPECT_EQ(Take(), ControlsHeard{});
    // The live mapping is put back first, so that the strip is the one thing missing in the last
    // case.
    AddValue("InputMapping", MakeControlsMapping().Get());
    ASSERT_EQ(m_Data->DeleteResource(XString("ZNFE.ControlPagesList")), S_OK);
    Post("Init");
    EXPECT_NE(errors.Text().find("Failed to load data resource : ZNFE.ControlPagesList"), std::string::npos);
    // The working copy was empty until now, so finding Left on 30 shows that "Init" filled it
    // although the strip could not be coloured.
    EXPECT_EQ(ControlsBinding("Q.InputMapping", "FETXT.Control.Left")->m_Key, 30u);
}

TEST_F(DataSetupControlsTest, AnUnknownVerbIsLoggedAndAnEmptyOneIgnored)
{
    InfoLogCapture errors(kZefLogError);
    Post("^Init");
    // Called directly to pass null pointers, which an action text cannot express. A null verb is
    // treated like an empty one.
    m_Service->ControllerSetup(nullptr, nullptr);
    EXPECT_EQ(errors.Text(), "");
    Post("Bogus^Arg");
    EXPECT_NE(errors.Text().find("Error: 'ZNMsg.ControllerSetup' message had invalid params.\nError: P1 = 'Bogus'\n"
                                 "Error: P2 = 'Arg'\n"),
              std::string::npos);
    // A null argument is named as such in the log and not printed as a text.
    m_Service->ControllerSetup("Bogus", nullptr);
    EXPECT_NE(errors.Text().find("Error: p2 = NULL"), std::string::npos);
}

} // namespace
