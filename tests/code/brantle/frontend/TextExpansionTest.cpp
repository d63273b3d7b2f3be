// Text references: values put in place (nested too), missing names dropped around the text kept,
// and every runaway form (self-reference, unclosed, overlong) ends bounded with its log line.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/frontend/ZNFE_TextExpansion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The user pointer must be the address of a map of exactly this type, since the cast from void is
// unchecked. A name that is not in the map returns false and leaves the text untouched.
bool TextExpansionTestLookup(const char* name, std::string* text, void* user)
{
    const auto& values = *static_cast<const std::map<std::string, std::string>*>(user);
    const auto found = values.find(name);
    if (found == values.end())
        return false;
    *text = found->second;
    return true;
}

TEST(TextExpansionTest, ReferencesExpandBoundedWithTheirLogLines)
{
    // Self puts out one x and then asks for itself again, so each level adds one x. Fan adds no
    // text but asks for itself eight times, so its references would multiply eightfold per level.
    // The last key is exactly as long as a name may be, so a reference 40 characters longer finds
    // it only once it is cut to that length.
    std::map<std::string, std::string> values = {
        {"Some.Name", "12"},
        {"Outer", "<"
                  "/*Some.Name*/>"},
        {"Self", "x/*Self*/"},
        {"Fan", "/*Fan*//*Fan*//*Fan*//*Fan*//*Fan*//*Fan*//*Fan*//*Fan*/"},
        {std::string(kZNFE_MaxExpansionNameLength, 'N'), "cut"},
    };
    struct TextExpansionCase
    {
        std::string Text;
        std::string Expected;
        const char* Logged; // a part of the error line, or null for none
    };
    const TextExpansionCase cases[] = {
        {"Score: /*Some.Name*/ pts", "Score: 12 pts", nullptr},
        {"[/*Outer*/]", "[<12>]", nullptr},
        {"ends with /", "ends with /", nullptr},
        {"/", "/", nullptr},
        {"a */ b", "a */ b", nullptr},
        {"x/*Missing*/y", "xy", "Could not find substring: 'Missing'"},
        {"x/*Some/*Name*/y", "xy", "Found beginning of new substring before finding end of current substring: 'Some'"},
        {"open /*Some.Name", "open ", "Could not find end of substring"},
        {"/*Self*/", std::string(kZNFE_MaxExpansionDepth, 'x'), "nested too deep"},
        {"/*Fan*/!", "!", "nested too deep"},
        {"/*" + std::string(kZNFE_MaxExpansionNameLength + 40, 'N') + "*/", "cut", nullptr},
        {std::string(5000, 'z'), std::string(kZNFE_ExpansionBufferSize - 1, 'z'), "Extpanded string too long"},
    };
    for (const TextExpansionCase& c : cases) {
        // A new capture for each case keeps the log lines of one case out of the counts of the
        // next.
        ErrorReportCapture errors;
        std::string out;
        ZNFE_ExpandTextInto(c.Text.c_str(), &out, TextExpansionTestLookup, &values);
        EXPECT_EQ(out, c.Expected) << c.Text.substr(0, 60);
        // At least one line is asked for, not exactly one, because a text such as Fan can reach
        // the depth limit along many branches. Cases without a log text must stay silent.
        if (c.Logged != nullptr)
            EXPECT_GE(errors.Occurrences(c.Logged), 1) << c.Text.substr(0, 60) << "\n" << errors.Text();
        else
            EXPECT_EQ(errors.Count(), 0) << c.Text.substr(0, 60) << "\n" << errors.Text();
    }
}

class TextExpansionDataTest : public FlowTest
{
};

// The flag decides whether the buffer starts anew (true) or is added to (false), so the second
// call depends on the first.
TEST_F(TextExpansionDataTest, DataValuesFillTheSharedBuffer)
{
    AddValue("Some.Name", "12");
    AddValue("Other", "/*Some.Name*/!");
    AddValue("A.Number", int32_t(5));
    EXPECT_STREQ(ZNFE_ExpandText("Score: /*Some.Name*/ pts", true), "Score: 12 pts");
    EXPECT_STREQ(ZNFE_ExpandText(" and /*Other*/", false), "Score: 12 pts and 12!");
    // Only texts expand; a number value is no text to put in place.
    EXPECT_STREQ(ZNFE_ExpandText("n=/*A.Number*/", true), "n=");
}

} // namespace
