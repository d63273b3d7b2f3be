// The program file's symbol table: a well-formed image names its functions by their ranges;
// damaged images give no names and read nothing past their end; the running program names its
// own static functions.
#include "engine/platform/debug/PlatElfSymbols.h"
#include "engine/platform/debug/PlatCodeAddress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Layout of the image: header (64), names at 64 (32 bytes), symbols at 96 (four of 24),
// sections at 192 (three of 64: empty, the symbol table, its names).
constexpr size_t kNamesAt = 64;
constexpr size_t kSymbolsAt = 96;
constexpr size_t kSectionsAt = 192;

std::vector<uint8_t> TestImage()
{
    std::vector<uint8_t> b(kSectionsAt + 3 * 64, 0);
    const uint8_t magic[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(b.data(), magic, sizeof magic);
    Put16(b, 16, 3); // position-independent
    Put64(b, 40, kSectionsAt);
    Put16(b, 58, 64);
    Put16(b, 60, 3);
    const char names[] = "\0alpha\0beta\0data\0zero";
    std::memcpy(b.data() + kNamesAt, names, sizeof names);
    struct Symbol
    {
        uint32_t Name;
        uint8_t Info;
        uint64_t Value, Size;
    } symbols[] = {{1, 0x12, 0x1000, 0x40}, {7, 0x02, 0x1040, 0x10}, {12, 0x11, 0x2000, 0x10}, {17, 0x12, 0x3000, 0}};
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = kSymbolsAt + i * 24;
        Put32(b, at, symbols[i].Name);
        b[at + 4] = symbols[i].Info;
        Put16(b, at + 6, 1);
        Put64(b, at + 8, symbols[i].Value);
        Put64(b, at + 16, symbols[i].Size);
    }
    const size_t table = kSectionsAt + 64;
    Put32(b, table + 4, 2);
    Put64(b, table + 24, kSymbolsAt);
    Put64(b, table + 32, 4 * 24);
    Put32(b, table + 40, 2);
    Put64(b, table + 56, 24);
    const size_t strings = kSectionsAt + 128;
    Put32(b, strings + 4, 3);
    Put64(b, strings + 24, kNamesAt);
    Put64(b, strings + 32, sizeof names);
    return b;
}

} // namespace

TEST(PlatElfSymbols, AnImageNamesItsFunctionsByTheirRanges)
{
    const std::vector<uint8_t> image = TestImage();
    PlatElfSymbols symbols;
    ASSERT_TRUE(symbols.Parse(image.data(), image.size()));
    EXPECT_TRUE(symbols.IsRelocatable());
    EXPECT_EQ(symbols.GetCount(), 2u); // the data object and the function without size are left out
    const struct
    {
        uintptr_t Value;
        const char* Name;
        uintptr_t Start;
    } cases[] = {{0x1000, "alpha", 0x1000}, {0x103F, "alpha", 0x1000}, {0x1040, "beta", 0x1040},
                 {0x104F, "beta", 0x1040},  {0x1050, nullptr, 0},      {0x0FFF, nullptr, 0},
                 {0x2004, nullptr, 0},      {0x3000, nullptr, 0},      {UINTPTR_MAX, nullptr, 0}};
    for (const auto& c : cases) {
        uintptr_t start = 0;
        const char* name = symbols.Find(c.Value, &start);
        if (c.Name == nullptr) {
            EXPECT_EQ(name, nullptr) << c.Value;
            continue;
        }
        ASSERT_NE(name, nullptr) << c.Value;
        EXPECT_STREQ(name, c.Name);
        EXPECT_EQ(start, c.Start);
    }
}

TEST(PlatElfSymbols, DamagedImagesGiveNoNames)
{
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    const struct
    {
        const char* What;
        Damage Change;
        size_t Keep; // bytes kept of the image (0: all)
    } cases[] = {
        {"empty", [](std::vector<uint8_t>&) {}, 1},
        {"header cut short", [](std::vector<uint8_t>&) {}, 63},
        {"not an ELF file", [](std::vector<uint8_t>& b) { b[1] = 'X'; }, 0},
        {"32-bit", [](std::vector<uint8_t>& b) { b[4] = 1; }, 0},
        {"big-endian", [](std::vector<uint8_t>& b) { b[5] = 2; }, 0},
        {"sections past the end", [](std::vector<uint8_t>& b) { Put64(b, 40, b.size() - 64); }, 0},
        {"section table offset wraps", [](std::vector<uint8_t>& b) { Put64(b, 40, UINT64_MAX - 8); }, 0},
        {"section entries too small", [](std::vector<uint8_t>& b) { Put16(b, 58, 40); }, 0},
        {"no symbol table", [](std::vector<uint8_t>& b) { Put32(b, kSectionsAt + 64 + 4, 1); }, 0},
        {"symbols past the end", [](std::vector<uint8_t>& b) { Put64(b, kSectionsAt + 64 + 32, 1u << 20); }, 0},
        {"symbol entries too small", [](std::vector<uint8_t>& b) { Put64(b, kSectionsAt + 64 + 56, 8); }, 0},
        {"names in no section", [](std::vector<uint8_t>& b) { Put32(b, kSectionsAt + 64 + 40, 9); }, 0},
        {"names past the end", [](std::vector<uint8_t>& b) { Put64(b, kSectionsAt + 128 + 24, UINT64_MAX); }, 0},
        {"cut inside the sections", [](std::vector<uint8_t>&) {}, kSectionsAt + 100},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> image = TestImage();
        c.Change(image);
        if (c.Keep != 0)
            image.resize(c.Keep);
        // A copy of exactly the kept bytes, so that a read past them is caught.
        std::vector<uint8_t> exact(image.begin(), image.end());
        PlatElfSymbols symbols;
        EXPECT_FALSE(symbols.Parse(exact.data(), exact.size())) << c.What;
        EXPECT_EQ(symbols.GetCount(), 0u) << c.What;
        EXPECT_EQ(symbols.Find(0x1000, nullptr), nullptr) << c.What;
    }
    // Names that point outside their table, or run to its end unterminated, are skipped.
    std::vector<uint8_t> image = TestImage();
    Put32(image, kSymbolsAt, 200);            // alpha's name beyond the names
    Put64(image, kSectionsAt + 128 + 32, 11); // the names end just before beta's terminator
    PlatElfSymbols symbols;
    EXPECT_FALSE(symbols.Parse(image.data(), image.size()));
    EXPECT_FALSE(symbols.Parse(nullptr, 100));
}

// Exported by nobody: only the program's full table names it.
static __attribute__((noinline)) std::string PlatElfLocalName()
{
    PlatCodeSymbol symbol;
    const bool found = PlatLookUpCodeAddress(reinterpret_cast<const void*>(&PlatElfLocalName), &symbol);
    asm volatile("" ::: "memory");
    return found && symbol.Symbol != nullptr ? symbol.Symbol : "";
}

TEST(PlatElfSymbols, TheProgramNamesItsStaticFunctions)
{
    ASSERT_TRUE(PlatLoadProgramSymbols());
    EXPECT_TRUE(PlatLoadProgramSymbols()); // once is enough
    EXPECT_NE(PlatElfLocalName().find("PlatElfLocalName"), std::string::npos);
}
