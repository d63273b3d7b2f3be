// Splitting lines into switches, cleaning configuration files, and the engine's command line.
#include "engine/kernel/app/ZefCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Quotes only group. In these cases they are stripped from the token whether they enclose the
// whole switch or just its value, so both spellings of the Big Hill switch give the same result.
TEST(CommandLineTest, LinesSplitAtWhiteSpaceAndQuotesGroup)
{
    struct Case
    {
        const char* Name;
        const char* Line;
        Tokens Expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"blanks only", "  \t ", {}},
        {"plain switches", "/W:1024  /H:768\t/FS", {"/W:1024", "/H:768", "/FS"}},
        {"quoted token", "\"/LEVEL:Big Hill\" /FS", {"/LEVEL:Big Hill", "/FS"}},
        {"quoted value", "/LEVEL:\"Big Hill\" /FS", {"/LEVEL:Big Hill", "/FS"}},
        {"unclosed quote runs to the end", "/FS \"/LEVEL:a b", {"/FS", "/LEVEL:a b"}},
        {"empty quotes are dropped", "\"\" /WIN", {"/WIN"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZefSplitSwitches(c.Line), c.Expected) << c.Name;
}

// A run of line ends and tabs shrinks to one blank, or to nothing at the start of the text, while
// ordinary blanks are kept. So cutting //FS from between two switches leaves the blank on either
// side of it, two in a row, and a disabled first switch leaves its blank in front of /FS.
TEST(CommandLineTest, ConfigurationTextIsCleaned)
{
    struct Case
    {
        const char* Name;
        const char* Text;
        const char* Expected;
    };
    const Case cases[] = {
        {"line ends become one blank", "/W:1024\r\n/H:768\n\n/FS\n", "/W:1024 /H:768 /FS "},
        {"leading line ends dropped", "\n\t/FS", "/FS"},
        {"// disables one switch", "/W:1024 //FS /H:768", "/W:1024  /H:768"},
        {"// at a line end", "//FS\n/WIN", "/WIN"},
        {"// with a quoted value", "//LEVEL:\"Big Hill\" /FS", " /FS"},
        {"// inside quotes drops the rest of the quote", "\"/LEVEL:a//b c\" /FS", "\"/LEVEL:a\" /FS"},
        {"a lone slash stays", "/FS /", "/FS /"},
        {"tabs become blanks", "/FS\t\t/WIN", "/FS /WIN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZefNormaliseConfigText(c.Text), c.Expected) << c.Name;
}

// The configuration switch goes last, after the program's own arguments, and the program name in
// the first slot is left out.
TEST(CommandLineTest, TheEngineLineEndsWithTheConfigurationSwitch)
{
    struct Case
    {
        const char* Name;
        std::vector<const char*> Argv; // program name first
        const char* Expected;
    };
    const Case cases[] = {
        {"no arguments", {"brantle"}, "/CONFIG:Default.cfg"},
        {"arguments first", {"brantle", "/W:1024", "/FS"}, "/W:1024 /FS /CONFIG:Default.cfg"},
        {"an argument with a blank is quoted",
         {"brantle", "/LEVEL:Big Hill"},
         "\"/LEVEL:Big Hill\" /CONFIG:Default.cfg"},
        {"quotes cannot be carried", {"brantle", "/LEVEL:\"x\""}, "/LEVEL:x /CONFIG:Default.cfg"},
        {"empty arguments are skipped", {"brantle", "", "/FS"}, "/FS /CONFIG:Default.cfg"},
    };
    for (const Case& c : cases) {
        // The count includes the program name, as in main: the first case passes 1 and gets the
        // configuration switch alone.
        const std::string line = ZefBuildCommandLine(int(c.Argv.size()), c.Argv.data(), "Default.cfg");
        EXPECT_EQ(line, c.Expected) << c.Name;
    }
    // What the program passes splits back into the switches it was given.
    const char* argv[] = {"brantle", "/LEVEL:Big Hill", "/FS"};
    // The quotes added round the argument with a blank keep it one token here; without them it
    // would split in two.
    EXPECT_EQ(ZefSplitSwitches(ZefBuildCommandLine(3, argv, "Default.cfg")),
              (Tokens{"/LEVEL:Big Hill", "/FS", "/CONFIG:Default.cfg"}));
}

// The published list outlives a single test, so the first check holds only if whatever ran earlier
// in this process cleared its own.
TEST(CommandLineTest, TheArgumentListIsPublishedUntilCleared)
{
    EXPECT_EQ(ZefGetArguments(), nullptr);
    ZefPublishArguments({"/FS"});
    // Fatal on null, because the next check dereferences the pointer.
    ASSERT_NE(ZefGetArguments(), nullptr);
    EXPECT_EQ(*ZefGetArguments(), Tokens{"/FS"});
    ZefClearArguments();
    EXPECT_EQ(ZefGetArguments(), nullptr);
}

} // namespace
