// The on-screen keyboard: its key layouts (groups, variants, refused labels, blanks only after the
// first character, broken layouts refused), typing within the record's limits, deleting back to
// an empty text, and what accepting posts.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_KeyLayout.h"
#include "code/brantle/frontend/ZNFE_SoftwareKeyboardEntity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// One layout text and what parsing it must yield. Groups and Variants are compared only when
// Parsed is true, LastChar only when it is false, so the unused fields of a row are just filled in
// with 0 or an empty string.
struct KeyLayoutCase
{
    const char* Name;
    const char* Text;
    const char* Refused;
    // True stands for a text with nothing typed yet: the same "aA:  :" then gives one group
    // instead of two, because the blank group is left out.
    bool TypedEmpty;
    bool Parsed;
    size_t Groups;
    uint32_t Variants;
    const char* LastChar; // of a refused layout
};

// Gives each case its Name as the test's suffix. GoogleTest takes only letters, digits and
// underscores there, and no name twice, so a new case needs a unique Name without blanks.
std::string KeyLayoutCaseName(const ::testing::TestParamInfo<KeyLayoutCase>& info)
{
    return info.param.Name;
}

class KeyLayout : public ::testing::TestWithParam<KeyLayoutCase>
{
};

TEST_P(KeyLayout, ReadsGroupsAndVariantsOrRefusesTheLayout)
{
    const KeyLayoutCase& c = GetParam();
    std::vector<ZNFE_KeyGroup> groups;
    // Starts at a value no case expects, so a parse that left the count unwritten would fail even
    // where 0 is right.
    uint32_t variants = 99;
    std::string last;
    EXPECT_EQ(ZNFE_ParseKeyLayout(c.Text, c.Refused, c.TypedEmpty, &groups, &variants, &last), c.Parsed);
    if (c.Parsed) {
        EXPECT_EQ(groups.size(), c.Groups);
        EXPECT_EQ(variants, c.Variants);
    } else {
        EXPECT_EQ(last, c.LastChar);
    }
}

// A group is a lower and an upper label, then further pairs as its variants, closed by a colon.
// With "#" refused, "#a:bB#x:cCdD:" loses its first group whole and the pair "#x" from the second,
// leaving bB and cC with its variant dD. In "\xC3\xC3:" neither byte starts a valid sequence, so
// each counts as one character and together they form a full pair.
INSTANTIATE_TEST_SUITE_P(
    SoftwareKeyboard, KeyLayout,
    ::testing::Values(KeyLayoutCase{"GroupsAndVariants", "aA\xC3\xA0\xC3\x80:bB:", "", false, true, 2, 1, ""},
                      KeyLayoutCase{"BlankOnlyAfterTheFirstCharacter", "aA:  :", "", true, true, 1, 0, ""},
                      KeyLayoutCase{"BlankOnceTyped", "aA:  :", "", false, true, 2, 0, ""},
                      KeyLayoutCase{"RefusedLabelDropsGroupAndVariants", "#a:bB#x:cCdD:", "#", false, true, 2, 1, ""},
                      KeyLayoutCase{"EndInsideAGroupPair", "aA:b", "", false, false, 0, 0, "b"},
                      KeyLayoutCase{"EndInsideAVariantPair", "aAx", "", false, false, 0, 0, "x"},
                      KeyLayoutCase{"BrokenSequenceIsOneCharacter", "\xC3\xC3:", "", false, true, 1, 0, ""},
                      KeyLayoutCase{"Empty", "", "", false, true, 0, 0, ""}),
    KeyLayoutCaseName);

// Builds a keyboard over the values K.Data and K.Text. The record's and the descriptor's message
// lists each post a different message, so the noter's counts tell which list was posted.
class SoftwareKeyboardTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp", "FE.PopMenu"});
        // Seven groups, the fifth being the blank. A "#" passed to Make as invalid removes the
        // fourth, and an empty text hides the blank.
        AddValue("FETXT.SK.Full", "aA:bB:cC:#x:  :/?:*?:");
        // Lower and upper labels are the same here, so capitals make no difference to a typed
        // digit.
        AddValue("FETXT.SK.Numbers", "00:11:22:55:77:");
    }
    void TearDown() override
    {
        // The keyboard is destroyed first, while everything FlowTest set up still stands; the
        // member would otherwise outlive the base TearDown.
        m_Keyboard.reset();
        FlowTest::TearDown();
    }
    // The limit depends on the mode: for numbers it is the largest value, for texts the count of
    // characters, where 0 does not stop typing.
    void Make(bool numbers, uint32_t most, const char* text, const char* invalid = "", bool autoClear = false)
    {
        m_Data = ZefPtr<ZNFE_SoftwareKeyBoardData>(
            static_cast<ZNFE_SoftwareKeyBoardData*>(ZNFE_SoftwareKeyBoardData::sClass.CreateInstance()));
        m_Data->m_NumbersOnly = numbers;
        m_Data->m_AutoClear = autoClear;
        m_Data->m_MaxTextWidthChars = most;
        m_Data->m_InvalidChars = XString(invalid);
        m_Data->m_TextGameDataId = XString("K.Text");
        *m_Data->m_Messages_NewChar.Edit(1) = XString("ZNMsg.KillAllPopUp");
        *m_Data->m_Messages_Edited.Edit(1) = XString("ZNMsg.KillPopUp");
        AddValue("K.Data", static_cast<XContainer*>(m_Data.Get()));
        // Must be in place before Initialise, which takes the starting text from it.
        AddValue("K.Text", text);
        auto desc = ZefPtr<ZNFE_SoftwareKeyBoardDesc>(
            static_cast<ZNFE_SoftwareKeyBoardDesc*>(ZNFE_SoftwareKeyBoardDesc::sClass.CreateInstance()));
        desc->m_SoftwareKeyBoardDataID = XString("K.Data");
        *desc->m_Messages_FinishedUsing.Edit(1) = XString("FE.PopMenu");
        m_Keyboard = std::make_unique<ZNFE_SoftwareKeyboardEntity>();
        m_Keyboard->SetDescription(desc.Get());
        // A failure here leaves only Make; the calling test still runs on.
        ASSERT_TRUE(m_Keyboard->Initialise());
    }
    // Moves to the group of that lower label and types it.
    void Press(const char* label)
    {
        // Moving on past the last group wraps to the first: from "5" to "0" in the number layout
        // takes two steps, by way of "7". The bound ends the search for a label the layout lacks,
        // but whatever group is then current still gets typed, so press only labels that are
        // present.
        for (size_t i = 0; i <= m_Keyboard->GetGroups().size(); ++i) {
            const int32_t g = m_Keyboard->GetCurrentGroup();
            // The current group can be negative, so it is checked before it serves as an index.
            if (g >= 0 && m_Keyboard->GetGroups()[size_t(g)].Lower == label)
                break;
            m_Keyboard->Move(1);
        }
        m_Keyboard->Type();
    }
    bool HasBlank() const
    {
        for (const ZNFE_KeyGroup& g : m_Keyboard->GetGroups())
            if (g.Lower == " ")
                return true;
        return false;
    }
    ZefPtr<ZNFE_SoftwareKeyBoardData> m_Data;
    std::unique_ptr<ZNFE_SoftwareKeyboardEntity> m_Keyboard;
    MessageNoter* m_Noter = nullptr;
};

TEST_F(SoftwareKeyboardTest, ANumberStaysWithinItsLimitAndLosesLeadingZeros)
{
    Make(true, 255, "");
    Press("2");
    Press("5");
    Press("5");
    EXPECT_EQ(m_Keyboard->GetText(), "255");
    // A further 0 would make 2550, above 255, so the key is refused and the text stays.
    Press("0");
    EXPECT_EQ(m_Keyboard->GetText(), "255");
    EXPECT_EQ(m_Keyboard->GetLastSound(), "A.Error");
    for (int i = 0; i < 3; ++i)
        m_Keyboard->Delete();
    // The zero is replaced by the next digit: 0 then 7 reads "7", not "07".
    Press("0");
    Press("7");
    EXPECT_EQ(m_Keyboard->GetText(), "7");
}

TEST_F(SoftwareKeyboardTest, TheBlankComesWithTheFirstCharacterAndGoesWithTheLast)
{
    Make(false, 0, "", "#");
    EXPECT_TRUE(m_Keyboard->IsCaps());
    EXPECT_FALSE(HasBlank());
    for (const ZNFE_KeyGroup& g : m_Keyboard->GetGroups())
        EXPECT_NE(g.Lower, "#");
    // Press looks for the lower label, but capitals are on while the text is empty, so "B" is
    // typed. That first character turns capitals off and brings in the blank group, with "b" still
    // the current one.
    Press("b");
    EXPECT_EQ(m_Keyboard->GetText(), "B");
    EXPECT_FALSE(m_Keyboard->IsCaps());
    EXPECT_TRUE(HasBlank());
    EXPECT_EQ(m_Keyboard->GetGroups()[size_t(m_Keyboard->GetCurrentGroup())].Lower, "b");
    m_Keyboard->Delete();
    EXPECT_EQ(m_Keyboard->GetText(), "");
    EXPECT_TRUE(m_Keyboard->IsCaps());
    EXPECT_FALSE(HasBlank());
    m_Keyboard->Delete();
    EXPECT_EQ(m_Keyboard->GetLastSound(), "A.Error");
}

TEST_F(SoftwareKeyboardTest, NoDataReferenceCanBeTyped)
{
    Make(false, 0, "a");
    Press("/");
    EXPECT_EQ(m_Keyboard->GetText(), "a/");
    Press("*");
    EXPECT_EQ(m_Keyboard->GetText(), "a/");
    EXPECT_EQ(m_Keyboard->GetLastSound(), "A.Error");
}

TEST_F(SoftwareKeyboardTest, AcceptWritesAChangedTextAndPostsInOrder)
{
    Make(false, 0, "a");
    // Nothing was typed, so only the descriptor's finishing list is posted, not the record's lists
    // for a new character or an edited text.
    m_Keyboard->Accept();
    EXPECT_FALSE(m_Keyboard->IsActive());
    EXPECT_EQ(m_Noter->Count("FE.PopMenu"), 1u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillAllPopUp"), 0u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 0u);

    // Make adds K.Data and K.Text again, so the second half needs a fresh flow. The base SetUp is
    // called rather than the fixture's, hence the vocabulary, the noter and the layout are set up
    // again by hand.
    m_Keyboard.reset();
    FlowTest::TearDown();
    FlowTest::SetUp();
    RegisterVocabulary();
    m_Noter = Noter({"ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp", "FE.PopMenu"});
    AddValue("FETXT.SK.Full", "aA:bB:");
    Make(false, 2, "a");
    Press("b");
    Press("b"); // a third character is one too many
    EXPECT_EQ(m_Keyboard->GetText(), "ab");
    m_Keyboard->Accept();
    const char* text = nullptr;
    ASSERT_EQ(ZNGetDataString("K.Text", &text), S_OK);
    EXPECT_STREQ(text, "ab");
    // One new character was taken; the refused third one posts nothing.
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillAllPopUp"), 1u);
    EXPECT_EQ(m_Noter->Count("FE.PopMenu"), 1u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
}

// A name emptied for typing over and accepted empty keeps its old value; typed over, it changes.
TEST_F(SoftwareKeyboardTest, AnEmptiedTextAcceptedEmptyKeepsTheOldValue)
{
    Make(false, 0, "Player", "", true);
    // Clearing empties only the keyboard's own text. K.Text still holds "Player" until a changed,
    // non-empty text is accepted.
    EXPECT_EQ(m_Keyboard->GetText(), "");
    Press("a");
    m_Keyboard->Delete();
    m_Keyboard->Accept();
    EXPECT_FALSE(m_Keyboard->IsActive());
    const char* text = nullptr;
    ASSERT_EQ(ZNGetDataString("K.Text", &text), S_OK);
    EXPECT_STREQ(text, "Player");
    EXPECT_EQ(m_Noter->Count("FE.PopMenu"), 1u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 0u);

    m_Keyboard.reset();
    FlowTest::TearDown();
    FlowTest::SetUp();
    RegisterVocabulary();
    m_Noter = Noter({"ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp", "FE.PopMenu"});
    AddValue("FETXT.SK.Full", "aA:bB:");
    Make(false, 0, "Player", "", true);
    Press("b");
    m_Keyboard->Accept();
    ASSERT_EQ(ZNGetDataString("K.Text", &text), S_OK);
    EXPECT_STREQ(text, "B"); // an empty text types capitals first
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
}

TEST_F(SoftwareKeyboardTest, AKeyboardWithoutItsRecordStaysInactive)
{
    auto desc = ZefPtr<ZNFE_SoftwareKeyBoardDesc>(
        static_cast<ZNFE_SoftwareKeyBoardDesc*>(ZNFE_SoftwareKeyBoardDesc::sClass.CreateInstance()));
    ZNFE_SoftwareKeyboardEntity keyboard;
    keyboard.SetDescription(desc.Get());
    EXPECT_FALSE(keyboard.Initialise());
    desc->m_SoftwareKeyBoardDataID = XString("No.Such.Record");
    EXPECT_FALSE(keyboard.Initialise());
    EXPECT_FALSE(keyboard.IsActive());
    // With no layout loaded there is no group to type or move to; both calls must leave the text
    // empty.
    keyboard.Type();
    keyboard.Move(3);
    EXPECT_EQ(keyboard.GetText(), "");
}

// The help pairs sit on the paper below the key rows, with or without a title and a variant row:
// one pair a line under the rows ran past the paper's bottom edge.
TEST(SoftwareKeyboardPlaces, TheHelpSitsOnThePaperBelowTheKeyRows)
{
    constexpr float kHelpHalfHeight = 8.0f; // 16-unit text
    constexpr float kPaperRim = 12.0f;
    const struct
    {
        float TitleHeight;
        float RowsHeight;
        float LowestRowBottom; // the variant row's or the group row's, from the top
    } cases[] = {{20.0f, 60.0f, -20.0f - 45.0f - 75.0f - 17.5f},
                 {20.0f, 130.0f, -20.0f - 45.0f - 135.0f - 13.5f},
                 {60.0f, 130.0f, -60.0f - 45.0f - 135.0f - 13.5f}};
    for (const auto& c : cases) {
        // Heights count down from the paper's top at 0, so lower places are more negative and the
        // bottom edge is the negated height.
        const float bottom = -ZNFE_KeyboardHeight(c.TitleHeight, c.RowsHeight);
        for (size_t i = 0; i < 4; ++i) {
            const ZNFE_KeyboardHelpPlace place = ZNFE_KeyboardHelpAt(i, c.TitleHeight, c.RowsHeight);
            // Y is the middle of a help line. In the first case the rows end at -157.5, so the
            // line must sit below -165.5 to clear them by its half height.
            EXPECT_LT(place.Y + kHelpHalfHeight, c.LowestRowBottom) << c.TitleHeight << " " << c.RowsHeight << " " << i;
            EXPECT_GT(place.Y - kHelpHalfHeight, bottom + kPaperRim)
                << c.TitleHeight << " " << c.RowsHeight << " " << i;
            EXPECT_LT(place.KeyX, place.ActionX);
            // Keeps the action label within 168 of the centre on either side: 225 - 12 - 45.
            EXPECT_LE(std::fabs(place.ActionX) + 45.0f, 225.0f - kPaperRim); // room for "Caps Lock"
        }
    }
}

} // namespace

TEST_F(SoftwareKeyboardTest, TheRowsShowTheirKeysAroundTheCurrentOne)
{
    Make(false, 0, "a");
    const auto labels = [](const std::vector<ZNFE_KeyboardKey>& keys) {
        std::vector<std::string> texts;
        for (const ZNFE_KeyboardKey& key : keys)
            texts.push_back(key.Label);
        return texts;
    };
    // Seven groups (the blank shown as "_"), the current one in the middle of the group row.
    std::vector<ZNFE_KeyboardKey> keys = m_Keyboard->GetRowKeys(false);
    // Setting the lowest bit rounds an even count up to an odd one, so a middle key exists: 7
    // stays 7, 2 becomes 3.
    ASSERT_EQ(keys.size(), m_Keyboard->GetGroups().size() | 1u);
    const size_t middle = keys.size() / 2;
    EXPECT_EQ(keys[middle].Label, "a");
    EXPECT_TRUE(keys[middle].Lit);
    EXPECT_FLOAT_EQ(keys[middle].X, 0.0f);
    EXPECT_FLOAT_EQ(keys[middle + 1].X - keys[middle].X, 40.0f);
    m_Keyboard->Move(1);
    // Moving shifts the labels under a fixed middle key, so the index found before still points at
    // the current group.
    EXPECT_EQ(m_Keyboard->GetRowKeys(false)[middle].Label, "b");
    EXPECT_TRUE(m_Keyboard->GetRowKeys(true).empty());
    // Two groups show three keys, wrapping; the variants sit around their middle one.
    AddValue("K.Accents", "aA\xC3\xA0\xC3\x80\xC3\xA1\xC3\x81:bB:");
    ASSERT_EQ(m_Keyboard->LoadLayout("K.Accents"), 0);
    // With two groups a step either way reaches the other one, so arriving at "a" also shows that
    // loading the layout left "b" current.
    m_Keyboard->Move(-1);
    keys = m_Keyboard->GetRowKeys(false);
    EXPECT_EQ(labels(keys), (std::vector<std::string>{"b", "a", "b"}));
    keys = m_Keyboard->GetRowKeys(true);
    // Two variants make three keys by the same rounding, with the second in the middle and the
    // first on both sides. They are lower case because the text is not empty.
    EXPECT_EQ(labels(keys), (std::vector<std::string>{"\xC3\xA0", "\xC3\xA1", "\xC3\xA0"}));
    EXPECT_FLOAT_EQ(keys[1].X - keys[0].X, 32.0f);
    EXPECT_FALSE(keys[1].Lit); // the group row is the active one
}
