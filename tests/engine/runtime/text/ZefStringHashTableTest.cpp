// The string hash table: buckets, look-ups and a full table.
#include "engine/runtime/text/ZefStringHashTable.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ZefStringHashTableTest, BucketCountIsNextPowerOfTwo)
{
    const struct
    {
        uint32_t Size;
        uint32_t Buckets;
    } cases[] = {{0, 1}, {1, 1}, {5, 8}, {8, 8}, {9, 16}, {1000, 1024}};
    // The requested size is rounded up, a power of two stays as it is, and 0 still gets one
    // bucket.
    for (const auto& c : cases) {
        ZefStringHashTable table;
        ASSERT_EQ(table.Init(c.Size), S_OK) << c.Size;
        EXPECT_EQ(table.GetBucketCount(), c.Buckets) << c.Size;
    }
    ZefStringHashTable table;
    // The next power of two would be 2^32, which a uint32_t cannot hold.
    EXPECT_EQ(table.Init(0x80000001u), E_INVALIDARG);
}

TEST(ZefStringHashTableTest, InsertFindAndReplace)
{
    ZefStringHashTable table;
    ASSERT_EQ(table.Init(5), S_OK);
    EXPECT_EQ(table.Insert("Position", 3), S_OK);
    EXPECT_EQ(table.Insert("Color", 7), S_OK);
    // The name is already there, so its value changes from 3 to 9 and the entry count stays at 2.
    EXPECT_EQ(table.Insert("Position", 9), S_OK);
    EXPECT_EQ(table.GetEntryCount(), 2u);
    uint16_t value = 0;
    EXPECT_EQ(table.Find("Position", &value), S_OK);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(table.Find("Color", &value), S_OK);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(table.Find("color", &value), E_FAIL); // names are exact
    EXPECT_EQ(table.Find("", &value), E_FAIL);
    EXPECT_EQ(table.Find(nullptr, &value), E_FAIL);
    EXPECT_EQ(table.Insert(nullptr, 1), E_FAIL);
}

TEST(ZefStringHashTableTest, LongChainsInOneBucket)
{
    ZefStringHashTable table;
    // A size of 1 gives a single bucket, so the 500 names share it and only comparing the names
    // can tell them apart.
    ASSERT_EQ(table.Init(1), S_OK);
    for (uint16_t i = 0; i < 500; ++i)
        ASSERT_EQ(table.Insert(("field" + std::to_string(i)).c_str(), i), S_OK);
    for (uint16_t i = 0; i < 500; ++i) {
        uint16_t value = 0;
        ASSERT_EQ(table.Find(("field" + std::to_string(i)).c_str(), &value), S_OK);
        EXPECT_EQ(value, i);
    }
}

TEST(ZefStringHashTableTest, FullTableRefusesNewNamesOnly)
{
    ZefStringHashTable table;
    // The entry limit does not depend on the bucket count: far more names than the 4096 buckets
    // are accepted.
    ASSERT_EQ(table.Init(4096), S_OK);
    for (uint32_t i = 0; i < ZefStringHashTable::kMaxEntries; ++i)
        ASSERT_EQ(table.Insert(std::to_string(i).c_str(), uint16_t(i)), S_OK);
    // Capturing starts after the fill, so the one report belongs to the refused name.
    ErrorReportCapture errors;
    EXPECT_EQ(table.Insert("one too many", 1), E_FAIL);
    EXPECT_EQ(errors.Count(), 1);
    // A full table still takes a new value for a name it holds, since that needs no further entry.
    EXPECT_EQ(table.Insert("17", 4), S_OK);
    uint16_t value = 0;
    EXPECT_EQ(table.Find("65534", &value), S_OK);
    EXPECT_EQ(value, 65534);
    EXPECT_EQ(table.Find("17", &value), S_OK);
    EXPECT_EQ(value, 4);
}

} // namespace
