// The texts the front end takes from menus and language banks: animation digits, two-text
// values, values written from text by kind, and display templates, with broken input of each.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/FrontEndText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds nothing of its own; it gives these tests FlowTest's data values and a test suite name.
class FrontEndTextTest : public FlowTest
{
};

TEST_F(FrontEndTextTest, MenuDigitsSetTheIncomingAnimation)
{
    int32_t selector = -1;
    EXPECT_EQ(ZNFE_SplitMenuSelector("2ZNFE.Story", &selector), "ZNFE.Story");
    EXPECT_EQ(selector, 2);
    // Two leading digits are split off here and the first is the selector: "345Menu" gives 3,
    // loses the 4 and keeps "5Menu".
    EXPECT_EQ(ZNFE_SplitMenuSelector("345Menu", &selector), "5Menu");
    EXPECT_EQ(selector, 3);
    EXPECT_EQ(ZNFE_SplitMenuSelector("", &selector), "");
    // The previous call left 3 in the selector, so 0 shows that an empty menu name resets it.
    EXPECT_EQ(selector, 0);
    EXPECT_EQ(ZNFE_SplitMenuSelector(nullptr, &selector), "");
}

TEST_F(FrontEndTextTest, ValuesAreWrittenFromTextOnlyWhenTheTextFitsTheirKind)
{
    AddValue("T.Int", int32_t(5));
    AddValue("T.Uint", uint32_t(5));
    AddValue("T.Float", 1.5f);
    AddValue("T.Text", "old");
    const float start[3] = {1.0f, 2.0f, 3.0f};
    AddValue("T.Vector", &start[0]);
    struct FrontEndTextCase
    {
        const char* Name;
        const char* Text;
        bool Written;
    };
    // The rows run in order on the same values. 99999999999 is above the int32 limit of
    // 2147483647, while 4294967295 is exactly the uint32 maximum. A number must use up its whole
    // text, a float must be finite, and a vector needs exactly three parts. T.Missing was not
    // added above, and writing does not create it.
    const FrontEndTextCase cases[] = {
        {"T.Int", "-42", true},         {"T.Int", "99999999999", false}, {"T.Int", "12abc", false},
        {"T.Int", "", false},           {"T.Uint", "4294967295", true},  {"T.Uint", "-1", false},
        {"T.Float", "2.25", true},      {"T.Float", "nan", false},       {"T.Float", "1e999", false},
        {"T.Vector", "4,5,6", true},    {"T.Vector", "4,5", false},      {"T.Vector", "4,,6", false},
        {"T.Vector", "4,5,6,7", false}, {"T.Text", "new", true},         {"T.Missing", "1", false},
    };
    for (const FrontEndTextCase& c : cases)
        EXPECT_EQ(ZNFE_SetDataFromText(c.Name, c.Text), c.Written ? S_OK : E_FAIL) << c.Name << " " << c.Text;
    int32_t value = 0;
    ASSERT_EQ(ZNGetDataInt("T.Int", &value), S_OK);
    // The first row wrote -42 and three refused T.Int rows followed, so this also shows that a
    // refused text leaves the stored value alone.
    EXPECT_EQ(value, -42);
    XVector3 vector;
    ASSERT_EQ(ZNGetDataVector("T.Vector", &vector), S_OK);
    EXPECT_EQ(vector.x, 4.0f);
    EXPECT_EQ(vector.z, 6.0f);
    EXPECT_EQ(ZNFE_SetDataFromText(nullptr, "1"), E_FAIL);
}

TEST_F(FrontEndTextTest, TemplatesTakeOnlyTheirArgumentsInKindAndNumber)
{
    // The first argument fits %s and the second, with a null text, fits %d or %u.
    const ZNTemplateArg textAndNumber[2] = {ZNTemplateArg{"Hat", 0}, ZNTemplateArg{nullptr, 7}};
    char out[64];
    struct FrontEndTemplateCase
    {
        const char* Format;
        bool Filled;
        const char* Result;
    };
    // The first two rows fit; %% prints a percent sign and uses up no argument. The others are
    // refused for swapped kinds, too few or too many arguments, a conversion, width or precision
    // that isn't accepted, or a lone % at the end.
    const FrontEndTemplateCase cases[] = {
        {"%s costs %d%%", true, "Hat costs 7%"},
        {"%-5s|%03u", true, "Hat  |007"},
        {"%d %s", false, ""},
        {"%s", false, ""},
        {"%s %d %d", false, ""},
        {"%s %n", false, ""},
        {"%s %99999d", false, ""},
        {"%.3s %d", false, ""},
        {"%s %x", false, ""},
        {"%s %d %", false, ""},
    };
    for (const FrontEndTemplateCase& c : cases) {
        EXPECT_EQ(ZNFillTextTemplate(out, sizeof(out), c.Format, textAndNumber, 2), c.Filled) << c.Format;
        // The buffer isn't reset between rows. After the second row it holds "Hat  |007", so the
        // empty result expected of the third proves that a refused template clears the output.
        EXPECT_STREQ(out, c.Result) << c.Format;
    }
    // The result is cut to the buffer.
    char small[4];
    // "Hat costs 7" needs 12 bytes with its terminator; 4 bytes leave room for "Hat" and the
    // terminator. Cutting still counts as filled.
    EXPECT_TRUE(ZNFillTextTemplate(small, sizeof(small), "%s costs %d", textAndNumber, 2));
    EXPECT_STREQ(small, "Hat");
    // A template from the bank that does not fit falls back to the code's own form.
    AddValue("T.Template", "%d%d%d%s");
    const ZNTemplateArg number[1] = {ZNTemplateArg{nullptr, 3}};
    // The stored template asks for four arguments and gets one, so "%d" is used instead and gives
    // "3".
    EXPECT_EQ(ZNFillNamedTemplate("T.Template", "%d", number, 1), "3");
    EXPECT_EQ(ZNFillNamedTemplate("T.Missing", "Page %d", number, 1), "Page 3");
    EXPECT_TRUE(ZNEqualsNoCase("QuickStart", "QUICKSTART"));
    // One text is the start of the other, 9 characters against 10, so matching only up to the
    // shorter length would wrongly call them equal.
    EXPECT_FALSE(ZNEqualsNoCase("QuickStart", "QuickStar"));
}

} // namespace
