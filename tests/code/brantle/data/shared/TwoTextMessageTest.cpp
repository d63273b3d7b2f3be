// Two texts of one message: the two-text message menus post and the one-text "first^second" form
// a level script sends read the same; other messages and broken texts read as none.
#include "code/brantle/data/shared/TwoTextMessage.h"

#include "engine/kernel/tasks/MessagePayload.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct TwoTextSplitCase
{
    const char* Text;
    bool Read;
    const char* First;
    const char* Second;
};

TEST(TwoTextMessage, TheOneTextFormSplitsAtTheFirstSeparator)
{
    const TwoTextSplitCase cases[] = {
        {"A^B", true, "A", "B"},
        {"A^B^", true, "A", "B^"},             // further separators belong to the second text
        {"^A^B", false, "", ""},               // a script's "^SAVE.x^1" must not pass for "SAVE.x"
        {"Name^1,2^3", true, "Name", "1,2^3"}, // a value may hold the separator
        {"A^", true, "A", ""},
        {"", false, "", ""},
        {"^", false, "", ""},
        {"^^B", false, "", ""}, // no name
        {"NoSeparator", false, "", ""},
    };
    for (const TwoTextSplitCase& c : cases) {
        std::string first = "stale";
        std::string second = "stale";
        EXPECT_EQ(ZNSplitTwoTexts(c.Text, &first, &second), c.Read) << c.Text;
        EXPECT_EQ(first, c.First) << c.Text;
        EXPECT_EQ(second, c.Second) << c.Text;
    }
    std::string first = "stale";
    std::string second = "stale";
    EXPECT_FALSE(ZNSplitTwoTexts(nullptr, &first, &second));
    EXPECT_EQ(first + second, "");
}

TEST(TwoTextMessage, BothFormsReadTheSameAndOtherMessagesReadAsNone)
{
    std::string first;
    std::string second;
    const TwoTextMessage posted(7, "SAVE.Rumble", "0");
    ASSERT_TRUE(ZNReadTwoTexts(&posted, &first, &second));
    EXPECT_EQ(first + "|" + second, "SAVE.Rumble|0");
    const char* scriptText = "SAVE.Rumble^0";
    const PointerMessage scripted(7, reinterpret_cast<uintptr_t>(scriptText));
    ASSERT_TRUE(ZNReadTwoTexts(&scripted, &first, &second));
    EXPECT_EQ(first + "|" + second, "SAVE.Rumble|0");

    // A posted message may carry empty or null texts: they read as empty, the message still has two.
    const TwoTextMessage empty(7, nullptr, "");
    EXPECT_TRUE(ZNReadTwoTexts(&empty, &first, &second));
    EXPECT_EQ(first + second, "");

    // A number under a text message's name (a script's mistake) is no address; nor is a null one.
    // The other kinds are refused through the accessor, one log line for the name.
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    const IntMessage number(7, 12345);
    EXPECT_FALSE(ZNReadTwoTexts(&number, &first, &second));
    const PointerMessage null(7, 0);
    EXPECT_FALSE(ZNReadTwoTexts(&null, &first, &second));
    const TaskMessage plain(7);
    EXPECT_FALSE(ZNReadTwoTexts(&plain, &first, &second));
    EXPECT_FALSE(ZNReadTwoTexts(nullptr, &first, &second));
    EXPECT_EQ(first + second, "");
    EXPECT_EQ(errors.Count(), 1) << errors.Text();
    EXPECT_NE(errors.Text().find("refused: a IntMessage where a PointerMessage was expected"), std::string::npos)
        << errors.Text();
}

} // namespace
