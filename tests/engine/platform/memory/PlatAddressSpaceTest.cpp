#include "engine/platform/memory/PlatAddressSpace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel's flags of the mapping that holds address ("hg": large pages asked for), or "".
std::string MappingFlags(const void* address)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t low = 0, high = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> low >> dash >> high && dash == '-' && line.find(' ') != std::string::npos)
            inside = low <= at && at < high;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8);
    }
    return "";
}

} // namespace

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

// The heap's region asks for large pages: one fault then backs two megabytes, where small pages
// would take hundreds (the system still decides, and may give none).
TEST(PlatAddressSpace, AReservedRegionAsksForLargePages)
{
    const size_t bytes = size_t(64) << 20;
    auto* region = static_cast<uint8_t*>(PlatReserveMemory(bytes));
    ASSERT_NE(region, nullptr);
    const std::string flags = MappingFlags(region + bytes / 2);
    ASSERT_FALSE(flags.empty()) << "the region is mapped";
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    PlatReleaseMemory(region, bytes);
}

// A heap's far end holds its fence only: the last large page's worth is left to small pages, the
// rest still asks for large ones, and every byte stays usable.
TEST(PlatAddressSpace, TheFarEndOfARegionCanKeepSmallPages)
{
    const size_t bytes = size_t(64) << 20;
    auto* region = static_cast<uint8_t*>(PlatReserveMemory(bytes));
    ASSERT_NE(region, nullptr);
    PlatUseSmallPagesAtEnd(region, bytes);
    region[bytes - 1] = 7;
    region[0] = 1;
    EXPECT_NE(MappingFlags(region + bytes - 1).find(" nh"), std::string::npos) << MappingFlags(region + bytes - 1);
    EXPECT_NE(MappingFlags(region + bytes - (size_t(2) << 20) - 1).find(" hg"), std::string::npos)
        << "the rest, below the last two megabytes";
    EXPECT_EQ(region[0] + region[bytes - 1], 8);
    PlatReleaseMemory(region, bytes);

    // A region smaller than a large page keeps small pages throughout; nothing at all is harmless.
    auto* small = static_cast<uint8_t*>(PlatReserveMemory(64 << 10));
    ASSERT_NE(small, nullptr);
    PlatUseSmallPagesAtEnd(small, 64 << 10);
    EXPECT_NE(MappingFlags(small).find(" nh"), std::string::npos) << MappingFlags(small);
    small[(64 << 10) - 1] = 1;
    PlatUseSmallPagesAtEnd(small, 0);
    PlatUseSmallPagesAtEnd(nullptr, 4096);
    PlatReleaseMemory(small, 64 << 10);
}

// Prefaulting backs exactly the pages the range lies on, rounded out to whole pages, and leaves
// them reading as zero; the pages around it stay unbacked.
TEST(PlatAddressSpace, PrefaultingBacksThePagesOfARangeAndNoOthers)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = 64 * page;
    auto* region = static_cast<uint8_t*>(PlatReserveMemory(bytes));
    ASSERT_NE(region, nullptr);
    PlatUseSmallPagesAtEnd(region, bytes); // under a large page: small pages throughout
    PlatPrefaultMemory(region + 8 * page + 100, 16 * page - 200);
    std::vector<unsigned char> resident(64);
    ASSERT_EQ(mincore(region, bytes, resident.data()), 0);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(resident[i] & 1, i >= 8 && i < 24 ? 1 : 0) << "page " << i;
    EXPECT_EQ(region[8 * page], 0);
    EXPECT_EQ(region[24 * page - 1], 0);

    // Nothing, or an empty range, is harmless.
    PlatPrefaultMemory(nullptr, page);
    PlatPrefaultMemory(region + 40 * page, 0);
    ASSERT_EQ(mincore(region, bytes, resident.data()), 0);
    EXPECT_EQ(resident[40] & 1, 0);
    PlatReleaseMemory(region, bytes);
}
