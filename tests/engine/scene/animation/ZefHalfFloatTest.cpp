// The half-precision form of animation keys: the table of known values, and every one of the
// 65,536 patterns against numpy's float16.
#include "engine/scene/animation/ZefHalfFloat.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct DecodeCase
{
    const char* Name;
    uint16_t Half;
    float Value;
};

class HalfDecode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(HalfDecode, GivesTheValue)
{
    const float value = ZefHalfToFloat(GetParam().Half);
    // Compares bit patterns because 0.0f == -0.0f holds for floats; a decoder that kept the sign
    // of 0x8000 would pass a plain comparison.
    EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(GetParam().Value)) << value;
}

// A nonzero pattern is (1 + mantissa / 1024) * 2^(exponent - 15) at both ends of the exponent
// range too. 0x0001 gives (1 + 1/1024) * 2^-15, 0x7C00 gives 2^16 = 65536, and 0x7FFF gives (2047
// / 1024) * 65536 = 131008.
INSTANTIATE_TEST_SUITE_P(Table, HalfDecode,
                         ::testing::Values(DecodeCase{"One", 0x3C00, 1.0f}, DecodeCase{"MinusTwo", 0xC000, -2.0f},
                                           DecodeCase{"NegativeZeroIsPositive", 0x8000, 0.0f},
                                           DecodeCase{"Zero", 0x0000, 0.0f},
                                           DecodeCase{"ExponentZeroIsNormal", 0x0001, 0x1.004p-15f},
                                           DecodeCase{"ExponentThirtyOneIsFinite", 0x7C00, 65536.0f},
                                           DecodeCase{"Largest", 0x7FFF, 0x1.ffcp16f},
                                           DecodeCase{"NegativeLargest", 0xFFFF, -0x1.ffcp16f}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct EncodeCase
{
    const char* Name;
    float Value;
    uint16_t Half;
};

class HalfEncode : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(HalfEncode, GivesThePattern)
{
    EXPECT_EQ(ZefFloatToHalf(GetParam().Value), GetParam().Half);
}

// 0.1 is 1.6 * 2^-4, so the exponent field is 11 and the mantissa 614.4 is cut to 614, which makes
// 0x2E66. 1.5 * 2^-15 still fits with exponent field 0 and mantissa 512; 1e-6 lies below 2^-15 and
// becomes zero.
INSTANTIATE_TEST_SUITE_P(
    Table, HalfEncode,
    ::testing::Values(EncodeCase{"One", 1.0f, 0x3C00}, EncodeCase{"MinusTwo", -2.0f, 0xC000},
                      EncodeCase{"TenthIsTruncated", 0.1f, 0x2E66}, EncodeCase{"TooSmallIsZero", 1e-6f, 0x0000},
                      EncodeCase{"NegativeZero", -0.0f, 0x0000}, EncodeCase{"SmallestExponent", 0x1.8p-15f, 0x0200},
                      EncodeCase{"JustBelowTwoToSeventeen", 131071.0f, 0x7FFF},
                      EncodeCase{"LargeIsClamped", 1e6f, 0x7FFF}, EncodeCase{"NegativeLargeIsClamped", -3e38f, 0xFFFF},
                      EncodeCase{"InfinityIsClamped", INFINITY, 0x7FFF}, EncodeCase{"NotANumberIsZero", NAN, 0x0000}),
    [](const auto& info) { return std::string(info.param.Name); });

// numpy's float16 value of every pattern, as single precision, by running Debian's python3.
std::vector<float> NumpyHalfValues()
{
    // The process id keeps test processes running at the same time from writing each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zef_half_" + std::to_string(getpid()) + ".bin");
    const std::string command = "/usr/bin/python3 -c \"import sys, numpy; "
                                "numpy.arange(65536, dtype=numpy.uint32).astype(numpy.uint16).view(numpy.float16)"
                                ".astype(numpy.float32).astype('<f4').tofile(sys.argv[1])\" '" +
                                path.string() + "' 2>/dev/null";
    std::vector<float> values;
    // An empty result means that numpy's values could not be had: the command failed, or the file
    // was shorter than 65,536 floats. The caller tests for that before it indexes the vector.
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(path, std::ios::binary);
        values.resize(65536);
        in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
        if (!in)
            values.clear();
    }
    std::filesystem::remove(path);
    return values;
}

// Patterns with exponent 1 to 30 are ordinary float16 numbers and must agree with numpy both
// ways; exponent 0 (numpy's subnormals) and 31 (numpy's infinities and not-a-numbers) are
// normal numbers here, one binade below exponent 1 and one above exponent 30.
TEST(HalfAgainstNumpy, EveryPatternAgrees)
{
    const std::vector<float> numpy = NumpyHalfValues();
    ZEF_REQUIRE(!numpy.empty(), "python3-numpy is not installed (tools/deps.sh installs it)");
    int mismatches = 0;
    // The counter is wider than a pattern because a uint16_t would wrap to 0 and never reach
    // 65536.
    for (uint32_t pattern = 0; pattern < 65536; ++pattern) {
        const uint16_t half = uint16_t(pattern);
        const uint32_t exponent = (pattern >> 10) & 0x1F;
        float expected = 0.0f;
        // Zeros are taken out first, since they share exponent 0 with numbers such as 0x0001. For
        // that one, numpy's value of 0x0401 is halved; for 0x7C00, numpy's value of 0x7800, 32768,
        // is doubled to 65536. The sign bit stays in the index both times.
        if ((pattern & 0x7FFF) == 0)
            expected = 0.0f;
        else if (exponent == 0)
            expected = numpy[pattern | 0x0400] * 0.5f;
        else if (exponent == 31)
            expected = numpy[(pattern & ~0x7C00u) | (30u << 10)] * 2.0f;
        else
            expected = numpy[pattern];
        const float decoded = ZefHalfToFloat(half);
        if (std::bit_cast<uint32_t>(decoded) != std::bit_cast<uint32_t>(expected)) {
            ADD_FAILURE() << "decode of 0x" << std::hex << pattern;
            ++mismatches;
        }
        // Every pattern comes back from its value (both zeros as 0).
        const uint16_t again = ZefFloatToHalf(decoded);
        // 0x8000 decodes to positive zero, so its sign is gone and it can only come back as
        // 0x0000.
        const uint16_t wanted = (pattern & 0x7FFF) == 0 ? 0 : half;
        if (again != wanted) {
            ADD_FAILURE() << "encode of 0x" << std::hex << pattern;
            ++mismatches;
        }
        // A broken conversion could fail for thousands of patterns; stopping after more than ten
        // mismatches keeps the report readable.
        if (mismatches > 10)
            break;
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
