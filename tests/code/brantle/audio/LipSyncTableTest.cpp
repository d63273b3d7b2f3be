// The lip-sync text: records by "#<id>", keys "<time>,<letter>", the closing key, and bytes that
// are no lip-sync text at all.
#include "code/brantle/audio/LipSyncTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::vector<LipSyncRecord> Parse(const std::string& text)
{
    // The length comes from the string itself, so zero bytes inside a case reach the parser
    // instead of ending the text.
    return ParseLipSyncText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(LipSyncTable, RecordsHoldTheirKeysAndACloseTwoTicksAfterTheLast)
{
    // The two records use different line endings, and one key has words after its letter; neither
    // may disturb the parse.
    const auto records = Parse("#12\r\n0,A\r\n150,M\r\n300,E\r\n#13\n5,B\n7,O trailing words\n9,D\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Id, 12);
    // A, M and E give shapes 1, 6 and 3. The last written key is expected one tick later than its
    // text, 300 becoming 301, and the closing key of shape 0 follows two ticks on, at 303.
    const std::vector<std::pair<int32_t, int32_t>> want = {{1, 0}, {6, 150}, {3, 301}, {0, 303}};
    ASSERT_EQ(records[0].Keys.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(records[0].Keys[i].Shape, want[i].first) << i;
        EXPECT_EQ(records[0].Keys[i].Time, want[i].second) << i;
    }
    // Letters outside the table keep the previous shape (0 for a record's first key).
    ASSERT_EQ(records[1].Keys.size(), 4u);
    EXPECT_EQ(records[1].Keys[0].Shape, 0);
    EXPECT_EQ(records[1].Keys[1].Shape, 7);
    // D is outside the table, so it repeats the 7 that O set. As the last written key it moves
    // from 9 to 10.
    EXPECT_EQ(records[1].Keys[2].Shape, 7);
    EXPECT_EQ(records[1].Keys[2].Time, 10);
}

TEST(LipSyncTable, TextThatIsNoLipSyncTableGivesWhatItCanAndNeverMore)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        size_t Records;
    };
    // A "#" opens a record even with no id or keys after it, while lines before the first "#" open
    // none.
    const Case cases[] = {
        {"empty", "", 0},
        {"no records", "hello\nworld\n", 0},
        {"hash at the end", "#", 1},
        {"record without keys", "#4\n#5\n1,A\n", 2},
        {"key without comma", "#4\n123", 1},
        {"comma at the end", "#4\n12,", 1},
        {"huge numbers", "#99999999999999999999\n99999999999,Q\n", 1},
        {"control bytes", std::string("#1\x01\x02\n\x7f,\xff\n", 9), 1},
        {"zeros", std::string(64, '\0'), 0},
    };
    for (const Case& c : cases) {
        const auto records = Parse(c.Text);
        EXPECT_EQ(records.size(), c.Records) << c.Name;
        for (const LipSyncRecord& record : records)
            for (const LipSyncKey& key : record.Keys)
                EXPECT_TRUE(key.Shape >= 0 && key.Shape <= 8) << c.Name;
    }
    // A record without keys gets no closing key either.
    EXPECT_EQ(Parse("#4\n#5\n1,A\n")[0].Keys.size(), 0u);
}
} // namespace
