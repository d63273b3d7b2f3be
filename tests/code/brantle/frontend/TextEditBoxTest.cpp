// The text edit box: what typing, deleting, Enter and Cancel do to the text, the cursor and the
// bound data value, the rules that refuse a character (digits and their limit, the character
// count, data references, a leading blank), an edit keeping the text while an entry field's
// proposal gives way to typing, and the arrow keys' repeat in a game.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_BaseMenu.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "code/brantle/frontend/ZNFE_TextEditBoxEntity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class TextEditBoxTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp", "ZNMsg.CreatePopUp"});
        m_Desc = ZefPtr<ZNFE_TextEditBoxDesc>(
            static_cast<ZNFE_TextEditBoxDesc*>(ZNFE_TextEditBoxDesc::sClass.CreateInstance()));
        m_Desc->m_ItemName = XString("Name");
        m_Desc->m_Scale = XVector3{400.0f, 20.0f, 1.0f};
    }
    void TearDown() override
    {
        m_Box.reset();
        m_Menu.reset();
        FlowTest::TearDown();
    }
    // A box bound to "T.Text" holding the text (or to a number value).
    void Make(const char* initial, bool numbers = false, uint32_t most = 0, const char* bound = "T.Text")
    {
        if (numbers)
            AddValue(bound, uint32_t(std::strtoul(initial, nullptr, 10)));
        else
            AddValue(bound, initial);
        m_Desc->m_TextGameDataId = XString(bound);
        m_Desc->m_NumbersOnly = numbers;
        m_Desc->m_MaxTextWidthChars = most;
        *m_Desc->m_Messages_Edited.Edit(1) = XString("ZNMsg.KillPopUp");
        *m_Desc->m_Messages_NewChar.Edit(1) = XString("ZNMsg.KillAllPopUp");
        m_Box = std::make_unique<ZNFE_TextEditBoxEntity>();
        m_Box->SetDescription(m_Desc.Get());
        m_Box->BindData();
        m_Box->Initialise(0);
        m_Box->InitialiseEdit(0, m_InGame);
        (void)m_Box->SetHighlighted(true);
    }
    std::string Bound(const char* name = "T.Text")
    {
        const char* text = nullptr;
        return ZNGetDataString(name, &text) == S_OK && text != nullptr ? text : "";
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c)
            m_Box->TypeChar(uint32_t(static_cast<unsigned char>(*c)));
    }
    // A menu key offered to the box, as the menu offers it to its focus.
    int32_t Press(ZNFE_MenuMessage key)
    {
        MessageNameHandle name(ZNFE_MenuMessageName(key));
        const TaskMessage message(uint16_t(name.GetId(true)));
        return m_Box->HandleInput(&message);
    }
    // The box inside a menu whose accept list opens the pop-up "Accepted".
    void PutInMenu()
    {
        m_MenuDesc = ZefPtr<ZNFE_MenuDescription>(
            static_cast<ZNFE_MenuDescription*>(ZNFE_MenuDescription::sClass.CreateInstance()));
        *m_MenuDesc->m_Messages_AcceptPressed.Edit(1) = XString("ZNMsg.CreatePopUp$Accepted");
        m_Menu = std::make_unique<ZNFE_BaseMenu>();
        m_Menu->SetDescription(m_MenuDesc.Get());
        m_Menu->AddChild(m_Box.get());
    }
    ZefPtr<ZNFE_TextEditBoxDesc> m_Desc;
    ZefPtr<ZNFE_MenuDescription> m_MenuDesc;
    std::unique_ptr<ZNFE_BaseMenu> m_Menu;
    std::unique_ptr<ZNFE_TextEditBoxEntity> m_Box;
    MessageNoter* m_Noter = nullptr;
    bool m_InGame = false;
};

// In a text of several lines Up and Down move the cursor to the line above or below, to the
// character under it; on the first or last line they leave it where it is.
TEST_F(TextEditBoxTest, UpAndDownMoveTheCursorBetweenLines)
{
    m_Desc->m_Scale = XVector3{40.0f, 60.0f, 1.0f}; // 80 wide: four characters a line at size 20
    m_Desc->m_Justification = kEdgeJustifyTopLeft;
    Make("aaaa bbbb cccc");
    ASSERT_TRUE(m_Box->SetActivated(true));
    ASSERT_EQ(m_Box->GetLines().size(), 3u);
    EXPECT_EQ(Press(ZNFE_MenuMessage::Home), 0);
    EXPECT_EQ(Press(ZNFE_MenuMessage::Right), 0);
    EXPECT_EQ(Press(ZNFE_MenuMessage::Right), 0);
    ASSERT_EQ(m_Box->GetCursorLine(), 0u);
    const float x = m_Box->GetCursorX();
    struct Step
    {
        ZNFE_MenuMessage Key;
        uint32_t Line;
        uint32_t Index;
    };
    const uint32_t second = 2 + uint32_t(m_Box->GetLines()[0].Bytes);
    const uint32_t third = second + uint32_t(m_Box->GetLines()[1].Bytes);
    for (const Step& step : {Step{ZNFE_MenuMessage::Up, 0, 2}, Step{ZNFE_MenuMessage::Down, 1, second},
                             Step{ZNFE_MenuMessage::Down, 2, third}, Step{ZNFE_MenuMessage::Down, 2, third},
                             Step{ZNFE_MenuMessage::Up, 1, second}, Step{ZNFE_MenuMessage::Up, 0, 2}}) {
        EXPECT_EQ(Press(step.Key), 0);
        EXPECT_EQ(m_Box->GetCursorLine(), step.Line);
        EXPECT_EQ(m_Box->GetCursorIndex(), step.Index);
        EXPECT_FLOAT_EQ(m_Box->GetCursorX(), x) << "the same column on every line";
    }
}

// Editing a name keeps it, with the cursor at its end: a small fix needs no retyping.
TEST_F(TextEditBoxTest, AnEditKeepsTheTextWithTheCursorAtItsEnd)
{
    Make("Sidney");
    EXPECT_FALSE(m_Box->IsEntryField());
    EXPECT_TRUE(m_Box->SetActivated(true));
    EXPECT_TRUE(m_Box->IsEditing());
    EXPECT_EQ(m_Box->GetEditText(), "Sidney");
    EXPECT_EQ(Bound(), "Sidney");
    EXPECT_EQ(m_Box->GetCursorIndex(), 6u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillAllPopUp"), 0u); // nothing changed yet
    Type("\bo");
    EXPECT_EQ(Bound(), "Sidneo");
    EXPECT_EQ(m_Box->GetCursorIndex(), 6u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillAllPopUp"), 2u); // a post per change
    m_Box->TypeChar(13);
    EXPECT_FALSE(m_Box->IsActivated());
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
    // The next edit starts from the text as it stands, the cursor again at its end.
    EXPECT_TRUE(m_Box->SetActivated(true));
    EXPECT_EQ(m_Box->GetEditText(), "Sidneo");
    EXPECT_EQ(m_Box->GetCursorIndex(), 6u);
    Type("n");
    EXPECT_EQ(Bound(), "Sidneon");
    // Escape gives back the text from before this edit.
    EXPECT_EQ(Press(ZNFE_MenuMessage::Cancel), 0);
    EXPECT_EQ(Bound(), "Sidneo");
    // An empty value edits as empty, and a box in a menu leaves Return to itself: no accept.
    m_Box.reset();
    Make("", false, 0, "T.Empty");
    PutInMenu();
    EXPECT_TRUE(m_Box->SetActivated(true));
    EXPECT_EQ(m_Box->GetCursorIndex(), 0u);
    Type("Al");
    m_Box->TypeChar(13);
    EXPECT_EQ(Bound("T.Empty"), "Al");
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 0u);
}

// An entry field (typing goes in as soon as it has the focus) shows a proposal: the first typed
// character replaces it, while a deleting or cursor key edits it; an edit that typed it over and
// ends with nothing in it gives it back, however it ends; Escape brings it back as a proposal.
TEST_F(TextEditBoxTest, AnEntryFieldsProposalGivesWayToTheFirstTypedCharacter)
{
    struct Case
    {
        const char* Name;
        ZNFE_MenuMessage Key; // pressed first; Select for none
        const char* Typed;    // '\b' backspace
        bool MoveAway;        // the focus leaves instead of Return
        const char* Expected;
    };
    using M = ZNFE_MenuMessage;
    const Case cases[] = {
        {"TypedOver", M::Select, "Bo", false, "Bo"},
        {"ReturnAtOnce", M::Select, "", false, "Team 1"},
        {"TypedThenDeleted", M::Select, "Bo\b\b", false, "Team 1"},
        {"FocusMovesOn", M::Select, "Bo\b\b", true, "Team 1"},
        {"BackspaceEditsIt", M::Select, "\b2", false, "Team 2"},
        {"EndEditsIt", M::End, "0", false, "Team 10"},
        {"LeftEditsIt", M::Left, "x", false, "Team x1"},
    };
    m_Desc->m_AutoActive = true;
    std::string bound;
    for (const Case& c : cases) {
        bound = std::string("T.") + c.Name;
        Make("Team 1", false, 0, bound.c_str());
        // Highlighting alone starts the edit; the proposal is shown, the cursor at its end.
        EXPECT_TRUE(m_Box->IsEditing()) << c.Name;
        EXPECT_TRUE(m_Box->ShowsProposal()) << c.Name;
        EXPECT_EQ(Bound(bound.c_str()), "Team 1") << c.Name;
        EXPECT_EQ(m_Box->GetCursorIndex(), 6u) << c.Name;
        if (c.Key != M::Select)
            EXPECT_EQ(Press(c.Key), 0) << c.Name;
        Type(c.Typed);
        if (c.MoveAway)
            (void)m_Box->SetHighlighted(false);
        else
            m_Box->TypeChar(13);
        EXPECT_FALSE(m_Box->IsActivated()) << c.Name;
        EXPECT_EQ(m_Box->GetEditText(), c.Expected) << c.Name;
        EXPECT_EQ(Bound(bound.c_str()), c.Expected) << c.Name;
        // Only a changed name counts as edited.
        EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), std::string(c.Expected) == "Team 1" ? 0u : 1u) << c.Name;
        m_Noter->m_Heard.clear();
        m_Noter->m_Texts.clear();
        m_Box.reset();
    }
    // Escape after typing over brings the proposal back, and the next key types over it again;
    // with nothing to undo it is left to the menu (a pop-up closes).
    Make("Team 1", false, 0, "T.Escaped");
    EXPECT_EQ(Press(ZNFE_MenuMessage::Cancel), 1);
    EXPECT_TRUE(m_Box->IsEditing());
    // Its one line has nowhere to go up or down: those keys are the menu's too.
    EXPECT_EQ(Press(ZNFE_MenuMessage::Down), 1);
    EXPECT_EQ(Press(ZNFE_MenuMessage::Up), 1);
    Type("Bo");
    EXPECT_EQ(Press(ZNFE_MenuMessage::Cancel), 0);
    EXPECT_EQ(Bound("T.Escaped"), "Team 1");
    EXPECT_TRUE(m_Box->ShowsProposal());
    EXPECT_TRUE(m_Box->SetActivated(true));
    Type("Cy");
    EXPECT_EQ(Bound("T.Escaped"), "Cy");
    // A refused first character (a leading blank) leaves the proposal standing.
    m_Box.reset();
    Make("Team 1", false, 0, "T.Blank");
    Type(" ");
    EXPECT_EQ(Bound("T.Blank"), "Team 1");
    EXPECT_TRUE(m_Box->ShowsProposal());
    // A chat line is no entry field: it keeps what it holds.
    m_Box.reset();
    m_Desc->m_ItemName = XString("Chat Edit");
    Make("/w Bo ", false, 0, "T.Chat");
    EXPECT_FALSE(m_Box->IsEntryField());
    Type("hi");
    EXPECT_EQ(Bound("T.Chat"), "/w Bo hi");
}

// Typing goes straight into an entry field, so its Return is its menu's: the menu's accept list
// follows the end of the edit, proposal or typed name alike.
TEST_F(TextEditBoxTest, ReturnInAnEntryFieldAcceptsItsMenu)
{
    m_Desc->m_AutoActive = true;
    for (const char* typed : {"", "Reds"}) {
        const std::string bound = std::string("T.Accepted") + typed;
        Make("Team 1", false, 0, bound.c_str());
        PutInMenu();
        Type(typed);
        m_Box->TypeChar(13);
        EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u) << typed;
        EXPECT_EQ(m_Noter->m_Texts.back(), "Accepted") << typed;
        EXPECT_EQ(Bound(bound.c_str()), *typed != '\0' ? typed : "Team 1");
        m_Noter->m_Heard.clear();
        m_Noter->m_Texts.clear();
        m_Box.reset();
        m_Menu.reset();
    }
}

// With the on-screen keyboard the keyboard edits instead, alike: it starts from the value kept, and
// empties only an entry field's proposal, the first time.
TEST_F(TextEditBoxTest, TheOnScreenKeyboardKeepsAValueAndEmptiesOnlyAProposal)
{
    ZefPtr<ZNFE_SoftwareKeyBoardData> made(
        static_cast<ZNFE_SoftwareKeyBoardData*>(ZNFE_SoftwareKeyBoardData::sClass.CreateInstance()));
    AddValue("ZNFE.KeyboardTemplate", static_cast<XContainer*>(made.Get()));
    XContainer* stored = nullptr;
    ASSERT_EQ(ZNGetDataContainer("ZNFE.KeyboardTemplate", &stored), S_OK);
    auto* keyboard = static_cast<ZNFE_SoftwareKeyBoardData*>(stored);
    struct KeyboardOption
    {
        KeyboardOption() { GetAppData()->OnScreenKeyboard = true; }
        ~KeyboardOption() { GetAppData()->OnScreenKeyboard = false; }
    } option;
    struct Case
    {
        bool Entry;
        bool FirstClears;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        m_Desc->m_AutoActive = c.Entry;
        keyboard->m_AutoClear = !c.FirstClears;
        Make("Sidney", false, 0, c.Entry ? "T.Entry" : "T.Value");
        if (!c.Entry)
            (void)m_Box->SetActivated(true); // an entry field opened it on its highlight
        EXPECT_EQ(keyboard->m_AutoClear, c.FirstClears) << c.Entry;
        EXPECT_FALSE(m_Box->IsEditing()) << c.Entry;
        keyboard->m_AutoClear = true;
        (void)m_Box->SetActivated(false);
        (void)m_Box->SetActivated(true);
        EXPECT_FALSE(keyboard->m_AutoClear) << c.Entry; // the second time the text stays
        m_Box.reset();
    }
}

struct EditCase
{
    const char* Name;
    const char* Initial;
    bool Numbers;
    uint32_t Most;
    const char* Typed; // '\b' backspace
    const char* Expected;
    const char* LastSound;
};

std::string EditCaseName(const ::testing::TestParamInfo<EditCase>& info)
{
    return info.param.Name;
}

class TextEditBoxTyping : public TextEditBoxTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(TextEditBoxTyping, KeepsTheTextWithinItsRules)
{
    const EditCase& c = GetParam();
    Make("", c.Numbers, c.Most);
    (void)m_Box->SetActivated(true);
    m_Box->SetText(c.Initial);
    m_Box->WriteToData(c.Initial);
    m_Box->SetEditing(false);
    m_Box->SetEditing(true);
    Type(c.Typed);
    EXPECT_EQ(m_Box->GetEditText(), c.Expected);
    EXPECT_EQ(m_Box->GetLastSound(), c.LastSound);
}

INSTANTIATE_TEST_SUITE_P(
    TextEditBox, TextEditBoxTyping,
    ::testing::Values(EditCase{"BackspaceLeavesZero", "7", true, 0, "\b", "0", "Typewriter_Delete"},
                      EditCase{"NumberAboveTheLimit", "25", true, 255, "6", "25", "A.Error"},
                      EditCase{"NumberAtTheLimit", "25", true, 255, "5", "255", "Typewriter"},
                      EditCase{"NoLeadingZero", "", true, 0, "07", "7", "Typewriter"},
                      EditCase{"NoLetterInANumber", "1", true, 0, "a", "1", "A.Error"},
                      EditCase{"NinthCharacterRefused", "abcdefgh", false, 8, "i", "abcdefgh", "A.Error"},
                      EditCase{"NoDataReference", "a/", false, 0, "*", "a/", "A.Error"},
                      EditCase{"NoLeadingBlank", "", false, 0, " ", "", "A.Error"},
                      EditCase{"AmpersandIgnored", "a", false, 0, "&\\", "a", ""},
                      EditCase{"BackspaceAtTheStart", "", false, 0, "\b", "", "A.Error"}),
    EditCaseName);

TEST_F(TextEditBoxTest, ANineCharacterRefusalSetsTextFull)
{
    Make("", false, 8);
    (void)m_Box->SetActivated(true);
    Type("abcdefgh");
    EXPECT_FALSE(m_Box->IsTextFull());
    Type("i");
    EXPECT_TRUE(m_Box->IsTextFull());
    EXPECT_EQ(Bound(), "abcdefgh");
}

TEST_F(TextEditBoxTest, EnterInTheChatSendBoxPostsTheLineThenEmptiesIt)
{
    Make("", false, 0, "GS.OutBox");
    (void)m_Box->SetActivated(true);
    Type("hi");
    m_Box->TypeChar(13);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
    EXPECT_EQ(Bound("GS.OutBox"), "");
    EXPECT_EQ(m_Box->GetCursorIndex(), 0u);
}

TEST_F(TextEditBoxTest, BackspaceAndDeleteWorkAtTheCursor)
{
    Make("");
    (void)m_Box->SetActivated(true);
    Type("New");
    m_Box->TypeChar(8);
    EXPECT_EQ(m_Box->GetEditText(), "Ne");
    m_Box->TypeChar(127); // at the end: nothing to delete
    EXPECT_EQ(m_Box->GetLastSound(), "A.Error");
    EXPECT_EQ(m_Box->GetEditText(), "Ne");
}

TEST_F(TextEditBoxTest, AHeldArrowRepeatsFasterInAGameAndNeverInTheMenus)
{
    m_InGame = true;
    Make("abcdefghijklmnopqrstuvwxyz");
    (void)m_Box->SetActivated(true);
    Type("abcdefghijklmnopqrstuvwxyz");
    const uint32_t end = m_Box->GetCursorIndex();
    m_Box->StartKeyRepeat(2); // the first press of Left
    uint32_t now = 0;
    uint32_t steps = 0;
    while (m_Box->GetCursorIndex() == end && steps < 100) {
        now += 20;
        ++steps;
        m_Box->AdvanceEdit(now);
    }
    EXPECT_EQ(steps, 19u); // 380 ms
    EXPECT_EQ(m_Box->GetRepeatInterval(), 22u);

    m_InGame = false;
    m_Box.reset();
    Make("x", false, 0, "T.Other");
    (void)m_Box->SetActivated(true);
    m_Box->StartKeyRepeat(2);
    EXPECT_EQ(m_Box->GetRepeatedKey(), ZNFE_TextEditBoxEntity::kNoRepeatKey);
}

TEST(TextEditBoxUtf8, CountsAndFindsCharactersNotBytes)
{
    const std::string text = "a\xC3\xA9z";
    EXPECT_EQ(ZNFE_Utf8Count(text), 3u);
    EXPECT_EQ(ZNFE_Utf8Offset(text, 2), 3u);
    EXPECT_EQ(ZNFE_Utf8Offset(text, 9), 4u);
}

// A typed character comes in an int record: a text under "Input.KeyTyped" (its address would be
// typed as a character) or a plain record is refused, logged once, and the text stays.
TEST_F(TextEditBoxTest, ATypedKeyOfAnotherKindIsRefusedAndTypesNothing)
{
    Make("Player");
    ASSERT_TRUE(m_Box->SetActivated(true));
    Type("Bo");
    m_Box->AdvanceEdit(20); // the activation's own input is over: typing is taken
    MessageNameHandle typed("Input.KeyTyped");
    const uint16_t id = uint16_t(typed.GetId(true));
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    const PointerMessage text(id, reinterpret_cast<uintptr_t>("x"));
    const TaskMessage plain(id);
    const FloatMessage real(id, 65.0f);
    for (const TaskMessage* record :
         {static_cast<const TaskMessage*>(&text), &plain, static_cast<const TaskMessage*>(&real)})
        (void)m_Box->HandleInput(record);
    EXPECT_EQ(Bound(), "PlayerBo");
    EXPECT_EQ(m_Box->GetCursorIndex(), 8u);
    EXPECT_EQ(errors.Occurrences("Message 'Input.KeyTyped' refused"), 1) << errors.Text();
    const IntMessage letter(id, 'b');
    (void)m_Box->HandleInput(&letter);
    EXPECT_EQ(Bound(), "PlayerBob");
}

} // namespace
