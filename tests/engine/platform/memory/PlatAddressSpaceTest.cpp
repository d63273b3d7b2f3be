#include "engine/platform/memory/PlatAddressSpace.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(PlatAddressSpace, AReservedRegionIsUsableFromEndToEnd)
{
    const size_t bytes = size_t(256) << 20; // far more than the test touches
    auto* region = static_cast<uint8_t*>(PlatReserveMemory(bytes));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(region) % 4096, 0u) << "regions start on a page";
    EXPECT_EQ(region[0], 0) << "untouched pages read as zero";
    region[0] = 1;
    region[bytes / 2] = 2;
    region[bytes - 1] = 3;
    EXPECT_EQ(region[0] + region[bytes / 2] + region[bytes - 1], 6);
    PlatReleaseMemory(region, bytes);
}

TEST(PlatAddressSpace, AnImpossibleReservationIsRefused)
{
    EXPECT_EQ(PlatReserveMemory(~size_t(0) - 4095), nullptr);
    PlatReleaseMemory(nullptr, 4096); // releasing nothing is harmless
}
