/*
 * Checks the text that a formatting stream produces for numbers, pointers, padding, printf-style
 * calls, HTML and object links, and how ZefSprintf cuts text to a small buffer. Most cases hand a
 * lambda to Format, which runs it on a new XTextStream over an in-memory XStringStream and returns
 * the collected text, so a radix, width or HTML mode set in one case cannot reach the next. The
 * padding test writes to a ProbeStream instead, since it also checks the size of each single
 * write.
 */
#include "tests/engine/runtime/io/StreamTestSupport.h"

#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <functional>

using namespace streamtest;

namespace {

// Runs one formatting step on a fresh text stream and answers what it wrote.
std::string Format(const std::function<void(XTextStream&)>& step)
{
    ZefPtr<XStringStream> out = XStringStream::Create();
    // Declared after the string stream and so destroyed before it: the output outlives the stream
    // that writes to it.
    XTextStream text(out.Get());
    step(text);
    // Read while the text stream is still alive, so a step's output must have reached the string
    // stream without waiting for a destructor.
    return out->GetString().GetText();
}

} // namespace

TEST(XTextStream, NewStreamHasTheDefaultLayout)
{
    XTextStream text;
    EXPECT_EQ(text.GetRadix(), 10u);
    EXPECT_EQ(text.GetWidth(), 0u);
    EXPECT_EQ(text.GetPrecision(), 6u);
    EXPECT_FALSE(text.GetLinks());
    EXPECT_FALSE(text.GetHtml());
    EXPECT_EQ(text.Write("x", 1), E_POINTER) << "no output stream";
    EXPECT_EQ(text.Printf("%s=%d", "a", 1), E_POINTER) << "no output stream";
    // The operators chain and give no result to compare, so this line only has to get through
    // without a crash.
    text << "nowhere" << 5; // harmless without an output
}

TEST(XTextStream, FormatsValues)
{
    struct Case
    {
        const char* name;
        std::function<void(XTextStream&)> step;
        const char* expected;
    };
    // Each step sets its layout before it writes. 255 in radix 16 is "ff", two digits, so width 4
    // adds two blanks; 2.5 at precision 2 is "2.50", four characters, so width 8 adds four.
    const Case cases[] = {
        {"255 in radix 16, width 4",
         [](XTextStream& t) {
             t.SetRadix(16);
             t.SetWidth(4);
             t << 255;
         },
         "  ff"},
        {"negative decimal", [](XTextStream& t) { t << -42; }, "-42"},
        {"negative hexadecimal shows the bits",
         [](XTextStream& t) {
             // A negative int loses its sign outside radix 10: -1 comes out as its 32-bit pattern,
             // eight f digits, not as "-1".
             t.SetRadix(16);
             t << -1;
         },
         "ffffffff"},
        {"binary",
         [](XTextStream& t) {
             t.SetRadix(2);
             t << 5u;
         },
         "101"},
        {"unsigned beyond int", [](XTextStream& t) { t << 4000000000u; }, "4000000000"},
        {"width pads on the left",
         [](XTextStream& t) {
             t.SetWidth(3);
             t << 7;
         },
         "  7"},
        {"width never cuts",
         [](XTextStream& t) {
             t.SetWidth(2);
             t << 12345;
         },
         "12345"},
        {"64-bit", [](XTextStream& t) { t << int64_t(-9000000000); }, "-9000000000"},
        {"bool", [](XTextStream& t) { t << true << "/" << false; }, "true/false"},
        {"double with default precision", [](XTextStream& t) { t << 3.14159; }, "3.141590"},
        {"float with width and precision",
         [](XTextStream& t) {
             t.SetWidth(8);
             t.SetPrecision(2);
             t << 2.5f;
         },
         "    2.50"},
        {"short pointer", [](XTextStream& t) { t << reinterpret_cast<const void*>(uintptr_t(0x1234)); }, "0x00001234"},
        {"long pointer is never cut",
         [](XTextStream& t) { t << reinterpret_cast<const void*>(uintptr_t(0x7F123456789A)); }, "0x7f123456789a"},
        {"padding", [](XTextStream& t) { (void)t.WritePadding(3, '.'); }, "..."},
        {"printf", [](XTextStream& t) { (void)t.Printf("%s=%d", "a", 1); }, "a=1"},
        {"printf with a percent sign in the argument", [](XTextStream& t) { (void)t.Printf("%s", "%s%n"); }, "%s%n"},
    };
    // The case name goes into the failure text, since the loop gives the same line for all cases.
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.step), c.expected) << c.name;
    }
}

TEST(XTextStream, HtmlModeEscapesTextOnly)
{
    // The mode must be on before the text is written. Angle brackets, ampersand and both kinds of
    // quote turn into entities.
    EXPECT_EQ(Format([](XTextStream& t) {
                  t.SetHtml(true);
                  t << "<a href='x'>&\"</a>";
              }),
              "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;");
    EXPECT_EQ(Format([](XTextStream& t) {
                  t.SetHtml(true);
                  t << "plain text";
              }),
              "plain text");
    EXPECT_EQ(Format([](XTextStream& t) { t << "<b>"; }), "<b>") << "plain mode writes as is";
}

TEST(XTextStream, LongPrintfIsWrittenWhole)
{
    // With the brackets this makes 5002 characters, far more than the stack buffer takes.
    std::string big(5000, 'w');
    EXPECT_EQ(Format([&](XTextStream& t) { (void)t.Printf("[%s]", big.c_str()); }), "[" + big + "]");
    std::string edge(511, 'e'); // 511 characters still fit the stack buffer
    EXPECT_EQ(Format([&](XTextStream& t) { (void)t.Printf("%s", edge.c_str()); }), edge);
    // The 512th character leaves no room for the terminating null, so this is the shortest text
    // that needs the longer path.
    edge += 'e';
    EXPECT_EQ(Format([&](XTextStream& t) { (void)t.Printf("%s", edge.c_str()); }), edge);
}

TEST(XTextStream, PaddingIsWrittenInPiecesOfSixtyFour)
{
    ProbeStream out;
    XTextStream text(&out);
    EXPECT_EQ(text.WritePadding(200, '-'), S_OK);
    // 200 is three full pieces of 64 and a rest of 8; the last write must carry only the rest.
    EXPECT_EQ(out.m_WriteSizes, (std::vector<uint32_t>{64, 64, 64, 8}));
    EXPECT_EQ(out.m_Bytes, std::string(200, '-'));
}

TEST(XTextStream, HtmlLinks)
{
    EXPECT_EQ(Format([](XTextStream& t) {
                  ZefWriteHtmlLink(t, {"Home", "/data/www/Home.html", "Start & help"});
              }),
              "<A href=\"/data/www/Home.html\" title=\"Start &amp; help\">Home</A>");
    EXPECT_EQ(Format([](XTextStream& t) {
                  // A null title drops the whole title attribute. The quotes in the address are
                  // escaped, or they would end the href value early.
                  ZefWriteHtmlLink(t, {"x", "/a?b=\"c\"", nullptr});
              }),
              "<A href=\"/a?b=&quot;c&quot;\">x</A>");
}

TEST(XTextStream, ObjectLinksNeedLinksOnAndAnEngineObject)
{
    ZefPtr<XStringStream> object = XStringStream::Create();
    // The expected address is taken from this same pointer. Going through XStream fixes which base
    // is meant, as a different base may lie at a different address.
    XUnknown* asUnknown = static_cast<XStream*>(object.Get());
    char address[32];
    // At least eight hexadecimal digits, padded with zeros, as the stream itself writes pointers:
    // 0x1234 becomes 0x00001234.
    snprintf(address, sizeof address, "0x%08llx", (unsigned long long)reinterpret_cast<uintptr_t>(asUnknown));
    EXPECT_EQ(Format([&](XTextStream& t) { ZefWriteObjectLink(asUnknown, t); }), address) << "links off";
    EXPECT_EQ(Format([&](XTextStream& t) {
                  t.SetLinks(true);
                  ZefWriteObjectLink(nullptr, t);
              }),
              "0x00000000");
    std::string link = Format([&](XTextStream& t) {
        t.SetLinks(true);
        ZefWriteObjectLink(asUnknown, t);
    });
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(link.rfind("<A href=\"/XStringStream/", 0), 0u) << link;
    EXPECT_NE(link.find(".html\" title=\"Instance of XStringStream\">"), std::string::npos) << link;
    EXPECT_NE(link.find(std::string(">") + address + "</A>"), std::string::npos) << link;
}

// Writing a link counts nothing: an object whose count is still 0 (made, not yet held) lives on.
TEST(XTextStream, AnObjectLinkLeavesTheCountAlone)
{
    // Kept as a raw pointer on purpose: a ZefPtr would raise the count to 1 and hide the case. If
    // writing the link took and released a reference, the count would go 0, 1, 0 and the object
    // would be gone before the checks below.
    XStringStream* fresh = XStringStream::Create(); // count 0 until someone holds it
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->GetRefCount(), 0);
    std::string link = Format([&](XTextStream& t) {
        t.SetLinks(true);
        ZefWriteObjectLink(static_cast<XStream*>(fresh), t);
    });
    EXPECT_NE(link.find("Instance of XStringStream"), std::string::npos) << link;
    EXPECT_EQ(fresh->GetRefCount(), 0);
    ZefPtr<XStringStream> held(fresh); // now it goes
}

TEST(ZefSprintf, StaysInsideTheBuffer)
{
    char buffer[8];
    // The result is the buffer itself, which lets a call stand directly as an argument, as in the
    // last check. Eight bytes hold seven characters and the null, hence "much to".
    EXPECT_EQ(ZefSprintf(buffer, sizeof buffer, "%s", "much too long"), buffer);
    EXPECT_STREQ(buffer, "much to");
    EXPECT_STREQ(ZefSprintf(buffer, sizeof buffer, "%d", 42), "42");
}
