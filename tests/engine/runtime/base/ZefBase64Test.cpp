// Base64 decoding: whole groups, blanks anywhere, padding and the inputs that are refused.
#include "engine/runtime/base/ZefBase64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase
{
    const char* name;
    const char* text;
    bool ok;
    const char* bytes; // what decodes, when ok
};

// Two leftover digits carry 12 bits, enough for one byte, so "QUJDRA" gives "ABCD" even without
// its "=="; one leftover digit has only 6 bits and is refused. Padding, when present, must
// complete the group of four exactly: "QQ=" is one short and "QUJD=" adds to a full group.
const DecodeCase kDecodeCases[] = {
    {"Empty", "", true, ""},
    {"OneGroup", "QUJD", true, "ABC"},
    {"TwoGroups", "QUJDREVG", true, "ABCDEF"},
    {"BlanksBetweenAndInsideGroups", " QU\tJD\r\nRE VG\n", true, "ABCDEF"},
    {"OnePadding", "QUI=", true, "AB"},
    {"TwoPaddings", "QUJDRA==", true, "ABCD"},
    {"BlanksAroundPadding", "QUJD RA = =\n", true, "ABCD"},
    {"UnpaddedTail", "QUJDRA", true, "ABCD"},
    {"SingleDigitTail", "QUJDR", false, ""},
    {"PaddingTooShort", "QQ=", false, ""},
    {"PaddingTooLong", "QUJD=", false, ""},
    {"DigitAfterPadding", "QU=D", false, ""},
    {"BadCharacterInAGroup", "QUJ*", false, ""},
    {"BadCharacterAfterAGroup", "QUJD*", false, ""},
};

class ZefBase64DecodeCases : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(ZefBase64DecodeCases, DecodesOrRefuses)
{
    const DecodeCase& c = GetParam();
    std::vector<uint8_t> out;
    ASSERT_EQ(ZefBase64Decode(c.text, std::string(c.text).size(), &out), c.ok);
    if (c.ok) {
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
    }
}

// The case names become test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Texts, ZefBase64DecodeCases, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZefBase64, EveryByteValueSurvivesEncodeAndDecodeAtEveryLength)
{
    std::vector<uint8_t> data;
    // Since 7 is odd, i * 7 + 3 takes each of the 256 byte values once.
    for (int i = 0; i < 256; ++i)
        data.push_back(uint8_t(i * 7 + 3));
    for (size_t n = 0; n <= data.size(); ++n) {
        std::string text;
        ZefBase64Encode(data.data(), n, &text);
        std::vector<uint8_t> back = {0xEE}; // decoding appends
        ASSERT_TRUE(ZefBase64Decode(text.data(), text.size(), &back)) << n;
        // Removes the marker byte. Had decoding overwritten the vector, this would drop a decoded
        // byte and the comparison would fail.
        back.erase(back.begin());
        ASSERT_EQ(back, std::vector<uint8_t>(data.begin(), data.begin() + long(n))) << n;
    }
}

} // namespace
