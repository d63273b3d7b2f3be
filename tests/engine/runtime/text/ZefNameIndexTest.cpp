// The name index: lookups by hash and confirmation, entries of one hash met in the order they
// were added, removal that keeps every other entry reachable, growth, and the text hash.
#include "engine/runtime/text/ZefNameIndex.h"
#include "engine/runtime/text/ZefNameHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The slots of a hash in the order a model of the index holds them.
std::vector<uint32_t> ModelSlots(const std::vector<std::pair<uint64_t, uint32_t>>& model, uint64_t hash)
{
    std::vector<uint32_t> slots;
    for (const auto& [h, s] : model)
        if (h == hash)
            slots.push_back(s);
    return slots;
}

TEST(ZefNameIndexTest, RandomAddsAndRemovesMatchAModel)
{
    // Few distinct hashes, several of them sharing their home entry or their whole value, so runs
    // are long, wrap around the end, and hold equal hashes side by side.
    const uint64_t hashes[] = {0x0000000100000003ull, 0x0000000200000003ull, 0x0000000100000003ull + 16,
                               0xFFFFFFFF0000000Full, 0x123456789ABCDEF0ull, 0x000000000000000Eull,
                               0x000000070000000Full};
    std::mt19937 random(7);
    ZefNameIndex index;
    index.Reset(4);
    std::vector<std::pair<uint64_t, uint32_t>> model; // in the order added
    std::vector<uint64_t> hashOfSlot;                 // what a table's name check would confirm
    uint32_t nextSlot = 0;
    for (int step = 0; step < 4000; ++step) {
        const uint64_t hash = hashes[random() % std::size(hashes)];
        if (model.empty() || random() % 3 != 0) {
            index.Add(hash, nextSlot);
            hashOfSlot.push_back(hash);
            model.emplace_back(hash, nextSlot++);
        } else {
            const size_t victim = random() % model.size();
            index.Remove(model[victim].first, model[victim].second);
            model.erase(model.begin() + long(victim));
        }
        for (uint64_t h : hashes) {
            const std::vector<uint32_t> expected = ModelSlots(model, h);
            // The first slot, and each later one when the earlier ones do not match.
            std::vector<uint32_t> met;
            index.Find(h, [&](uint32_t slot) {
                if (hashOfSlot[slot] == h)
                    met.push_back(slot);
                return false;
            });
            ASSERT_EQ(met, expected) << "step " << step;
            const uint32_t first = index.Find(h, [&](uint32_t slot) { return hashOfSlot[slot] == h; });
            EXPECT_EQ(first, expected.empty() ? ZefNameIndex::kNone : expected[0]);
        }
    }
    // A slot removed under another hash stays; a missing entry is ignored.
    index.Remove(0x42, 12345);
    index.Clear();
    EXPECT_EQ(index.Find(hashes[0], [](uint32_t) { return true; }), ZefNameIndex::kNone);
}

TEST(ZefNameIndexTest, AnEmptyIndexFindsNothingAndGrowsOnAdd)
{
    ZefNameIndex index;
    EXPECT_EQ(index.Find(1, [](uint32_t) { return true; }), ZefNameIndex::kNone);
    index.Remove(1, 0);
    for (uint32_t i = 0; i < 1000; ++i)
        index.Add(ZefNameIndex::Hash(std::to_string(i).c_str()), i);
    for (uint32_t i = 0; i < 1000; ++i)
        EXPECT_EQ(index.Find(ZefNameIndex::Hash(std::to_string(i).c_str()), [i](uint32_t s) { return s == i; }), i);
}

TEST(ZefNameIndexTest, TheTextHashTellsTextsOfEveryLengthApart)
{
    // Lengths 0 to 40 cross every branch of the hash; texts differing in one byte anywhere, or
    // only in length, hash apart.
    std::set<uint64_t> seen;
    size_t made = 0;
    for (size_t length = 0; length <= 40; ++length) {
        const std::string base(length, 'a');
        seen.insert(ZefNameIndex::Hash(base.c_str()));
        ++made;
        for (size_t at = 0; at < length; ++at) {
            std::string changed = base;
            changed[at] = '\xE9';
            seen.insert(ZefNameIndex::Hash(changed.c_str()));
            ++made;
        }
    }
    EXPECT_EQ(seen.size(), made);
    // The same text at another address hashes alike.
    const std::string copy = "Game.Value.17";
    EXPECT_EQ(ZefNameIndex::Hash(copy.c_str()), ZefNameIndex::Hash("Game.Value.17"));
}

TEST(ZefNameIndexTest, SameNameAnswersAsStrcmpDoes)
{
    EXPECT_TRUE(ZefNameIndex::SameName("Wind", 4, "Wind", 4));
    EXPECT_FALSE(ZefNameIndex::SameName("Wind", 4, "Wine", 4));
    EXPECT_FALSE(ZefNameIndex::SameName("Wind", 4, "Win", 3));
    // A stored name with a zero byte inside: its text ends there, as strcmp sees it.
    const char held[] = "Win\0d";
    EXPECT_TRUE(ZefNameIndex::SameName(held, 5, "Win", 3));
    EXPECT_FALSE(ZefNameIndex::SameName(held, 5, "Wind", 4));
    EXPECT_TRUE(ZefNameIndex::SameName("", 0, "", 0));
}

TEST(ZefAddressByteSumTest, AddsEveryByteOfTheAddress)
{
    std::mt19937_64 random(11);
    std::vector<uint64_t> values = {0, ~0ull, 0x8080808080808080ull, 0x00FF00FF00FF00FFull, 0xFF00FF00FF00FF00ull};
    for (int i = 0; i < 1000; ++i)
        values.push_back(random());
    for (uint64_t value : values) {
        uint32_t sum = 0;
        for (int b = 0; b < 8; ++b)
            sum += uint32_t(value >> (8 * b)) & 0xFF;
        EXPECT_EQ(ZefAddressByteSum(reinterpret_cast<const void*>(uintptr_t(value))), sum) << value;
    }
}

} // namespace
