// UTF-8 to 16-bit text, checked against Python's decoder with the "replace" handler and its
// UTF-16 encoding: well-formed text of one to four bytes a character, and ill-formed text
// (cut-off sequences, stray continuation bytes, overlong forms, surrogates, values past
// U+10FFFF and bytes that never occur), which must become the same U+FFFD units.
#include "engine/runtime/text/ZefUtf16.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Utf8Case
{
    const char* Name;
    std::string Bytes;
};

const std::vector<Utf8Case>& Cases()
{
    static const std::vector<Utf8Case> cases = {
        {"Empty", ""},
        {"Ascii", "Play 1"},
        {"TwoBytes", "Gr\xC3\xBC\xC3\x9F"
                     "e"},
        {"ThreeBytes", "\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xEF\xBF\xBD"},
        {"FourBytesBecomeSurrogates", "a\xF0\x9F\x98\x80z\xF4\x8F\xBF\xBF"},
        {"CutAtTheEndAfterTwoOfThree", "ok\xE2\x82"},
        {"CutAtTheEndAfterOneOfFour", "ok\xF0"},
        {"CutByAnAsciiByte", "\xE2\x82"
                             "A\xC3"
                             "B"},
        {"StrayContinuationBytes", "\x80\xBF"
                                   "x\x80"},
        {"OverlongTwoBytes", "\xC0\xAF\xC1\xBF"},
        {"OverlongThreeBytes", "\xE0\x80\xAF"},
        {"OverlongFourBytes", "\xF0\x8F\xBF\xBF"},
        {"EncodedSurrogate", "\xED\xA0\x80\xED\xBF\xBF"},
        {"PastTheLastCodePoint", "\xF4\x90\x80\x80"},
        {"BytesThatNeverOccur", "\xF5\xF8\xFE\xFF"},
        {"LeadFollowedByLead", "\xE2\xE2\x82\xAC"},
        {"MixedGoodAndBad", "A\xC3\xA9\xFF\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xA0\x80Z"},
    };
    return cases;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string Utf16LeHex(const std::u16string& units)
{
    std::string bytes;
    for (char16_t u : units) {
        bytes.push_back(char(u & 0xFF));
        bytes.push_back(char(u >> 8));
    }
    return Hex(bytes);
}

// Python's answer for every case, one line of UTF-16LE hex each, in case order.
std::vector<std::string> PythonAnswers()
{
    // Each test process writes its own file: CTest runs the cases side by side.
    const std::string input = ::testing::TempDir() + "utf8_cases_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream out(input);
        for (const Utf8Case& c : Cases())
            out << Hex(c.Bytes) << "\n";
    }
    const std::string command = "/usr/bin/python3 -c \"import sys\n"
                                "for line in open(sys.argv[1]):\n"
                                "    b = bytes.fromhex(line.strip())\n"
                                "    print(b.decode('utf-8', 'replace').encode('utf-16-le').hex())\" " +
                                input;
    std::vector<std::string> answers;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return answers;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        answers.push_back(s);
    }
    if (pclose(pipe) != 0)
        answers.clear();
    std::remove(input.c_str());
    return answers;
}

class Utf8ToUtf16 : public ::testing::TestWithParam<size_t>
{
};

TEST_P(Utf8ToUtf16, MatchesPythonsReplacingDecoder)
{
    static const std::vector<std::string> answers = PythonAnswers();
    ZEF_REQUIRE(answers.size() == Cases().size(), "python3 is not available");
    const Utf8Case& c = Cases()[GetParam()];
    uint32_t replaced = 0;
    const std::u16string units = ZefUtf8ToUtf16(c.Bytes, &replaced);
    EXPECT_EQ(Utf16LeHex(units), answers[GetParam()]) << c.Name;
    const bool wellFormed = units.find(kZefReplacementCharacter) == std::u16string::npos ||
                            c.Bytes.find("\xEF\xBF\xBD") != std::string::npos;
    EXPECT_EQ(replaced == 0, wellFormed) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToUtf16, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) { return std::string(Cases()[info.param].Name); });

// The decoder is given the text's length and never reads past it, even mid-sequence: the
// bytes after the length would complete the sequence.
TEST(ZefNextUtf8, StopsAtTheGivenLength)
{
    const char text[] = "\xE2\x82\xAC";
    const ZefUtf8Step cut = ZefNextUtf8(text, 2);
    EXPECT_FALSE(cut.Valid);
    EXPECT_EQ(cut.Code, char32_t(0xFFFD));
    EXPECT_EQ(cut.Length, 2u);
    const ZefUtf8Step whole = ZefNextUtf8(text, 3);
    EXPECT_TRUE(whole.Valid);
    EXPECT_EQ(whole.Code, char32_t(0x20AC));
    EXPECT_EQ(ZefNextUtf8(text, 0).Length, 0u);
    EXPECT_EQ(ZefNextUtf8(nullptr, 5).Length, 0u);
}

} // namespace
