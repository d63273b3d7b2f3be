// Reading the switches: the argument list, "Default.cfg" and files that name further files.
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/app/ZefTaskAppBase.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/debug/TelnetService.h"
#include "engine/kernel/debug/XHttpServer.h"
#include "engine/kernel/script/ScriptDebugConsole.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefCore.h"
#include "tests/engine/kernel/app/AppTestSupport.h"
#include "tests/engine/kernel/debug/DebugTestSupport.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Reads its switches from a scratch folder and notes every switch it is given ("?" after a
// name that nobody took).
class ConfigApp : public ZefTaskAppBase
{
public:
    // Nothing is read here. The files must be written and the arguments published before Init,
    // which leads to AppInit.
    explicit ConfigApp(const std::string& folder) : m_Folder(folder) {}

    // The folder is mounted before LoadConfig looks for files in it. In the other order
    // Default.cfg would count as missing, which is skipped silently, and the tests would see only
    // default values.
    ZefResult AppInit() override
    {
        EXPECT_EQ(AddStorage(XFileStorage::Create((m_Folder + "/").c_str()), false), S_OK);
        return LoadConfig();
    }
    // The base class acts on the switch first and its answer is passed on unchanged, so the noting
    // does not alter the outcome. A switch without a value arrives with a null value and is noted
    // by its bare name: "/W" and "/W=1024" are different entries.
    bool HandleOption(const char* name, const char* value) override
    {
        const bool taken = ZefTaskAppBase::HandleOption(name, value);
        if (!m_Seen.empty())
            m_Seen += ' ';
        m_Seen += name;
        if (value)
            m_Seen += std::string("=") + value;
        if (!taken)
            m_Seen += '?';
        return taken;
    }

    std::string m_Folder;
    std::string m_Seen;
};

struct ConfigCase
{
    const char* Name;
    // Name and text of each file that is written to the scratch folder before the start.
    std::vector<std::pair<std::string, std::string>> Files;
    std::optional<std::vector<std::string>> Arguments; // none: no list is published
    // The size expected after Init; 800 by 600 is what remains when no switch sets it.
    uint32_t Width;
    uint32_t Height;
    bool FullScreen;
    // Null means that the order of switches is not compared.
    const char* Seen;
    // The whole captured text, so an empty string demands that nothing was reported.
    const char* Errors;
};

TEST(AppConfigTest, SwitchesComeFromTheListAndTheFilesItNames)
{
    const std::vector<std::string> plain = {"/CONFIG:Default.cfg"};
    // A file named inside a file waits until the current one is finished: "/W:640 /CONFIG:more.cfg
    // /H:480" sets 640 and 480 first, then more.cfg turns the width into 1280. Of several /CONFIG
    // on the command line all are seen, but only the last one's file is read, so other.cfg's 111
    // never appears. A switch behind "//" is dropped before HandleOption and leaves no trace in
    // Seen. The junk text is given its length of 10 because the zero byte in it would otherwise
    // end the string before "/W:300".
    const ConfigCase cases[] = {
        {"size and full screen from the file",
         {{"Default.cfg", "/W:1024 /H:768 /FS\n"}},
         plain,
         1024,
         768,
         true,
         "/CONFIG=Default.cfg /W=1024 /H=768 /FS",
         ""},
        {"// disables full screen",
         {{"Default.cfg", "/W:1024 /H:768 //FS\n"}},
         plain,
         1024,
         768,
         false,
         "/CONFIG=Default.cfg /W=1024 /H=768",
         ""},
        {"quoted values keep their blanks",
         {{"Default.cfg", "\"/LEVEL:Big Hill\"\n/THEME:\"Dark Sky\" //SCRIPT:\"a b\"\n"}},
         plain,
         800,
         600,
         false,
         "/CONFIG=Default.cfg /LEVEL=Big Hill? /THEME=Dark Sky?",
         ""},
        {"a file names a further file, read after the rest",
         {{"Default.cfg", "/W:640 /CONFIG:more.cfg /H:480"}, {"more.cfg", "/W:1280 /WIN"}},
         plain,
         1280,
         480,
         false,
         "/CONFIG=Default.cfg /W=640 /CONFIG=more.cfg /H=480 /W=1280 /WIN",
         ""},
        {"a cycle of files ends",
         {{"Default.cfg", "/CONFIG:b.cfg /W:100"}, {"b.cfg", "/CONFIG:Default.cfg /H:200"}},
         plain,
         100,
         200,
         false,
         "/CONFIG=Default.cfg /CONFIG=b.cfg /W=100 /CONFIG=Default.cfg /H=200",
         "Configuration file 'Default.cfg' was read already; not reading it again\n"},
        {"a file naming itself is read once",
         {{"Default.cfg", "/FS /CONFIG:Default.cfg"}},
         plain,
         800,
         600,
         true,
         "/CONFIG=Default.cfg /FS /CONFIG=Default.cfg",
         "Configuration file 'Default.cfg' was read already; not reading it again\n"},
        {"the appended /CONFIG overrides one on the command line",
         {{"Default.cfg", "/W:222"}, {"other.cfg", "/W:111"}},
         std::vector<std::string>{"/CONFIG:other.cfg", "/CONFIG:Default.cfg"},
         222,
         600,
         false,
         "/CONFIG=other.cfg /CONFIG=Default.cfg /W=222",
         ""},
        {"a missing default file is skipped silently", {}, plain, 800, 600, false, "/CONFIG=Default.cfg", ""},
        {"a missing file the user names is reported",
         {{"Default.cfg", "/W:640 /CONFIG:nothere.cfg"}},
         plain,
         640,
         600,
         false,
         "/CONFIG=Default.cfg /W=640 /CONFIG=nothere.cfg",
         "Configuration file 'nothere.cfg' cannot be read\n"},
        {"without a list Default.cfg is read",
         {{"Default.cfg", "/H:700"}},
         std::nullopt,
         800,
         700,
         false,
         "/H=700",
         ""},
        {"unknown switches are not taken",
         {{"Default.cfg", "/FOO /nosound /W:900"}},
         plain,
         900,
         600,
         false,
         "/CONFIG=Default.cfg /FOO? /nosound? /W=900",
         ""},
        {"bad values keep the old ones",
         {{"Default.cfg", "/W:abc /H:0 /W /REFRESH:x"}},
         plain,
         800,
         600,
         false,
         "/CONFIG=Default.cfg /W=abc /H=0 /W /REFRESH=x",
         "Switch /W needs a size from 1 to 16384\nSwitch /H needs a size from 1 to 16384\n"
         "Switch /W needs a size from 1 to 16384\nSwitch /REFRESH needs a decimal number\n"},
        {"an empty file", {{"Default.cfg", ""}}, plain, 800, 600, false, "/CONFIG=Default.cfg", ""},
        {"binary junk is only unknown switches",
         {{"Default.cfg", std::string("\x01\xff\0 /W:300", 10)}},
         plain,
         300,
         600,
         false,
         nullptr,
         ""},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has a folder of its own, so that no case finds a file left by the one before.
        ScratchFolder folder;
        for (const auto& [name, text] : c.Files)
            folder.Write(name, text);
        // Having no list is a different case from a list without switches: only the first is set
        // up by clearing.
        if (c.Arguments)
            ZefPublishArguments(*c.Arguments);
        else
            ZefClearArguments();
        // The capture is made before the app and outlives it, so reports from the shutdown and the
        // destructor count as well.
        ErrorCapture errors;
        {
            ConfigApp app(folder.Path());
            // A missing or repeated file makes no failure.
            EXPECT_TRUE(ZefSucceeded(app.Init("ConfigTest")));
            EXPECT_EQ(app.GetWidth(), c.Width);
            EXPECT_EQ(app.GetHeight(), c.Height);
            EXPECT_EQ((app.GetDisplayFlags() & kDisplayFullScreen) != 0, c.FullScreen);
            // The junk case has no readable list of names to compare.
            if (c.Seen) {
                EXPECT_EQ(app.m_Seen, c.Seen);
            }
            EXPECT_EQ(app.Shutdown(), S_OK);
        }
        EXPECT_EQ(errors.m_Text, c.Errors);
        // The published list outlives the app, so it is cleared before the next case or test.
        ZefClearArguments();
    }
}

// The user's own switches win over the configuration file's; the file still gives what the
// user did not.
TEST(AppConfigTest, TheUsersSwitchesWinOverTheFiles)
{
    // As in the table above, but the file is the same for all cases and only the command line
    // changes.
    struct Case
    {
        const char* Name;
        std::vector<std::string> Arguments; // the entry's "/CONFIG:Default.cfg" last, as it builds them
        uint32_t Width;
        uint32_t Height;
        bool FullScreen;
        // The switches expected to be marked as the user's. Only those from the command line with
        // an accepted value count; the file's never do.
        uint8_t UserGave;
        const char* Seen;
    };
    constexpr uint8_t kW = ZefTaskAppBase::kUserGaveWidth;
    constexpr uint8_t kH = ZefTaskAppBase::kUserGaveHeight;
    constexpr uint8_t kMode = ZefTaskAppBase::kUserGaveScreenMode;
    // The file's switches are applied first and the command line's after them, so the later value
    // stands: /W=800 and then /W=1280 gives 1280. Sizes of 0 and 99999 lie outside 1 to 16384, so
    // 800 by 600 stays and no mark is set. /WIN marks the screen mode as the user's although it
    // turns full screen off. Two /W switches set the same mark once.
    const Case cases[] = {
        {"size from the command line",
         {"/W:1280", "/H:1024", "/CONFIG:Default.cfg"},
         1280,
         1024,
         true,
         kW | kH,
         "/CONFIG=Default.cfg /W=800 /H=600 /FS /W=1280 /H=1024"},
        {"windowed from the command line, size from the file",
         {"/WIN", "/CONFIG:Default.cfg"},
         800,
         600,
         false,
         kMode,
         "/CONFIG=Default.cfg /W=800 /H=600 /FS /WIN"},
        {"only the width given", {"/W:1024", "/CONFIG:Default.cfg"}, 1024, 600, true, kW, nullptr},
        {"nothing given: all from the file", {"/CONFIG:Default.cfg"}, 800, 600, true, 0, nullptr},
        {"a bad size keeps the file's and is not the user's",
         {"/W:0", "/H:99999", "/CONFIG:Default.cfg"},
         800,
         600,
         true,
         0,
         nullptr},
        {"the later of two switches wins", {"/W:640", "/W:1600", "/CONFIG:Default.cfg"}, 1600, 600, true, kW, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScratchFolder folder;
        // Every value here differs from what the cases ask for, apart from the ones they leave to
        // the file; the line break separates switches just as a blank does.
        folder.Write("Default.cfg", "/W:800 /H:600\n/FS\n");
        ZefPublishArguments(c.Arguments);
        // The bad sizes are reported too; their text is checked in the test above and not here.
        ErrorCapture errors;
        {
            ConfigApp app(folder.Path());
            EXPECT_TRUE(ZefSucceeded(app.Init("ConfigTest")));
            EXPECT_EQ(app.GetWidth(), c.Width);
            EXPECT_EQ(app.GetHeight(), c.Height);
            EXPECT_EQ((app.GetDisplayFlags() & kDisplayFullScreen) != 0, c.FullScreen);
            EXPECT_EQ(app.GetUserDisplaySwitches(), c.UserGave);
            if (c.Seen) {
                EXPECT_EQ(app.m_Seen, c.Seen);
            }
            EXPECT_EQ(app.Shutdown(), S_OK);
        }
        ZefClearArguments();
    }
}

// A display mode asked for at run time: checked, kept in the fields, pending until a frame.
TEST(AppConfigTest, ADisplayModeRequestIsCheckedAndKept)
{
    // The request needs no Init: it works on the fields, which start at 800 by 600 in a window.
    ZefTaskAppBase app;
    EXPECT_FALSE(app.IsDisplayModePending());
    // Each entry has one bad side and one good one, so that both sides are tested at both ends of
    // the range. The upper end is missed by just one.
    const struct
    {
        uint32_t Width;
        uint32_t Height;
    } refused[] = {{0, 600}, {800, 0}, {kMaxDisplaySize + 1, 600}, {800, kMaxDisplaySize + 1}};
    for (const auto& size : refused) {
        // Full screen is asked for as well, so the flag still being 0 below shows that nothing is
        // stored before the size has been checked.
        EXPECT_FALSE(app.RequestDisplayMode(size.Width, size.Height, true));
        EXPECT_EQ(app.GetWidth(), 800u);
        EXPECT_EQ(app.GetHeight(), 600u);
        EXPECT_EQ(app.GetDisplayFlags() & kDisplayFullScreen, 0);
        EXPECT_FALSE(app.IsDisplayModePending());
    }
    EXPECT_TRUE(app.RequestDisplayMode(1280, 1024, true));
    // The new values can be read at once, although they are not applied until a frame.
    EXPECT_EQ(app.GetDisplaySettings().Width, 1280u);
    EXPECT_EQ(app.GetDisplaySettings().Height, 1024u);
    EXPECT_EQ(app.GetDisplaySettings().FullScreen, 1);
    EXPECT_TRUE(app.IsDisplayModePending());
    // The limit itself and a size of 1 are still allowed. This request replaces the one still
    // pending, its full screen included.
    EXPECT_TRUE(app.RequestDisplayMode(kMaxDisplaySize, 1, false));
    EXPECT_EQ(app.GetDisplaySettings().FullScreen, 0);
    // A frame applies it (here without a display to reopen).
    (void)app.Update(0);
    EXPECT_FALSE(app.IsDisplayModePending());
    EXPECT_EQ(app.GetWidth(), kMaxDisplaySize);
}

// A file the user names by an absolute path outside the data is read as given.
TEST(AppConfigTest, AFileNamedByAnAbsolutePathIsRead)
{
    // Only the first folder is mounted by the app; the second can be reached by its full path
    // alone.
    ScratchFolder data, elsewhere;
    elsewhere.Write("extra.cfg", "/W:1111 /H:333");
    // Where absolute paths begin with a slash, the value does too, and it must still be read as
    // the value of /CONFIG and not as a switch of its own.
    data.Write("Default.cfg", "/CONFIG:" + elsewhere.Path() + "/extra.cfg");
    ZefPublishArguments({"/CONFIG:Default.cfg"});
    ErrorCapture errors;
    {
        ConfigApp app(data.Path());
        EXPECT_TRUE(ZefSucceeded(app.Init("ConfigTest")));
        EXPECT_EQ(app.GetWidth(), 1111u);
        EXPECT_EQ(app.GetHeight(), 333u);
        EXPECT_EQ(app.Shutdown(), S_OK);
    }
    EXPECT_EQ(errors.m_Text, "");
    ZefClearArguments();
}

TEST(AppConfigTest, OtherEngineSwitches)
{
    ScratchFolder folder;
    // The refresh rate is kept in one byte, for the lowest and the highest rate alike: 331 & 0xFF
    // is 75.
    folder.Write("Default.cfg", "/REFRESH:331 /LOG:ERROR /HTTP:0");
    ZefPublishArguments({"/CONFIG:Default.cfg"});
    // The log mask belongs to the process and not to the app, so the old one is kept to be put
    // back.
    const uint32_t mask = ZefGetLogMask();
    ErrorCapture errors;
    {
        ConfigApp app(folder.Path());
        EXPECT_EQ(app.Init("ConfigTest"), S_OK);
        EXPECT_EQ(app.GetDisplaySettings().MinRefresh, 331u & 0xFF);
        EXPECT_EQ(app.GetDisplaySettings().MaxRefresh, 331u & 0xFF);
        EXPECT_EQ(ZefGetLogMask(), 20u);
        EXPECT_EQ(app.m_Seen, "/CONFIG=Default.cfg /REFRESH=331 /LOG=ERROR /HTTP=0");
        // "/HTTP:0" serves on a free port of the loopback address.
        ASSERT_NE(XHttpServer::GetProcessServer(), nullptr);
        EXPECT_TRUE(XHttpServer::GetProcessServer()->IsServing());
        EXPECT_NE(XHttpServer::GetProcessServer()->GetPort(), 0);
        // The mask is restored before the bad value is tried, so that "unchanged" is measured
        // against it and later tests get it back.
        ZefSetLogMask(mask);
        // A known switch with a bad value still counts as taken; only its value is refused, and
        // that is reported.
        EXPECT_TRUE(app.HandleOption("/LOG", "LOUD"));
        EXPECT_EQ(ZefGetLogMask(), mask);
        EXPECT_EQ(app.Shutdown(), S_OK);
    }
    // The HTTP server outlives the app's Shutdown. If it were not released here, the next test
    // would find a process server and an open port where it expects neither.
    EXPECT_EQ(ZefGetCore()->ReleaseService(XHttpServer::kClassGuid), S_OK);
    EXPECT_EQ(XHttpServer::GetProcessServer(), nullptr);
    // The capture sees every error report of the start-up, so only the switch's own line is looked for.
    const std::string switchReports = "Switch /LOG takes ALL, WARN or ERROR; the log mask is unchanged\n";
    EXPECT_NE(errors.m_Text.find(switchReports), std::string::npos) << errors.m_Text;
    ZefClearArguments();
}

// The whole start-up (it fails only for want of a display in this program) with and without
// the debug servers' switches.
TEST(AppConfigTest, DebugServersListenOnlyWhenTheirSwitchesAskForThem)
{
    {
        ZefPublishArguments({"/REFRESH:60"});
        ZefTaskAppBase app;
        ErrorCapture errors;
        (void)app.Init("NoSwitches"); // without a display it fails after the switches are applied
        // This shows that the start-up got as far as making its task manager, so the missing ports
        // below are not just the result of stopping early.
        ASSERT_NE(app.GetTaskManager(), nullptr);
        EXPECT_EQ(OwnListeningTcpSockets(), 0) << "no switch, no open port";
        EXPECT_EQ(TelnetService::Get(), nullptr);
        EXPECT_EQ(XHttpServer::GetProcessServer(), nullptr);
        EXPECT_EQ(app.Shutdown(), S_OK);
        ZefClearArguments();
    }
    {
        // Port 0 lets the system choose a free port, so the test cannot collide with another
        // program.
        ZefPublishArguments({"/TELNET:0", "/HTTP:0"});
        ZefTaskAppBase app;
        ErrorCapture errors;
        (void)app.Init("BothServers"); // without a display it fails after the switches are applied
        // One socket for each of the two servers.
        EXPECT_EQ(OwnListeningTcpSockets(), 2);
        // Bound to the loopback address only, never to every interface.
        for (const std::string& address : OwnListeningTcpAddresses())
            EXPECT_EQ(address.rfind("127.0.0.1:", 0), 0u) << address;
        // ASSERT is used because the lines below go through this pointer.
        ASSERT_NE(TelnetService::Get(), nullptr);
        EXPECT_NE(ZefTelnetGetPort(), 0);
        EXPECT_GE(TelnetService::Get()->GetScriptScreen().GetSlot(), 0) << "the script debugger's screen";
        EXPECT_NE(ZefGetScriptDebugConsole(), nullptr);
        EXPECT_EQ(app.Shutdown(), S_OK);
        ZefClearArguments();
    }
    // The core's table holds the server until the services are released.
    EXPECT_EQ(ZefGetCore()->ReleaseService(XHttpServer::kClassGuid), S_OK);
    EXPECT_EQ(OwnListeningTcpSockets(), 0) << "both stop with the program";
    // Nothing in this test releases the telnet service or the script console by hand; unlike the
    // HTTP server they have to be gone with the app.
    EXPECT_EQ(TelnetService::Get(), nullptr);
    EXPECT_EQ(ZefGetScriptDebugConsole(), nullptr);
}

TEST(AppConfigTest, AnOversizedFileIsRefused)
{
    ScratchFolder folder;
    // The switch stands behind the blanks, past the limit. If the whole file were read, full
    // screen would be on.
    folder.Write("Default.cfg", std::string(ZefTaskAppBase::kMaxConfigFileBytes + 10, ' ') + "/FS");
    ZefPublishArguments({"/CONFIG:Default.cfg"});
    ErrorCapture errors;
    {
        ConfigApp app(folder.Path());
        (void)app.Init("ConfigTest"); // without a display it fails after the switches are applied
        EXPECT_EQ(app.GetDisplayFlags() & kDisplayFullScreen, 0);
        EXPECT_EQ(app.Shutdown(), S_OK);
    }
    // The flag alone would also be off if the file were cut at the limit; the report shows that it
    // was refused. Only its beginning is looked for, since the start-up adds reports of its own.
    EXPECT_NE(errors.m_Text.find("Configuration file 'Default.cfg' is larger than"), std::string::npos);
    ZefClearArguments();
}

} // namespace

namespace {

// An application whose start-up only mounts bundles and reads its switches.
class BundleApp : public ZefTaskAppBase
{
public:
    explicit BundleApp(std::vector<std::string> bundles) : m_Bundles(std::move(bundles)) {}
    // The mount results are collected and not returned, so a bundle that fails does not stop the
    // start-up; only LoadConfig decides the result. The bundles are mounted in list order, which
    // matters because a later one hides the files of an earlier one.
    ZefResult AppInit() override
    {
        for (const std::string& bundle : m_Bundles)
            m_Results.push_back(MountBundle(bundle.c_str()));
        return LoadConfig();
    }
    std::vector<std::string> m_Bundles;
    // One result for each bundle, in the same order.
    std::vector<ZefResult> m_Results;
};

// The three texts reach the script as arguments in single quotes, so none of them may contain a
// single quote. The result is false when python3 is missing or the script fails, and the caller
// has to check it before using the archive.
bool MakeZip(const std::string& path, const std::string& entry, const std::string& text)
{
    const std::string command = "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w', "
                                "zipfile.ZIP_DEFLATED); z.writestr(sys.argv[2], sys.argv[3]); z.close()\" '" +
                                path + "' '" + entry + "' '" + text + "'";
    return std::system(command.c_str()) == 0;
}

// Bundles are opened relative to the working folder, as the program's own are.
class WorkingFolder
{
public:
    // The old folder is stored by the initializer, before the body changes it.
    explicit WorkingFolder(const std::string& path) : m_Old(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early; the working
    // folder is shared by the whole process.
    ~WorkingFolder() { std::filesystem::current_path(m_Old); }

private:
    std::filesystem::path m_Old;
};

TEST(AppBundleTest, FilesComeFromTheLastMountedBundleThatHasThem)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path() + "/Data");
    // The same file name exists in three places, each with its own width, so the width tells which
    // one was read.
    folder.Write("Default.cfg", "/W:100");
    folder.Write("Data/Default.cfg", "/W:200");
    ZEF_REQUIRE(MakeZip(folder.Path() + "/Extra.ZIP", "Default.cfg", "/W:300 /H:400"),
                "python3 cannot make a zip archive here");
    // It begins with the letters of a real zip archive, but nothing usable follows.
    folder.Write("Broken.zip", "PK this is no archive");
    // Declared after the scratch folder and so destroyed before it: the process has left the
    // folder by the time it is cleaned up.
    WorkingFolder working(folder.Path());
    ZefPublishArguments({"/CONFIG:Default.cfg"});

    struct Case
    {
        const char* Name;
        std::vector<std::string> Bundles;
        uint32_t Width;
        uint32_t Height;
    };
    // A file is hidden as a whole and not merged switch by switch. With "Data" mounted last, its
    // Default.cfg gives 200, and the height stays at 600 because the archive's /H:400 is never
    // read.
    const Case cases[] = {
        {"no bundle", {}, 100, 600},
        {"a folder", {"Data"}, 200, 600},
        {"an archive, any case of .zip", {"Data", "Extra.ZIP"}, 300, 400},
        {"the later mount wins", {"Extra.ZIP", "Data"}, 200, 600},
    };
    for (const Case& c : cases) {
        BundleApp app(c.Bundles);
        EXPECT_EQ(app.Init("BundleTest"), S_OK);
        for (ZefResult r : app.m_Results) {
            EXPECT_EQ(r, S_OK) << c.Name;
        }
        EXPECT_EQ(app.GetWidth(), c.Width) << c.Name;
        EXPECT_EQ(app.GetHeight(), c.Height) << c.Name;
        EXPECT_EQ(app.Shutdown(), S_OK);
    }

    // The capture starts only here, so it holds the reports of the failing mounts and none from
    // the cases above.
    ErrorCapture errors;
    // A missing folder, a damaged archive, a missing archive and a path that leads out of the
    // working folder; each must fail by itself without ending the start-up.
    BundleApp app({"NoSuchFolder", "Broken.zip", "Missing.zip", "../outside"});
    EXPECT_EQ(app.Init("BundleTest"), S_OK);
    // The loop below would pass on an empty list, so the count is checked first.
    ASSERT_EQ(app.m_Results.size(), 4u);
    for (ZefResult r : app.m_Results) {
        EXPECT_LT(r, 0);
    }
    EXPECT_NE(errors.m_Text.find("Cannot mount the archive 'Broken.zip'"), std::string::npos);
    EXPECT_EQ(app.Shutdown(), S_OK);
    ZefClearArguments();
}

} // namespace
