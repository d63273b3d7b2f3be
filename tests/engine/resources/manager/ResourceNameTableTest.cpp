// The name table: the hash, probing past taken home slots, the address cache, duplicates and a
// full table.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/descriptors/XNullDescriptor.h"
#include "engine/resources/manager/ZefResourceNameTable.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

ZefPtr<XBaseResourceDescriptor> Named(const char* name)
{
    ZefPtr<XBaseResourceDescriptor> d(static_cast<XBaseResourceDescriptor*>(XNullDescriptor::CreateObject()));
    d->SetRegistration(name, 1, 2);
    return d;
}

// A name other than taken whose home slot is the same.
std::string CollidingWith(const std::string& taken)
{
    const uint32_t home = ZefResourceNameTable::HomeSlot(taken.c_str());
    for (int i = 0;; ++i) {
        std::string candidate = "Other" + std::to_string(i);
        if (ZefResourceNameTable::HomeSlot(candidate.c_str()) == home)
            return candidate;
    }
}

struct HashCase
{
    const char* Name;
    const char* Text;
    uint32_t Hash;
};

class NameHash : public ::testing::TestWithParam<HashCase>
{
};

TEST_P(NameHash, FollowsTheShiftAndFoldRule)
{
    EXPECT_EQ(ZefResourceNameTable::Hash(GetParam().Text), GetParam().Hash);
}

INSTANTIATE_TEST_SUITE_P(Names, NameHash,
                         ::testing::Values(HashCase{"Empty", "", 0}, HashCase{"OneLetter", "A", 0x41},
                                           HashCase{"TwoLetters", "AB", 0x41 * 16 + 0x42},
                                           // 0x80 counts as -128: 0xFFFFFF80 with the top nibble folded.
                                           HashCase{"HighByteIsNegative", "\x80", 0x0FFFFF70},
                                           // Eight letters reach the top nibble and fold it back.
                                           HashCase{"LongNameFolds", "ABCDEFGH", 0x06789EE8}),
                         [](const auto& info) { return std::string(info.param.Name); });

class NameTable : public ::testing::Test
{
protected:
    std::unique_ptr<ZefResourceNameTable> Table = std::make_unique<ZefResourceNameTable>();
};

TEST_F(NameTable, NameBehindATakenHomeSlotIsFoundByProbingAndThenFromTheCache)
{
    const std::string second = CollidingWith("KQ.Grib");
    ASSERT_EQ(Table->Insert(Named("KQ.Grib").Get()), S_OK);
    ASSERT_EQ(Table->Insert(Named(second.c_str()).Get()), S_OK);

    uint32_t first = 0, probed = 0;
    ASSERT_EQ(Table->Lookup("KQ.Grib", &first), S_OK);
    ASSERT_EQ(Table->Lookup(second.c_str(), &probed), S_OK);
    EXPECT_EQ(first, ZefResourceNameTable::HomeSlot("KQ.Grib"));
    EXPECT_EQ(probed, (first + 1) % kNameTableSize);

    const uint32_t hits = Table->GetCacheHits();
    uint32_t again = 0;
    ASSERT_EQ(Table->Lookup(second.c_str(), &again), S_OK);
    EXPECT_EQ(again, probed);
    EXPECT_EQ(Table->GetCacheHits(), hits + 1);

    // The same text at another address finds the same resource.
    const std::string copy = second;
    EXPECT_EQ(Table->Find(copy.c_str()), Table->At(probed));
    EXPECT_EQ(Table->Find("Missing"), nullptr);
}

TEST_F(NameTable, CacheEntryTakesEveryByteOfTheAddress)
{
    const char* low = reinterpret_cast<const char*>(uintptr_t(0x0000000000001234));
    const char* high = reinterpret_cast<const char*>(uintptr_t(0x0000000100001234));
    EXPECT_NE(ZefResourceNameTable::CacheEntryOf(low), ZefResourceNameTable::CacheEntryOf(high));
}

TEST_F(NameTable, DuplicateIsLoggedStoredAndNeverFound)
{
    ZefPtr<XBaseResourceDescriptor> first = Named("FE.Mouse");
    ASSERT_EQ(Table->Insert(first.Get()), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Table->Insert(Named("FE.Mouse").Get()), E_FAIL);
    EXPECT_EQ(errors.Text(), "The specified resource name has already been used! (FE.Mouse)\n");
    EXPECT_EQ(Table->GetCount(), 2u);
    EXPECT_EQ(Table->Find("FE.Mouse"), first.Get());
}

TEST_F(NameTable, FullTableRefusesTheNextName)
{
    for (uint32_t i = 0; i < kNameTableSize; ++i)
        ASSERT_EQ(Table->Insert(Named(("R" + std::to_string(i)).c_str()).Get()), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Table->Insert(Named("OneTooMany").Get()), E_OUTOFMEMORY);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(Table->GetCount(), kNameTableSize);
    EXPECT_EQ(Table->Find("OneTooMany"), nullptr);
    EXPECT_NE(Table->Find("R1919"), nullptr);
    Table->Clear();
    EXPECT_EQ(Table->GetCount(), 0u);
    EXPECT_EQ(Table->Find("R0"), nullptr);
}

} // namespace

TEST_F(NameTable, NamesOfOneHashAreToldApartByTheirTextAndSurviveAReplace)
{
    // (65 << 4) + 81 == (66 << 4) + 65: the same hash, so the same home slot.
    ASSERT_EQ(ZefResourceNameTable::Hash("AQ"), ZefResourceNameTable::Hash("BA"));
    ZefPtr<XBaseResourceDescriptor> aq = Named("AQ");
    ZefPtr<XBaseResourceDescriptor> ba = Named("BA");
    ASSERT_EQ(Table->Insert(aq.Get()), S_OK);
    ASSERT_EQ(Table->Insert(ba.Get()), S_OK); // not taken for a duplicate
    EXPECT_EQ(Table->Find("BA"), ba.Get());
    EXPECT_EQ(Table->Find("AQ"), aq.Get());
    EXPECT_EQ(Table->Find("CA"), nullptr);
    // A replacing descriptor of the same name is found in its place.
    uint32_t slot = 0;
    ASSERT_EQ(Table->Lookup("BA", &slot), S_OK);
    ZefPtr<XBaseResourceDescriptor> again = Named("BA");
    Table->Replace(slot, again.Get());
    const std::string text = "BA"; // another address: no cache entry
    EXPECT_EQ(Table->Find(text.c_str()), again.Get());
}

TEST_F(NameTable, CrowdedNamesTakeTheirProbedSlotsAndTheFirstOfADuplicateStaysFound)
{
    // 1,500 names with neighbouring hashes fill long runs of slots: each takes the first empty slot
    // from its home slot, as the table's rule says, and is found there.
    std::vector<std::string> model(kNameTableSize);
    for (int i = 0; i < 1500; ++i) {
        const std::string name = "Marker." + std::to_string(i);
        uint32_t at = ZefResourceNameTable::HomeSlot(name.c_str());
        while (!model[at].empty())
            at = (at + 1) % kNameTableSize;
        model[at] = name;
        ASSERT_EQ(Table->Insert(Named(name.c_str()).Get()), S_OK);
    }
    for (uint32_t slot = 0; slot < kNameTableSize; ++slot) {
        if (model[slot].empty())
            continue;
        const std::string copy = model[slot]; // a fresh address: the cache cannot answer
        uint32_t found = kNameTableSize;
        ASSERT_EQ(Table->Lookup(copy.c_str(), &found), S_OK) << copy;
        EXPECT_EQ(found, slot) << copy;
    }
    // A second registration of a name, then a replace of the first: the first slot still answers.
    uint32_t first = 0;
    ASSERT_EQ(Table->Lookup("Marker.7", &first), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Table->Insert(Named("Marker.7").Get()), E_FAIL);
    EXPECT_EQ(errors.Count(), 1);
    ZefPtr<XBaseResourceDescriptor> replacing = Named("Marker.7");
    Table->Replace(first, replacing.Get());
    const std::string copy = "Marker.7";
    EXPECT_EQ(Table->Find(copy.c_str()), replacing.Get());
    // A third registration reports both earlier ones.
    EXPECT_EQ(Table->Insert(Named("Marker.7").Get()), E_FAIL);
    EXPECT_EQ(errors.Count(), 3);
}
