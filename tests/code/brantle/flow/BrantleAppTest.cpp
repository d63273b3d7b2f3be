// The game's application object: start-up brings the action system up and the game's root tasks
// with the permanent services in their order, shut-down takes them down and lets go of the
// match's cached records; the overlay switch, focus changes, clicks and the network link kept
// alive while paused.
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/shared/ZNServicePumps.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/AppRootService.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/MainServiceStartupLogicEntity.h"
#include "code/brantle/flow/UpdateTimeMeter.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/net/NetService.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefMainWindow.h"
#include "engine/scene/actions/XActionClass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A whole run of the application object without its frame loop: Init (the switches), the root
// tasks (PreRun), and the shut-down at the end.
class AppRun
{
public:
    explicit AppRun(const std::vector<std::string>& arguments, bool startTasks = true)
        : m_Owned(std::make_unique<BrantleApp>()), m_App(*m_Owned)
    {
        ZefPublishArguments(arguments);
        m_Initialised = m_App.Init("BrantleAppTest") == S_OK;
        if (m_Initialised && startTasks)
            m_Initialised = ZefSucceeded(m_App.PreRun());
    }
    ~AppRun()
    {
        // Shutting down a run that did not start (a test of a refused start) may fail; the test
        // looked at that start already.
        const ZefResult down = m_App.Shutdown();
        if (m_Initialised) {
            EXPECT_TRUE(ZefSucceeded(down));
        }
        m_Owned.reset();
        ZefClearArguments();
        // The data the run read kept the program's storage as the default one.
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        // The services the run made (the data resource manager among them) go with it.
        EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
        ZNSetAppQuitting(false);
    }
    std::unique_ptr<BrantleApp> m_Owned;
    BrantleApp& m_App;
    bool m_Initialised = false;
};

TEST(BrantleAppTest, StartUpStartsTheActionSystemAndShutDownStopsIt)
{
    EXPECT_FALSE(ZefIsActionSystemStarted());
    {
        AppRun run({}, false);
        ASSERT_TRUE(run.m_Initialised);
        EXPECT_TRUE(ZefIsActionSystemStarted());
    }
    EXPECT_FALSE(ZefIsActionSystemStarted());
}

// The records a match caches are let go of when the game shuts down, while their classes still
// exist: nothing of them is left for the program's exit to release.
TEST(BrantleAppTest, ShutDownReleasesTheCachedMatchRecords)
{
    ZefPublishArguments({});
    const int live = GribDataContainer::sClass.GetLiveCount();
    {
        BrantleApp app;
        ASSERT_EQ(app.Init("BrantleAppTest"), S_OK);
        XDataResourceManager* m = ZefGetDataResourceManager();
        ASSERT_NE(m, nullptr);
        ZefPtr<GribDataContainer> grib(static_cast<GribDataContainer*>(GribDataContainer::sClass.CreateInstance()));
        ASSERT_EQ(m->AddResource(XString("Grib.Data00"), static_cast<XContainer*>(grib.Get()), 14, 0), S_OK);
        grib.Reset();
        ZNCacheGameDataHandles();
        ASSERT_NE(ZNGetGribData(0), nullptr);
        EXPECT_TRUE(ZefSucceeded(app.Shutdown()));
        EXPECT_EQ(ZNGetGribData(0), nullptr);
    }
    ZefClearArguments();
    EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
    EXPECT_EQ(GribDataContainer::sClass.GetLiveCount(), live);
}

// "/SHOWOVERLAY" shows the on-screen text with the statistics line once the run starts;
// "/NOOVERLAY" (or no switch) keeps it hidden. The last of the two given wins.
TEST(BrantleAppTest, TheOverlaySwitchShowsTheOnScreenText)
{
    struct Case
    {
        std::vector<std::string> Arguments;
        bool Shown;
    };
    const Case cases[] = {
        {{}, false},
        {{"/SHOWOVERLAY"}, true},
        {{"/SHOWOVERLAY", "/NOOVERLAY"}, false},
        {{"/NOOVERLAY", "/SHOWOVERLAY"}, true},
    };
    for (const Case& c : cases) {
        AppRun run(c.Arguments);
        ASSERT_TRUE(run.m_Initialised);
        EXPECT_EQ(run.m_App.GetShowOverlay(), c.Shown);
        ASSERT_NE(ZefGetRenderManager(), nullptr);
        EXPECT_EQ(ZefGetRenderManager()->GetShowDebugText(), c.Shown) << testing::PrintToString(c.Arguments);
    }
}

// A network game as the application asks about it.
class StandInNetGame final : public NetService
{
public:
    bool IsCurrentTeamLocal() override { return true; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
};

// "/SHOWNETBANDWIDTH" shows the on-screen text, and in a network game its bandwidth line.
TEST(BrantleAppTest, TheNetBandwidthSwitchShowsTheLinkLineInANetworkGame)
{
    for (const bool on : {false, true}) {
        AppRun run(on ? std::vector<std::string>{"/SHOWNETBANDWIDTH"} : std::vector<std::string>{});
        ASSERT_TRUE(run.m_Initialised);
        EXPECT_EQ(ZefGetRenderManager()->GetShowDebugText(), on);
        EXPECT_TRUE(ZefSucceeded(run.m_App.TaskUpdate(16)));
        EXPECT_EQ(run.m_App.GetNetBandwidthLine(), "") << "no network game, no line";
        StandInNetGame net;
        EXPECT_TRUE(ZefSucceeded(run.m_App.TaskUpdate(16)));
        EXPECT_EQ(run.m_App.GetNetBandwidthLine(), on ? "Net: in - B/s  out - B/s" : "");
    }
}

// "/DEBUGUPDATE" shows the on-screen text with the tasks' update time; without it neither shows.
TEST(BrantleAppTest, TheDebugUpdateSwitchShowsTheUpdateTimeLine)
{
    for (const bool on : {false, true}) {
        AppRun run(on ? std::vector<std::string>{"/DEBUGUPDATE"} : std::vector<std::string>{});
        ASSERT_TRUE(run.m_Initialised);
        EXPECT_EQ(ZefGetRenderManager()->GetShowDebugText(), on);
        EXPECT_TRUE(ZefSucceeded(run.m_App.TaskUpdate(16)));
        const std::string line = run.m_App.GetUpdateTimeLine();
        if (on) {
            EXPECT_EQ(line.rfind("Update: ", 0), 0u) << line;
            EXPECT_NE(line.find(" ms  slowest "), std::string::npos) << line;
        } else {
            EXPECT_EQ(line, "");
        }
    }
}

// The slowest update of a second stays on the line through the next second, then gives way.
TEST(BrantleAppTest, TheUpdateTimeLineHoldsTheSlowestFrameOfTheLastSecond)
{
    UpdateTimeMeter meter;
    meter.Add(1000, 2000);
    EXPECT_EQ(meter.GetLine(), "Update: 2.0 ms  slowest 2.0 ms");
    meter.Add(1500, 45000); // a hitch
    meter.Add(1600, 3000);
    EXPECT_EQ(meter.GetLine(), "Update: 3.0 ms  slowest 45.0 ms");
    meter.Add(2000, 1000); // the first second is over: its slowest frame is shown
    EXPECT_EQ(meter.GetSlowestMicros(), 45000u);
    meter.Add(2500, 1500);
    EXPECT_EQ(meter.GetSlowestMicros(), 45000u) << "still shown through the next second";
    meter.Add(3000, 1200); // that second's slowest was 1.5 ms
    EXPECT_EQ(meter.GetLine(), "Update: 1.2 ms  slowest 1.5 ms");
}

// "/WIREFRAME" draws every surface as its edges from the start; without it surfaces are filled.
TEST(BrantleAppTest, TheWireframeSwitchDrawsEdgesOnly)
{
    for (const bool wireframe : {false, true}) {
        AppRun run(wireframe ? std::vector<std::string>{"/WIREFRAME"} : std::vector<std::string>{});
        ASSERT_TRUE(run.m_Initialised);
        ASSERT_NE(ZefGetRenderManager(), nullptr);
        ASSERT_NE(ZefGetRenderManager()->GetDrawAction(), nullptr);
        EXPECT_EQ(ZefGetRenderManager()->GetDrawAction()->IsWireframe(), wireframe);
    }
}

// The process works in another folder while this lives.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : m_Previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_Previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_Previous;
};

// The error reports of a run, caught.
struct ErrorReports
{
    ErrorReports()
    {
        ZefSetErrorReportHook([](const char* text, void* user) { *static_cast<std::string*>(user) += text; }, &m_Text);
    }
    ~ErrorReports() { ZefSetErrorReportHook(nullptr, nullptr); }
    std::string m_Text;
};

// The preprocessing start-up: "/QUITAFTERBUILD" writes the binary banks and the section bundles
// into the user's folder and ends the program before any other service starts; "/BUILDPS2SOUND"
// writes them and starts the game as usual. A bank that cannot be written fails it with its line.
TEST(BrantleAppTest, ThePreprocessingStartUpWritesTheBinaryBanksAndBundles)
{
    namespace fs = std::filesystem;
    // In the folder that holds the built data, as the program runs.
    const WorkingFolder built(fs::path(ZEF_DATA_DIR).parent_path());
    std::string user;
    ASSERT_EQ(ZefMakeUserFolder(ZefUserFolderKind::Data, &user), S_OK);
    const fs::path tweak = fs::path(user) / "Data/Tweak", bundles = fs::path(user) / "Bundles";
    auto clean = [&] {
        std::error_code ignored;
        fs::remove_all(tweak, ignored);
        fs::remove_all(bundles, ignored);
    };
    struct Case
    {
        const char* Switch;
        bool Quits;
    };
    for (const Case c : {Case{"/QUITAFTERBUILD", true}, Case{"/BUILDPS2SOUND", false}}) {
        clean();
        ErrorReports errors;
        {
            AppRun run({c.Switch});
            ASSERT_TRUE(run.m_Initialised) << c.Switch;
            EXPECT_EQ(ZNIsAppQuitting(), c.Quits) << c.Switch;
            EXPECT_EQ(MainServiceStartupLogicEntity::Get() != nullptr, !c.Quits) << c.Switch;
            if (!c.Quits)
                EXPECT_TRUE(ZefSucceeded(ZNHideLoadingScreen()));
        }
        EXPECT_EQ(errors.m_Text.find("AppInitPreprocessMode failed!"), std::string::npos) << errors.m_Text;
        for (const char* bank : {"Tweak.zef", "WeapTwk.zef", "DefSave.zef"})
            EXPECT_TRUE(fs::is_regular_file(tweak / bank)) << c.Switch << " " << bank;
        EXPECT_FALSE(fs::exists(tweak / "SaveGame.zef")) << "the player's own save is no bank to ship";
        EXPECT_TRUE(fs::is_regular_file(bundles / "Bundl46.zef")) << "the permanent section's bundle";
        size_t written = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(bundles, fs::directory_options::none))
            written += entry.is_regular_file() ? 1 : 0;
        EXPECT_GT(written, 2u) << c.Switch;
    }
    // A bank that cannot be written (a folder stands in its place) fails the build, which says so.
    clean();
    fs::create_directories(tweak / "Tweak.zef");
    {
        ErrorReports errors;
        {
            AppRun run({"/QUITAFTERBUILD"});
            ASSERT_TRUE(run.m_Initialised);
            EXPECT_TRUE(ZNIsAppQuitting()) << "it quits all the same";
        }
        EXPECT_NE(errors.m_Text.find("Data/Tweak/Tweak.zef could not be written"), std::string::npos) << errors.m_Text;
        EXPECT_NE(errors.m_Text.find("AppInitPreprocessMode failed!\n"), std::string::npos) << errors.m_Text;
    }
    clean();
    // Without either switch nothing is built.
    {
        AppRun run({});
        ASSERT_TRUE(run.m_Initialised);
        EXPECT_FALSE(fs::exists(tweak / "Tweak.zef"));
        EXPECT_FALSE(fs::exists(bundles));
        EXPECT_TRUE(ZefSucceeded(ZNHideLoadingScreen()));
    }
}

// "/ZIP": a data folder's archive beside it (made here by Python's zipfile) is read in front of the
// folder; without the switch the archive is left alone.
TEST(BrantleAppTest, TheZipSwitchReadsADataFoldersArchive)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("brantle_zip_" + std::to_string(::getpid()));
    fs::create_directories(folder / "Data");
    fs::create_directories(folder / "source");
    {
        std::ofstream bank(folder / "source/HudTwk.xml");
        bank << "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n    <XDataBank id='-0'>\n"
                "      <Section>13</Section>\n      <IntResources href='Zip.Probe'/>\n    </XDataBank>\n"
                "    <XIntResourceDetails id='Zip.Probe'>\n      <Value>7</Value>\n      <Name>Zip.Probe</Name>\n"
                "      <Flags>0</Flags>\n    </XIntResourceDetails>\n  </zefObjects>\n</zefArchive>\n";
    }
    const std::string zip = "cd '" + folder.string() +
                            "' && python3 -c \"import zipfile; z = zipfile.ZipFile('Data/Tweak.zip', 'w', "
                            "zipfile.ZIP_DEFLATED); z.write('source/HudTwk.xml', 'HudTwk.xml'); z.close()\"";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    {
        const WorkingFolder scratch(folder);
        for (const bool on : {false, true}) {
            ErrorReports errors; // the folder has no other data: every other bank is missing
            AppRun run(on ? std::vector<std::string>{"/ZIP"} : std::vector<std::string>{});
            ASSERT_TRUE(run.m_Initialised);
            EXPECT_EQ(ZNDataIntOr("Zip.Probe", -1), on ? 7 : -1) << (on ? "with /ZIP" : "without");
            (void)ZNHideLoadingScreen();
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST(BrantleAppTest, TheRootTasksStartThePermanentServicesInTheirOrder)
{
    struct Case
    {
        std::vector<std::string> Arguments;
        const char* const* Order;
    };
    const Case cases[] = {
        {{}, MainServiceStartupLogicEntity::kNormalOrder},
        {{"/STARTUP:EDIT"}, MainServiceStartupLogicEntity::kEditorOrder},
    };
    for (const Case& c : cases) {
        AppRun run(c.Arguments);
        ASSERT_TRUE(run.m_Initialised);
        ASSERT_NE(AppRootService::Get(), nullptr);
        ASSERT_NE(AppDataService::Get(), nullptr);
        TaskManager* tasks = run.m_App.GetTaskManager();
        EXPECT_EQ(tasks->GetFirstChildTask(AppRootService::GetRootTaskId()), AppDataService::Get()->GetTaskId());
        MainServiceStartupLogicEntity* startup = MainServiceStartupLogicEntity::Get();
        ASSERT_NE(startup, nullptr);
        std::vector<std::string> expected = {"NetworkDebugService", "ZNOnlinePlugInService",
                                             "MessageRegistrationService"};
        for (const char* const* name = c.Order; *name != nullptr; ++name)
            expected.push_back(*name);
        expected.push_back(MainServiceStartupLogicEntity::kLastService);
        std::vector<std::string> steps;
        for (std::string step : startup->GetStartSteps())
            steps.push_back(step.substr(0, step.find(" (skipped)")));
        EXPECT_EQ(steps, expected);
        // The scene: four cameras, 64 layers, the loading screen up until the flow takes it down.
        EXPECT_NE(GetAppData()->WorldCamera.Get(), nullptr);
        EXPECT_EQ(ZefGetRenderManager()->GetLayerCount(), 64u);
        EXPECT_TRUE(ZNIsLoadingScreenShown());
        EXPECT_TRUE(ZefSucceeded(ZNHideLoadingScreen()));
    }
}

TEST(BrantleAppTest, FocusChangesMoveThePointerAndAFullScreenDisplay)
{
    AppRun run({});
    ASSERT_TRUE(run.m_Initialised);
    auto* window = static_cast<PlatWindow*>(ZefGetMainWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsPointerCaptured());
    EXPECT_FALSE(PlatIsScreenSaverEnabled());
    EXPECT_TRUE(GetAppData()->ScreenSaverWasOn);
    struct Noted
    {
        std::vector<std::string> Heard;
    };
    int lost = ZNFindMessageId("App.FocusLost"), gained = ZNFindMessageId("App.FocusGained");
    ASSERT_GE(lost, 0);
    ASSERT_GE(gained, 0);

    PointerMessage loseFocus(kMsgWindowLoseFocus, 0), gainFocus(kMsgWindowGainFocus, 0),
        click(kMsgWindowLeftButtonDown, 0);
    // A window stays a window.
    run.m_App.HandleAppMessage(&loseFocus);
    EXPECT_FALSE(window->IsPointerCaptured());
    EXPECT_FALSE(run.m_App.HasLeftFullScreen());
    run.m_App.HandleAppMessage(&click);
    EXPECT_TRUE(window->IsPointerCaptured());

    // A full-screen display gives way to the desktop, and comes back with the focus; not while
    // the program quits.
    run.m_App.SetDisplayFlags(uint8_t(run.m_App.GetDisplayFlags() | kDisplayFullScreen));
    ZNSetAppQuitting(true);
    run.m_App.HandleAppMessage(&loseFocus);
    EXPECT_FALSE(run.m_App.HasLeftFullScreen());
    EXPECT_FALSE(static_cast<PlatWindow*>(ZefGetMainWindow())->IsPointerCaptured());
    ZNSetAppQuitting(false);
    run.m_App.HandleAppMessage(&loseFocus);
    EXPECT_TRUE(run.m_App.HasLeftFullScreen());
    run.m_App.HandleAppMessage(&gainFocus);
    EXPECT_FALSE(run.m_App.HasLeftFullScreen());
    EXPECT_TRUE(static_cast<PlatWindow*>(ZefGetMainWindow())->IsPointerCaptured());
    run.m_App.SetDisplayFlags(uint8_t(run.m_App.GetDisplayFlags() & ~kDisplayFullScreen));
}

std::vector<uint32_t> s_Pumped;

TEST(BrantleAppTest, APausedGameKeepsTheNetworkLinkServiced)
{
    AppRun run({});
    ASSERT_TRUE(run.m_Initialised);
    // The flow passes its logos first (entering a phase loads behind the loading screen, which
    // keeps the link serviced as any long load does).
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(ZefSucceeded(run.m_App.TaskUpdate(16)));
    s_Pumped.clear();
    // A local game: nothing of the network runs, paused or not.
    run.m_App.Pause();
    EXPECT_TRUE(ZefSucceeded(run.m_App.TaskUpdate(16)));
    EXPECT_TRUE(s_Pumped.empty());
    ZNSetNetworkPump([](uint32_t now) { s_Pumped.push_back(now); });
    EXPECT_TRUE(ZefSucceeded(run.m_App.TaskUpdate(16)));
    EXPECT_EQ(s_Pumped.size(), 1u);
    run.m_App.Unpause();
    EXPECT_TRUE(ZefSucceeded(run.m_App.TaskUpdate(16)));
    EXPECT_EQ(s_Pumped.size(), 1u);
    ZNSetNetworkPump(nullptr);
    EXPECT_TRUE(ZefSucceeded(run.m_App.Update(16)));
    EXPECT_EQ(run.m_App.GetHeapLine().rfind("Heap free:  ", 0), 0u);
}

} // namespace
