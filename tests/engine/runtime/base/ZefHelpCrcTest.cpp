// CRC-32 of the utility unit, checked against zlib.
#include "engine/runtime/base/ZefHelpCrc.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

TEST(ZefHelpCrcTest, KnownValues)
{
    const struct
    {
        const char* Name;
        std::string Data;
        uint32_t Crc;
    } cases[] = {
        {"check string", "123456789", 0xCBF43926u},
        {"one byte", "a", 0xE8B7BE43u},
        {"pangram", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        ZefHelp::Crc crc;
        crc.SetData(c.Data.data(), c.Data.size());
        uint32_t value = 0;
        ASSERT_EQ(crc.Compute(&value), S_OK) << c.Name;
        EXPECT_EQ(value, c.Crc) << c.Name;
    }
}

// The buffer is 24593 bytes: three times 8192 and 17 more, so a calculation that works in
// 8192-byte pieces must also carry its state into a short last one.
TEST(ZefHelpCrcTest, MatchesZlibAcrossPieceBoundaries)
{
    std::vector<uint8_t> data(3 * 8192 + 17);
    // Adding i >> 8 shifts each run of 256 bytes by one, since i * 7 alone repeats after 256: byte
    // 0 is 0 and byte 256 is 1. A piece read twice or out of order therefore changes the result.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + (i >> 8));
    ZefHelp::Crc crc;
    crc.SetData(data.data(), data.size());
    uint32_t value = 0;
    ASSERT_EQ(crc.Compute(&value), S_OK);
    EXPECT_EQ(value, uint32_t(crc32(0, data.data(), uInt(data.size()))));
    // Continuing a CRC over two halves gives the CRC of the whole.
    uint32_t half = ZefHelp::Crc::Update(0, data.data(), 10000);
    EXPECT_EQ(ZefHelp::Crc::Update(half, data.data() + 10000, data.size() - 10000), value);
    // Nothing more leaves a running value as it is.
    EXPECT_EQ(ZefHelp::Crc::Update(half, data.data(), 0), half);
}

TEST(ZefHelpCrcTest, NoDataFails)
{
    ZefHelp::Crc crc;
    // The 123 must survive all three refusals: nothing set, a length of zero, and a null pointer
    // with a length. A failed Compute leaves the caller's variable alone.
    uint32_t value = 123;
    EXPECT_EQ(crc.Compute(&value), E_FAIL);
    crc.SetData("x", 0);
    EXPECT_EQ(crc.Compute(&value), E_FAIL);
    crc.SetData(nullptr, 5);
    EXPECT_EQ(crc.Compute(&value), E_FAIL);
    EXPECT_EQ(value, 123u);
}

} // namespace
