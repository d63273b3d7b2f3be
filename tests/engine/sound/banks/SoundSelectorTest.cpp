// The entry selectors of sample-choice objects, mode by mode.
#include "engine/sound/banks/SoundSelector.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {
// The tests create a selector from a mode number and an entry count, then collect a run of its
// draws through this helper and check the pattern of the indices. A selector keeps its place
// between calls, so successive runs continue one sequence. Each one created is handed back through
// Destroy, and a mode or count that cannot be served gives a null pointer instead.
std::vector<int32_t> Draw(SoundSelector* selector, int32_t count)
{
    std::vector<int32_t> drawn;
    for (int32_t i = 0; i < count; ++i)
        drawn.push_back(selector->Next());
    return drawn;
}

TEST(SoundSelector, EachModeDrawsAsItPromises)
{
    SoundSelector* sequential = SoundSelector::Create(3, 3);
    ASSERT_NE(sequential, nullptr);
    // Five draws over three entries show the wrap: after index 2 the sequence starts again at 0.
    EXPECT_EQ(Draw(sequential, 5), (std::vector<int32_t>{0, 1, 2, 0, 1}));
    SoundSelector::Destroy(sequential);

    SoundSelector* noRepeat = SoundSelector::Create(-3, 4);
    ASSERT_NE(noRepeat, nullptr);
    std::vector<int32_t> drawn = Draw(noRepeat, 200);
    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_NE(drawn[i], drawn[i - 1]) << i;
    SoundSelector::Destroy(noRepeat);

    SoundSelector* shuffle = SoundSelector::Create(2, 5);
    ASSERT_NE(shuffle, nullptr);
    for (int32_t round = 0; round < 4; ++round) {
        // Each call takes exactly one round of five, so the set holds five values only if no entry
        // came twice within that round.
        drawn = Draw(shuffle, 5);
        EXPECT_EQ(std::set<int32_t>(drawn.begin(), drawn.end()).size(), 5u) << round; // each once
    }
    SoundSelector::Destroy(shuffle);

    for (int32_t mode : {0, 4, -4}) {
        SoundSelector* random = SoundSelector::Create(mode, 3);
        ASSERT_NE(random, nullptr) << mode;
        for (int32_t value : Draw(random, 100))
            EXPECT_TRUE(value >= 0 && value < 3) << mode;
        SoundSelector::Destroy(random);
    }
    // A one-entry object without repeats still draws its entry.
    SoundSelector* single = SoundSelector::Create(1, 1);
    EXPECT_EQ(Draw(single, 3), (std::vector<int32_t>{0, 0, 0}));
    SoundSelector::Destroy(single);
}

TEST(SoundSelector, UnknownModesAndEmptyObjectsGetNone)
{
    for (int32_t mode : {5, -5, 100})
        EXPECT_EQ(SoundSelector::Create(mode, 3), nullptr) << mode;
    EXPECT_EQ(SoundSelector::Create(3, 0), nullptr);
    EXPECT_EQ(SoundSelector::Create(3, -2), nullptr);
    EXPECT_EQ(SoundRandomRange(5, 5), 5);
    EXPECT_EQ(SoundRandomSpread(0.0f), 0.0f);
}
} // namespace
