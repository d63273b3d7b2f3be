/*
 * Feeds small tab-separated texts straight to the parser as a pointer and a length, then compares
 * the returned row count and the leading cells of the table with what each case expects. A second
 * test asks the file loader for paths that must fail, with the log's stream swapped for a string
 * so that its messages can be read back.
 */
#include "code/brantle/land/LandMaterialFile.h"

#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MaterialCase
{
    const char* Case;
    std::string Text;
    // Complete rows only: "a\tb" fills two cells of row 0, yet counts 0.
    size_t Rows;
    std::vector<std::vector<std::string>> Expected; // the first rows
};

class LandMaterialTextTest : public ::testing::TestWithParam<MaterialCase>
{
};

TEST_P(LandMaterialTextTest, RowsAreReadAsTheLandGraphicsReadThem)
{
    LandMaterialTable table;
    table[127][0] = "left over"; // every row is emptied first
    EXPECT_EQ(ParseLandMaterialText(GetParam().Text.data(), GetParam().Text.size(), table), GetParam().Rows);
    // Expected may list more rows than were counted, as for the half-read row, or fewer, as for
    // the 128-row case.
    for (size_t r = 0; r < GetParam().Expected.size(); ++r)
        for (size_t c = 0; c < kLandMaterialColumns; ++c)
            EXPECT_EQ(table[r][c], GetParam().Expected[r][c]) << "row " << r << " column " << c;
    // A full table has "a" in row 127, so the emptied row shows only below the limit.
    if (GetParam().Rows < kLandMaterialRows) {
        EXPECT_EQ(table[127][0], "");
    }
}

const std::vector<std::string> kRowA = {"a", "b", "c", "d", "e", "f"};

// A line end is just another separator. After "a\tb\tc\td\te\n" the next line's f becomes the
// sixth field, and row two starts at g. Only a tab straight before the line end, or the end of the
// text, leaves the sixth field empty, and it then copies the first. The zero-byte text needs its
// length of 11, six letters and five zeros, or the string would stop after a.
INSTANTIATE_TEST_SUITE_P(
    Texts, LandMaterialTextTest,
    ::testing::Values(
        MaterialCase{
            "SixFieldsPerLine", "a\tb\tc\td\te\tf\ng h\ti\tj\tk\tl\tm\n", 2, {kRowA, {"g h", "i", "j", "k", "l", "m"}}},
        MaterialCase{"TabBeforeTheLineEndCopiesTheFirstColumn",
                     "a\tb\tc\td\te\t\nx\ty\tz\tu\tv\tw\n",
                     2,
                     {{"a", "b", "c", "d", "e", "a"}, {"x", "y", "z", "u", "v", "w"}}},
        MaterialCase{"FiveFieldsThenTheLineEndTakeTheNextLinesFirst",
                     "a\tb\tc\td\te\nf\tg\th\ti\tj\tk\tl\n",
                     2,
                     {kRowA, {"g", "h", "i", "j", "k", "l"}}},
        MaterialCase{
            "WindowsLineEnds", "a\tb\tc\td\te\tf\r\ng\th\ti\tj\tk\tl\r\n", 2, {kRowA, {"g", "h", "i", "j", "k", "l"}}},
        MaterialCase{"CarriageReturnTakesTheNextByteAlong", "a\rxb\tc\td\te\tf\n", 1, {kRowA}},
        MaterialCase{"EmptyFieldsArePassedOver", "\n\n\ta\t\tb\tc\td\te\tf", 1, {kRowA}},
        MaterialCase{"FileEndAfterFiveFieldsCopiesTheFirst", "a\tb\tc\td\te", 1, {{"a", "b", "c", "d", "e", "a"}}},
        MaterialCase{"FileEndMidRowKeepsWhatWasRead", "a\tb", 0, {{"a", "b", "", "", "", ""}}},
        MaterialCase{"ZeroBytesSeparate", std::string("a\0b\0c\0d\0e\0f", 11), 1, {kRowA}},
        MaterialCase{"ALongNameIsCut",
                     std::string(300, 'n') + "\tb\tc\td\te\tf",
                     1,
                     {{std::string(kLandMaterialNameMax, 'n'), "b", "c", "d", "e", "f"}}},
        MaterialCase{"NoMoreThan128Rows",
                     [] {
                         std::string text;
                         // 200 complete lines, 72 more than the table takes.
                         for (int i = 0; i < 200; ++i)
                             text += "a\tb\tc\td\te\tf\n";
                         return text;
                     }(),
                     128,
                     {kRowA}},
        MaterialCase{"Empty", "", 0, {}}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) { return std::string(info.param.Case); });

TEST(LandMaterialFile, AFileThatDoesNotOpenLeavesTheTableAndSaysSo)
{
    XTextStream* log = ZefGetLog();
    ZefPtr<XStream> old(log->GetStream());
    ZefPtr<XStringStream> captured(XStringStream::Create());
    log->SetStream(captured.Get());
    LandMaterialTable table;
    // Parsing empties every row, so this cell survives only if the loader gives up before parsing.
    table[0][0] = "kept";
    EXPECT_EQ(LoadMaterialFile("ThemeNowhere\\ThemeNowhere.txt", table), E_FAIL);
    EXPECT_EQ(LoadMaterialFile("../outside.txt", table), E_FAIL);
    EXPECT_EQ(LoadMaterialFile("/etc/passwd", table), E_FAIL);
    EXPECT_EQ(LoadMaterialFile(nullptr, table), E_FAIL);
    // The EXPECT checks above don't return on failure, so the log always gets its own stream back.
    log->SetStream(old.Get());
    EXPECT_EQ(table[0][0], "kept");
    const std::string text = captured->GetString().GetText();
    EXPECT_NE(text.find("FAILED TO LOAD MATERIAL FILE: ThemeNowhere\\ThemeNowhere.txt\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FAILED TO LOAD MATERIAL FILE: ../outside.txt\n"), std::string::npos) << text;
}

} // namespace
