// The round's accolades (the tie rule, the split of praise and teasing, the texts) and the award
// figures' thousands separators.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "code/brantle/rules/FormatAwardNumber.h"
#include "code/brantle/rules/PersistStatsStorage.h"
#include "code/brantle/rules/RoundStatsSummaryLogicEntity.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AwardNumber, ThousandsAreSeparated)
{
    // Groups below the first are padded to three digits, as 1000500 shows. At most two separators
    // are set, so what lies above the millions stays together: 4294967295 gives "4294,967,295".
    const struct
    {
        uint32_t number;
        const char* text;
    } cases[] = {{1234567, "1,234,567"}, {1000500, "1,000,500"}, {999, "999"},           {0, "0"},
                 {1000, "1,000"},        {5000, "5,000"},        {1000000, "1,000,000"}, {4294967295u, "4294,967,295"}};
    for (const auto& c : cases) {
        char text[32];
        EXPECT_STREQ(FormatAwardNumber(text, sizeof(text), c.number), c.text) << c.number;
    }
    // Four chars hold three characters and the terminating zero, so "1,234,567" is cut to "1,2"
    // and remains a valid string.
    char small[4];
    EXPECT_STREQ(FormatAwardNumber(small, sizeof(small), 1234567), "1,2");
}

// Gives the summary a stats storage of its own for each test, with texts for accolade 0 alone, in
// its praising (Pve) and its teasing (Nve) form.
class AccoladesTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        AddRecord<StoredStatsCollective>("RoundStats");
        // BuildAccolades writes to this value when there is nothing to name and empties it
        // otherwise; it has to exist for the tests to read it.
        AddString("ZND.StatResultFailed", "");
        AddString("FETXT.TutRecBody", "Nothing to report");
        AddString("Stat.Accolade.Pve.0", "Most damage");
        AddString("Stat.Accolade.Nve.0", "Least damage");
        m_Stats = static_cast<PersistStatsStorage*>(PersistStatsStorage::sClass.CreateInstance());
        // The storage bears the name of the record added above, and is reset before the summary
        // gets it, so every test starts from cleared numbers.
        ASSERT_EQ(m_Stats->SetName("RoundStats"), S_OK);
        ASSERT_EQ(m_Stats->Reset(), S_OK);
        m_Summary = static_cast<RoundStatsSummaryLogicEntity*>(RoundStatsSummaryLogicEntity::sClass.CreateInstance());
        m_Summary->SetStats(m_Stats.Get());
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, and before the base fixture takes down what
        // both objects were built on.
        m_Summary = nullptr;
        m_Stats = nullptr;
        RulesFixture::TearDown();
    }
    // Marks the grib as having played and names it; the name is what the accolade later shows as
    // GribName.
    void Play(int32_t grib, const char* name)
    {
        ZNGetGribData(grib)->m_PlayedInGame = true;
        ZNGetGribData(grib)->m_Name = name;
    }

    ZefPtr<PersistStatsStorage> m_Stats;
    ZefPtr<RoundStatsSummaryLogicEntity> m_Summary;
};

TEST_F(AccoladesTest, ASharedBestHidesTheAccoladeUntilAStrictlyBetterOneFollows)
{
    Play(0, "A");
    Play(1, "B");
    Play(2, "C");
    uint32_t value = 0;
    int32_t grib = -1;
    // The arguments are the value, the grib and the stat: gribs 0 and 1 both get 40.
    ASSERT_EQ(m_Stats->SetGribStat(40, 0, 0), 0);
    ASSERT_EQ(m_Stats->SetGribStat(40, 1, 0), 0);
    // 1 means that no single grib wins: the highest value, 40, is shared. A result of 0 means that
    // value and grib have been filled in.
    EXPECT_EQ(m_Summary->EvaluateAccolade(true, 0, &value, &grib), 1);
    // 41 beats the shared 40, and with that the earlier tie no longer counts.
    ASSERT_EQ(m_Stats->SetGribStat(41, 2, 0), 0);
    EXPECT_EQ(m_Summary->EvaluateAccolade(true, 0, &value, &grib), 0);
    EXPECT_EQ(grib, 2);
    EXPECT_EQ(value, 41u);
    // Grib 0 has the least, alone.
    ASSERT_EQ(m_Stats->SetGribStat(41, 1, 0), 0);
    EXPECT_EQ(m_Summary->EvaluateAccolade(false, 0, &value, &grib), 0);
    EXPECT_EQ(grib, 0);
    // No shots: accuracy 0; a highest pick needs more than 0.
    EXPECT_EQ(m_Summary->AccoladeValue(0, 2), 0u);
    // All three gribs stand at 0 here, so the highest pick has no winner.
    EXPECT_EQ(m_Summary->EvaluateAccolade(true, 2, &value, &grib), 1);
    EXPECT_EQ(m_Summary->EvaluateAccolade(true, 7, &value, &grib), 1);
}

TEST(AccoladeSplit, MoreThanFourResultsAreSplit)
{
    const struct
    {
        uint32_t p, n, p2, n2;
    } cases[] = {{6, 0, 4, 0}, {3, 3, 2, 2}, {1, 4, 1, 3}, {4, 1, 3, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}, {4, 4, 2, 2}};
    // Up to four results pass unchanged. Beyond that the total becomes 4: a side with fewer than
    // two keeps what it has and the other fills up, so 1 + 4 gives 1 + 3 and 6 + 0 gives 4 + 0,
    // while 3 + 3 and 4 + 4 give 2 + 2.
    for (const auto& c : cases) {
        // Working copies, because SplitAccolades changes both numbers in place and the messages
        // below need the original ones.
        uint32_t p = c.p, n = c.n;
        RoundStatsSummaryLogicEntity::SplitAccolades(&p, &n);
        EXPECT_EQ(p, c.p2) << c.p << "+" << c.n;
        EXPECT_EQ(n, c.n2) << c.p << "+" << c.n;
    }
}

TEST_F(AccoladesTest, AccoladesNameTheGribOrReportNone)
{
    // No grib has played yet, so the fallback text is shown and the slots stay empty.
    EXPECT_EQ(m_Summary->BuildAccolades(), S_OK);
    EXPECT_EQ(Text("ZND.StatResultFailed"), "Nothing to report");
    EXPECT_EQ(m_Summary->GetAccolade(0).AccoladeText, "");

    Play(0, "Ace");
    Play(1, "Bob");
    ASSERT_EQ(m_Stats->SetGribStat(70, 0, 0), 0);
    ASSERT_EQ(m_Stats->SetGribStat(20, 1, 0), 0);
    // Fixes the sequence of the logic random numbers, so the run can be repeated.
    ZefLogicRandomSeed(7);
    EXPECT_EQ(m_Summary->BuildAccolades(), S_OK);
    // The second build must also clear the fallback text left by the first.
    EXPECT_EQ(Text("ZND.StatResultFailed"), "");
    bool most = false, least = false;
    // Looks through all slots, so the test does not depend on where an accolade lands. The number
    // in brackets is the winning value: 70 for Ace, 20 for Bob.
    for (uint32_t slot = 0; slot < RoundStatsSummaryLogicEntity::kSlots; ++slot) {
        const auto& accolade = m_Summary->GetAccolade(slot);
        most = most || (accolade.AccoladeText == "Most damage (70)" && accolade.GribName == "Ace");
        least = least || (accolade.AccoladeText == "Least damage (20)" && accolade.GribName == "Bob");
        // Empty slots are passed over; the style is checked just where there is a text.
        if (!accolade.AccoladeText.empty()) {
            EXPECT_EQ(accolade.TextStyle, 15);
        }
    }
    EXPECT_TRUE(most);
    EXPECT_TRUE(least);
}

} // namespace
