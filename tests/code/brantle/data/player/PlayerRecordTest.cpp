// The input mapping and chat records: field tables, finding a control's binding by label and
// position, the chat history that keeps the newest 23 lines, bank round trips, and bindings of
// no kind or chat lists of unequal or excess length refused when a bank is read.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "code/brantle/data/player/ChatMessagesContainer.h"
#include "code/brantle/data/player/InputDetailsContainer.h"
#include "code/brantle/data/player/InputEventMappingContainer.h"
#include "code/brantle/data/player/InputMappingDetails.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

const ExpectedField kInputDetailsFields[] = {
    {0, "Type", "Enum", "kIM_Undefined", "kIM_Undefined"},
    {1, "Key", "Uint32", "0", "0"},
    {2, "JoystickAxis", "Uint32", "0", "0"},
};

const ExpectedField kInputEventMappingFields[] = {
    {0, "Message", "String", "", ""},
    {1, "FEResourceID", "String", "", ""},
    {2, "AllowedDuplacates", "Array:Uint8", "[]", "[]"},
    {3, "InputMappings", "Array:Container", "[]", "[]"},
    {4, "Group", "Uint8", "0", "0"},
};

const ExpectedField kInputMappingDetailsFields[] = {
    {0, "InputEventMappings", "Array:Container", "[]", "[]"},
};

// The four lists run side by side: one chat line is the same position in each, so they must keep
// one length.
const ExpectedField kChatMessagesFields[] = {
    {0, "Sender", "Array:String", "[]", "[]"},
    {1, "Content", "Array:String", "[]", "[]"},
    {2, "Colour", "Array:Uint32", "[]", "[]"},
    {3, "Scope", "Array:Uint32", "[]", "[]"},
};

// Filled records: chat lists of one length.
void AdjustChat(XContainer* record)
{
    // Sets the two number lists to two elements and leaves the text lists as they come. Lists of
    // unequal length are refused on load, so a filled record would not survive its round trip
    // without this.
    auto* chat = static_cast<ChatMessagesContainer*>(record);
    chat->m_Colour.Edit(2);
    chat->m_Scope.Edit(2);
}

// Only the chat class needs its filled record adjusted; the other rows leave that last member out.
// The table stands at namespace scope, so its StaticClass calls run while the program starts.
const ExpectedClass kClasses[] = {
    {"InputDetailsContainer", "{A560E066-92AB-43C2-8E71-46E834F5DF80}", InputDetailsContainer::StaticClass(),
     &XContainer::sClass, kInputDetailsFields},
    {"InputEventMappingContainer", "{744E7B30-ED00-4C46-A45D-870CD35281D8}", InputEventMappingContainer::StaticClass(),
     &XContainer::sClass, kInputEventMappingFields},
    {"InputMappingDetails", "{3921267B-3EC6-4C69-B7DD-199AEDEB715C}", InputMappingDetails::StaticClass(),
     &XContainer::sClass, kInputMappingDetailsFields},
    {"ChatMessagesContainer", "{90E0A02B-91B4-4F2F-BF26-474469134E6A}", ChatMessagesContainer::StaticClass(),
     &XContainer::sClass, kChatMessagesFields, &AdjustChat},
};

TEST(InputDetailsContainer, NewBindingIsUndefinedNotAKey)
{
    ZefPtr<InputDetailsContainer> binding = NewRecord<InputDetailsContainer>();
    EXPECT_EQ(binding->GetType(), kIM_Undefined);
    // Undefined is 10 and not 0, so a type that was merely zeroed would not count as undefined.
    // The constructor has to set it.
    EXPECT_EQ(uint32_t(kIM_Undefined), 10u);
    // Pins the end value, which the refusal cases below use as a type that no binding may have.
    EXPECT_EQ(uint32_t(kIM_LAST), 13u);
}

// Builds a control with one keyboard binding for each key, in the order given, so a key's place in
// the list is the position FindBinding is asked for. An empty list gives a control without
// bindings.
ZefPtr<InputEventMappingContainer> Control(const char* label, std::initializer_list<uint32_t> keys)
{
    ZefPtr<InputEventMappingContainer> control = NewRecord<InputEventMappingContainer>();
    control->SetFEResourceID(XString(label));
    for (uint32_t key : keys) {
        ZefPtr<InputDetailsContainer> binding = NewRecord<InputDetailsContainer>();
        binding->SetType(kIM_Keyboard);
        binding->SetKey(key);
        EXPECT_EQ(control->m_InputMappings.Append(binding.Get()), S_OK);
    }
    return control;
}

TEST(InputMappingDetails, BindingsAreFoundByLabelAndPositionTheLastForPositionsBeyond)
{
    ZefPtr<InputMappingDetails> mapping = NewRecord<InputMappingDetails>();
    EXPECT_EQ(mapping->m_InputEventMappings.Append(Control("FETXT.Control.Jump", {13}).Get()), S_OK);
    EXPECT_EQ(mapping->m_InputEventMappings.Append(Control("FETXT.Control.Fire", {57, 29}).Get()), S_OK);
    EXPECT_EQ(mapping->m_InputEventMappings.Append(Control("FETXT.Control.Taunt", {}).Get()), S_OK);

    // Stops the test on null, since the next lines read through the result.
    ASSERT_NE(mapping->FindBinding("FETXT.Control.Fire", 0), nullptr);
    EXPECT_EQ(mapping->FindBinding("FETXT.Control.Fire", 0)->GetKey(), 57u);
    EXPECT_EQ(mapping->FindBinding("FETXT.Control.Fire", 1)->GetKey(), 29u);
    // Fire has two bindings, so position 7 falls back to the last one, at position 1, which holds
    // key 29.
    EXPECT_EQ(mapping->FindBinding("FETXT.Control.Fire", 7)->GetKey(), 29u);
    EXPECT_EQ(mapping->FindBinding("FETXT.Control.Jump", 0)->GetKey(), 13u);
    // Falling back to the last binding needs at least one; a known control without any gives null,
    // as an unknown label does.
    EXPECT_EQ(mapping->FindBinding("FETXT.Control.Taunt", 0), nullptr);
    EXPECT_EQ(mapping->FindBinding("FETXT.Control.Walk", 0), nullptr);
    EXPECT_EQ(mapping->FindBinding(nullptr, 0), nullptr);
}

// Makes a std::string so that the comparisons below go by content and not by pointer.
std::string Text(const XString& s)
{
    return s.GetText();
}

TEST(ChatMessagesContainer, KeepsTheNewestTwentyThreeLinesOldestFirst)
{
    ZefPtr<ChatMessagesContainer> chat = NewRecord<ChatMessagesContainer>();
    // Fills the history exactly to its limit. The colour is the line number, which later shows
    // which line a position holds.
    for (uint32_t line = 1; line <= 23; ++line) {
        ASSERT_EQ(
            chat->AppendLine(XString("Sender"), XString(("line " + std::to_string(line)).c_str()), line, line % 3),
            S_OK);
    }
    ASSERT_EQ(chat->m_Content.GetCount(), 23u);
    // With 23 lines nothing has been dropped yet; the limit takes effect with the line after it.
    EXPECT_EQ(Text(chat->m_Content[0]), "line 1");

    ASSERT_EQ(chat->AppendLine(XString("Other"), XString("line 24"), 24, 1), S_OK);
    EXPECT_EQ(chat->m_Sender.GetCount(), 23u);
    EXPECT_EQ(chat->m_Content.GetCount(), 23u);
    EXPECT_EQ(chat->m_Colour.GetCount(), 23u);
    EXPECT_EQ(chat->m_Scope.GetCount(), 23u);
    EXPECT_EQ(Text(chat->m_Content[0]), "line 2");
    EXPECT_EQ(Text(chat->m_Content[22]), "line 24");
    EXPECT_EQ(Text(chat->m_Sender[22]), "Other");
    EXPECT_EQ(chat->m_Colour[0], 2u);
    EXPECT_EQ(chat->m_Colour[22], 24u);
    EXPECT_EQ(chat->m_Scope[22], 1u);

    for (uint32_t line = 25; line <= 60; ++line) {
        ASSERT_EQ(chat->AppendLine(XString("Sender"), XString(("line " + std::to_string(line)).c_str()), line, 0),
                  S_OK);
    }
    EXPECT_EQ(chat->m_Content.GetCount(), 23u);
    // After 60 lines the oldest one kept is 60 - 23 + 1 = 38.
    EXPECT_EQ(Text(chat->m_Content[0]), "line 38");
    EXPECT_EQ(Text(chat->m_Content[22]), "line 60");
}

TEST(ChatMessagesContainer, ACopySharesTheHistoryUntilItAppends)
{
    ZefPtr<ChatMessagesContainer> chat = NewRecord<ChatMessagesContainer>();
    EXPECT_EQ(chat->AppendLine(XString("A"), XString("hello"), 1, 0), S_OK);
    // Both records hold the one line at this point. The append to the copy must give it lists of
    // its own, so the original still counts 1 while the copy counts 2.
    ZefPtr<ChatMessagesContainer> copy(static_cast<ChatMessagesContainer*>(XContainer::Clone(chat.Get())));
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(copy->AppendLine(XString("B"), XString("bye"), 2, 0), S_OK);
    EXPECT_EQ(chat->m_Content.GetCount(), 1u);
    EXPECT_EQ(copy->m_Content.GetCount(), 2u);
}

class PlayerBankTest : public ::testing::TestWithParam<Encoding>
{
protected:
    BankFolder m_Folder;
};

TEST_P(PlayerBankTest, AFullChatHistoryIsKept)
{
    ZefPtr<ChatMessagesContainer> chat = NewRecord<ChatMessagesContainer>();
    // Thirty appends leave 23 lines, the longest history a bank may hold. The refusal case with 24
    // lines checks the other side of that limit.
    for (uint32_t line = 0; line < 30; ++line) {
        EXPECT_EQ(chat->AppendLine(XString("S"), XString("text"), line, 0), S_OK);
    }
    EXPECT_FALSE(RecordIsRefusedOnLoad(chat.Get(), GetParam(), m_Folder));
}

INSTANTIATE_TEST_SUITE_P(Encodings, PlayerBankTest, ::testing::ValuesIn(kEncodings), EncodingName);

struct BadRecord
{
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* Name;
    // A function and not a finished record, so the record is made when its test runs and not while
    // the parameters are set up.
    ZefPtr<XContainer> (*Make)();
};

void PrintTo(const BadRecord& r, std::ostream* os)
{
    *os << r.Name;
}

const BadRecord kBadRecords[] = {
    {"BindingOfTheCountKind",
     [] {
         ZefPtr<InputDetailsContainer> binding = NewRecord<InputDetailsContainer>();
         // Takes the end value of the enumeration, 13, which is not a kind of binding.
         binding->SetType(kIM_LAST);
         return ZefPtr<XContainer>(binding.Get());
     }},
    {"ChatColoursMissing",
     [] {
         ZefPtr<ChatMessagesContainer> chat = NewRecord<ChatMessagesContainer>();
         EXPECT_EQ(chat->AppendLine(XString("S"), XString("text"), 1, 0), S_OK);
         // Empties the colours while the other three lists keep their one line, so the lengths are
         // 1, 1, 0 and 1.
         chat->m_Colour.Edit(0);
         return ZefPtr<XContainer>(chat.Get());
     }},
    {"ChatOfTwentyFourLines",
     [] {
         ZefPtr<ChatMessagesContainer> chat = NewRecord<ChatMessagesContainer>();
         // Sizes the lists directly, because AppendLine would stop at 23. All four get 24
         // elements, so only the excess length is left as a reason to refuse.
         chat->m_Sender.Edit(24);
         chat->m_Content.Edit(24);
         chat->m_Colour.Edit(24);
         chat->m_Scope.Edit(24);
         return ZefPtr<XContainer>(chat.Get());
     }},
};

class PlayerRefusalTest : public ::testing::TestWithParam<std::tuple<BadRecord, Encoding>>
{
protected:
    BankFolder m_Folder;
};

TEST_P(PlayerRefusalTest, RecordIsRefused)
{
    // The pointer is held for the whole test, as the load check is given only the raw record.
    ZefPtr<XContainer> record = std::get<0>(GetParam()).Make();
    EXPECT_TRUE(RecordIsRefusedOnLoad(record.Get(), std::get<1>(GetParam()), m_Folder));
}

// Combine pairs each bad record with each encoding, so a check left out for one encoding shows up
// by itself.
INSTANTIATE_TEST_SUITE_P(BadRecords, PlayerRefusalTest,
                         ::testing::Combine(::testing::ValuesIn(kBadRecords), ::testing::ValuesIn(kEncodings)),
                         [](const ::testing::TestParamInfo<std::tuple<BadRecord, Encoding>>& info) {
                             // Joins both names, as in ChatColoursMissing_ followed by the
                             // encoding's name, which keeps each test name unique.
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

} // namespace

std::span<const ExpectedClass> RecordClassesUnderTest()
{
    // The table has static lifetime, so the span made from it stays valid after the return.
    return kClasses;
}
