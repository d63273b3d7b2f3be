/*
 * Checks the counted, copy-on-write text type and the UTF-8 conversions that go with it. Copies
 * share one buffer and its holder count, so the tests compare text pointers and counts around a
 * write to see when a writer takes a buffer of its own. Growth, the length limit and refused input
 * are judged by the result code together with the text left behind. Where reports matter, an
 * ErrorReportCapture is put in scope before the failing call. The conversions run both ways
 * between UTF-8 and 16-bit units, and the last test holds them against Python's encoder.
 */
#include "engine/runtime/text/XString.h"
#include "tests/support/RequireTool.h"

#include "engine/runtime/memory/ZefHeap.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

TEST(XString, CopySharesAndAppendUnsharesTheCopyOnly)
{
    XString first("hello");
    XString copy(first);
    // Equal addresses, not just equal text, prove that the buffer is shared.
    EXPECT_EQ(first.GetText(), copy.GetText());
    EXPECT_EQ(first.GetRefCount(), 2);

    EXPECT_EQ(copy.Append(" world"), S_OK);
    EXPECT_STREQ(first, "hello");
    EXPECT_STREQ(copy, "hello world");
    // The writer gave up its share: the old buffer's count falls from 2 to 1, and the new one
    // starts at 1.
    EXPECT_NE(first.GetText(), copy.GetText());
    EXPECT_EQ(first.GetRefCount(), 1);
    EXPECT_EQ(copy.GetRefCount(), 1);
}

TEST(XString, CopiesOfOneBufferOnSeveralThreadsKeepItsCountExact)
{
    const XString name("TerrainChunk");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&name, t] {
            for (int i = 0; i < 5000; ++i) {
                // A round adds two holders to name's buffer, one by construction and one by
                // assignment, and both let go at the end of the loop body. A lost update would
                // leave the final count off 1 or free the buffer early.
                XString copy(name);
                XString other;
                other = copy;
                // i % 7 runs from 0 to 6, so threads 0 to 6 write in one round out of seven, while
                // thread 7 only copies and lets go.
                if (i % 7 == t) {
                    EXPECT_EQ(other.AppendChar('!'), S_OK); // a writer unshares its own copy only
                }
            }
        });
    }
    // The count is exact only after the join: until then copies may still be alive, and the
    // threads use name by reference.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(name.GetRefCount(), 1);
    EXPECT_STREQ(name, "TerrainChunk");
}

TEST(XString, WritersNeverChangeASharedBuffer)
{
    struct Case
    {
        const char* name;
        void (*edit)(XString&);
        const char* expected;
    };
    // The edits capture nothing, so they convert to plain function pointers. In the last case
    // source and target are one object: the right 2 bytes of "aBc" must be taken before its buffer
    // is given up.
    const Case cases[] = {
        {"ToUpper", [](XString& s) { s.ToUpper(); }, "ABC"},
        {"ToLower", [](XString& s) { s.ToLower(); }, "abc"},
        {"SetLength", [](XString& s) { EXPECT_EQ(s.SetLength(1), S_OK); }, "a"},
        {"AppendChar", [](XString& s) { EXPECT_EQ(s.AppendChar('!'), S_OK); }, "aBc!"},
        {"Assign", [](XString& s) { EXPECT_EQ(s.Assign("xyz"), S_OK); }, "xyz"},
        {"AssignRightSelf", [](XString& s) { EXPECT_EQ(s.AssignRight(s, 2), S_OK); }, "Bc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XString original("aBc");
        // The edit starts with two holders on the buffer, so writing in place would show up in
        // original as well.
        XString edited(original);
        c.edit(edited);
        EXPECT_STREQ(edited, c.expected);
        EXPECT_STREQ(original, "aBc");
        EXPECT_EQ(original.GetRefCount(), 1);
    }
}

TEST(XString, EmptyTextSharesTheStaticBuffer)
{
    XString s("abc");
    s = "";
    EXPECT_TRUE(s.IsSharedEmpty());
    s = "abc";
    // A null text counts as empty and is not an error.
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsSharedEmpty());
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(XString().IsSharedEmpty());
    EXPECT_TRUE(XString(static_cast<const char*>(nullptr), 3).IsSharedEmpty());
    // Position 3 is the end of "abc", so nothing is left to copy and no buffer of its own is
    // needed.
    EXPECT_TRUE(XString("abc", 3, 2).IsSharedEmpty());
    {
        // Default construction, copying and assignment all add holders to the static buffer, and
        // the end of the block lets them go together.
        XString a, b(a), c;
        c = b;
    }
    // The empty buffer outlives all of its holders and is still usable.
    EXPECT_STREQ(XStringEmpty, "");
    EXPECT_EQ(XString().GetText(), XStringEmpty.GetText());
}

TEST(XString, ConstructorsAndAssignments)
{
    EXPECT_STREQ(XString("abcdef", 3), "abc");
    EXPECT_STREQ(XString("abc", 10), "abc"); // never reads past the terminator
    // With three arguments the position comes first: skip 2 bytes, then take at most 3.
    EXPECT_STREQ(XString("abcdef", 2, 3), "cde");
    EXPECT_STREQ(XString("ab", 7, 3), ""); // position past the end
    EXPECT_STREQ(XString(-42), "-42");
    EXPECT_STREQ(XString(1.5), "1.500000");

    XString s("abcdef");
    // The source is the string being assigned, so its text has to stay readable until the last 3
    // bytes are copied.
    EXPECT_EQ(s.AssignRight(s, 3), S_OK);
    EXPECT_STREQ(s, "def");
    s = "abcdef";
    EXPECT_EQ(s.AssignLeft(s, 2), S_OK);
    EXPECT_STREQ(s, "ab");
    // Asking for 10 bytes of a 2-byte text takes what is there.
    EXPECT_EQ(s.AssignLeft(XString("xy"), 10), S_OK);
    EXPECT_STREQ(s, "xy");
    const XString& same = s;
    s = same; // self-assignment keeps the text
    EXPECT_STREQ(s, "xy");
    EXPECT_EQ(s.Format("%s-%04d", "id", 7), S_OK);
    EXPECT_STREQ(s, "id-0007");
}

TEST(XString, FormatGrowsPastTheStackBuffer)
{
    XString s;
    // The width pads the one digit with 2999 spaces in front, which puts '5' at index 2999.
    EXPECT_EQ(s.Format("%3000d", 5), S_OK);
    EXPECT_EQ(s.GetLength(), 3000);
    EXPECT_EQ(s.GetText()[2999], '5');
}

TEST(XString, AppendReusesAFullBufferOnlyWhenItFits)
{
    XString s("ab");
    // The capacity counts the terminator: 2 bytes of text and 1 for the zero.
    EXPECT_EQ(s.GetCapacity(), 3); // exact size, no slack
    const char* before = s.GetText();
    EXPECT_EQ(s.AppendChar('c'), S_OK);
    EXPECT_NE(s.GetText(), before); // exactly full: a new buffer, with room to grow
    EXPECT_EQ(s.GetCapacity(), 16);
    before = s.GetText();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s.AppendChar('d'), S_OK);
    EXPECT_EQ(s.GetText(), before); // 15 bytes and the terminator fill it exactly
    EXPECT_STREQ(s, "abcdddddddddddd");
    // 16 bytes of text and the terminator need 17, one more than the buffer holds.
    EXPECT_EQ(s.Append("e"), S_OK);
    EXPECT_NE(s.GetText(), before); // full again: the next buffer doubles
    EXPECT_EQ(s.GetCapacity(), 32);
    // The second holder, not a lack of room, forces the next append to a new buffer: 17 bytes of
    // text and the terminator would fit in 32.
    XString shared(s);
    EXPECT_EQ(s.AppendChar('f'), S_OK);
    EXPECT_STREQ(shared, "abcdddddddddddde"); // a shared buffer is never written
    EXPECT_STREQ(s, "abcddddddddddddef");
    EXPECT_EQ(s.SetLength(1), S_OK);
    before = s.GetText();
    EXPECT_EQ(s.AppendChar('z'), S_OK);
    EXPECT_EQ(s.GetText(), before); // room left after SetLength: in place
    EXPECT_STREQ(s, "az");
    // The source is also the target, so the length to copy has to be fixed at 2 before the text
    // grows.
    EXPECT_EQ(s.Append(s), S_OK); // appending itself
    EXPECT_STREQ(s, "azaz");
}

TEST(XString, LengthLimitIsRefusedNotWrapped)
{
    ErrorReportCapture capture;
    std::string big(XString::kMaxLength, 'x');
    XString s(big.c_str());
    EXPECT_EQ(s.GetLength(), XString::kMaxLength);
    EXPECT_EQ(s.AppendChar('y'), E_INVALIDARG);
    EXPECT_EQ(s.GetLength(), XString::kMaxLength);
    // Building the longest allowed text reported nothing; the one report comes from the refused
    // append.
    EXPECT_EQ(capture.Count(), 1);

    std::string bigger(XString::kMaxLength + 1, 'x');
    XString t("keep");
    // A refused assignment must fail before it lets the old text go.
    EXPECT_EQ(t.Assign(bigger.c_str()), E_INVALIDARG);
    EXPECT_STREQ(t, "keep");
    EXPECT_EQ(t.Format("%70000d", 1), E_INVALIDARG);
    EXPECT_STREQ(t, "keep");
    // A constructor has no result code, so a text that is too long leaves the string empty.
    EXPECT_TRUE(XString(bigger.c_str()).IsSharedEmpty());
    std::u16string units(30000, u'\u20AC'); // 90,000 bytes of UTF-8
    EXPECT_EQ(t.AssignUnicode(units.c_str()), E_INVALIDARG);
    EXPECT_STREQ(t, "keep");
    // "keep" has 4 bytes, and SetLength does not lengthen a text.
    EXPECT_EQ(t.SetLength(5), E_INVALIDARG);
    EXPECT_STREQ(t, "keep");
}

TEST(XString, CharacterCounting)
{
    // Three bytes but two characters: 'a' takes one byte and the accented letter two.
    XString s("a\xC3\xA9");
    EXPECT_EQ(s.CountChars(), 2);
    EXPECT_EQ(s.CharsToBytes(0), 0);
    EXPECT_EQ(s.CharsToBytes(1), 1);
    EXPECT_EQ(s.CharsToBytes(2), 3);
    // A count past the end stops at the text's length in bytes.
    EXPECT_EQ(s.CharsToBytes(9), 3);
    EXPECT_EQ(s.TruncateChars(1), S_OK);
    EXPECT_STREQ(s, "a");
}

TEST(XString, Utf8EncodingTable)
{
    struct Case
    {
        char16_t unit;
        const char* bytes;
    };
    // The values sit on both sides of the points where the encoded length changes: 0x7F and 0x80,
    // 0x7FF and 0x800, then the largest 16-bit unit.
    const Case cases[] = {
        {u'A', "A"},         {0x7F, "\x7F"},          {0x80, "\xC2\x80"},       {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"}, {0xFFFF, "\xEF\xBF\xBF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unit));
        // A 16-bit unit takes at most three bytes, and the fourth holds the terminator.
        char buffer[4];
        int length = 0;
        EXPECT_STREQ(ZefEncodeUtf8(c.unit, &length, buffer), c.bytes);
        EXPECT_EQ(length, int(strlen(c.bytes)));
        int used = 0;
        EXPECT_EQ(ZefDecodeUtf8Char(c.bytes, &used), c.unit);
        EXPECT_EQ(used, length);
    }
    EXPECT_STREQ(ZefEncodeUtf8(0x20AC, nullptr, nullptr), "\xE2\x82\xAC");
}

TEST(XString, UnicodeRoundTrip)
{
    const char16_t units[] = u"Preis: 5\u20AC, caf\u00E9";
    XString s;
    EXPECT_EQ(s.AssignUnicode(units), S_OK);
    EXPECT_STREQ(s, "Preis: 5\xE2\x82\xAC, caf\xC3\xA9");

    // The result is allocated for the caller, who gives it back with ZefFree.
    char16_t* back = ZefUtf8ToUnicode(s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::u16string(back), std::u16string(units));
    ZefFree(back);

    char16_t buffer[32];
    EXPECT_EQ(s.ToUnicode(buffer, 32), S_OK);
    EXPECT_EQ(std::u16string(buffer), std::u16string(units));
    EXPECT_EQ(s.ToUnicode(buffer, 4), S_OK); // at most n - 1 units, then a 0 unit
    EXPECT_EQ(std::u16string(buffer), u"Pre");
}

TEST(XString, InvalidUtf8IsRefused)
{
    struct Case
    {
        const char* name;
        const char* text;
        int badIndex;
        int badValue;
    };
    // badIndex is where the refused sequence starts, not the byte that breaks it, and badValue is
    // that byte as a signed char: 0xE2 is 226 - 256 = -30. The four-byte lead begins well-formed
    // UTF-8, but its character does not fit one 16-bit unit.
    const Case cases[] = {
        {"four-byte lead", "ab\xF0\x9F\x98\x80", 2, -16}, {"stray continuation", "\x80z", 0, -128},
        {"cut off by the end", "x\xE2\x82", 1, -30},      {"two-byte lead then ASCII", "\xC3z", 0, -61},
        {"overlong slash", "\xC0\xAF", 0, -64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorReportCapture capture;
        EXPECT_EQ(ZefUtf8ToUnicode(c.text), nullptr);
        EXPECT_NE(capture.Text().find("Invalid character found converting from UTF8 to unicode"), std::string::npos);
        std::string where =
            "Invalid character was " + std::to_string(c.badValue) + " at index " + std::to_string(c.badIndex);
        EXPECT_NE(capture.Text().find(where), std::string::npos) << capture.Text();

        // Starting from 7 shows that a refusal writes the 0 itself.
        int used = 7;
        EXPECT_EQ(ZefDecodeUtf8Char(c.text + c.badIndex, &used), 0);
        EXPECT_EQ(used, 0);

        char16_t buffer[8];
        XString s(c.text);
        EXPECT_EQ(s.ToUnicode(buffer, 8), E_FAIL);
        // The buffer starts uninitialised, so this 0 was written by the failing call: the last
        // unit ends the text even then.
        EXPECT_EQ(buffer[7], 0);
    }
}

// A long text keeps the report's key part: the echo of the text is bounded, the value, the
// index and the line end are not cut away.
TEST(XStringTest, LongInvalidUtf8KeepsTheReportsOwnWords)
{
    std::string text(2000, 'a');
    text[1999] = '\x80';
    ErrorReportCapture capture;
    EXPECT_EQ(ZefUtf8ToUnicode(text.c_str()), nullptr);
    EXPECT_NE(capture.Text().find("Invalid character was -128 at index 1999\r\n"), std::string::npos);
    EXPECT_LT(capture.Text().size(), 600u) << "the text is echoed in part";
}

TEST(ZefReportError, LongReportsAreNotCut)
{
    ErrorReportCapture capture;
    // 3000 characters and the 5 bytes of "|end\n" make 3005.
    ZefReportErrorF("%s|end\n", std::string(3000, 'x').c_str());
    EXPECT_EQ(capture.Text().size(), 3005u);
    EXPECT_EQ(capture.Text().substr(3000), "|end\n");
}

namespace {
// Two digits make one byte, so "e282ac" gives three; an odd digit at the end is dropped.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}
} // namespace

TEST(XString, ConversionsAgreeWithPython)
{
    // Python encodes the same text (only 16-bit characters) both ways; we must agree in both directions.
    FILE* pipe = popen("python3 -c \"s='Gr\\u00fc\\u00dfe \\u20ac \\u65e5\\u672c \\u07ff\\u0800\\uffee'; "
                       "print(s.encode('utf-8').hex()); print(s.encode('utf-16-le').hex())\" 2>/dev/null",
                       "r");
    ASSERT_NE(pipe, nullptr);
    char line[512];
    std::string utf8Hex, utf16Hex;
    if (fgets(line, sizeof line, pipe))
        utf8Hex = line;
    if (fgets(line, sizeof line, pipe))
        utf16Hex = line;
    // Python's error output is thrown away, so a failed start shows only in the exit status, known
    // once the pipe is closed, and in the missing lines.
    int status = pclose(pipe);
    ZEF_REQUIRE(status == 0 && !utf8Hex.empty(), "python3 is not available");
    std::string utf8 = FromHex(utf8Hex.substr(0, utf8Hex.find('\n')));
    std::string utf16Bytes = FromHex(utf16Hex.substr(0, utf16Hex.find('\n')));
    // The bytes come low half first: ac 20 becomes 0x20AC. The casts to uint8_t keep bytes from
    // 0x80 up from spreading their sign into the high half.
    std::u16string units;
    for (size_t i = 0; i + 1 < utf16Bytes.size(); i += 2)
        units.push_back(char16_t(uint8_t(utf16Bytes[i]) | uint8_t(utf16Bytes[i + 1]) << 8));

    char16_t* decoded = ZefUtf8ToUnicode(utf8.c_str());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(std::u16string(decoded), units);
    ZefFree(decoded);

    XString encoded;
    ASSERT_EQ(encoded.AssignUnicode(units.c_str()), S_OK);
    EXPECT_EQ(std::string(encoded.GetText(), size_t(encoded.GetLength())), utf8);
    // Each character here fits one 16-bit unit, so characters and units agree in number.
    EXPECT_EQ(encoded.CountChars(), int(units.size()));
}
