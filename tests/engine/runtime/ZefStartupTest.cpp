/*
 * Checks how units and their initialisers are ordered, started and taken down, first on local
 * ZefUnitLists and then on the whole runtime through ZefStartup and ZefShutdown. The logged steps,
 * the unit hook and the game unit's functions append to one shared log, sLog, which is compared
 * with the expected order of events; a test that reads it clears it first. The runtime's state
 * belongs to the process, so a test that starts it must also shut it down and put the working
 * folder back before it ends.
 */
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/ZefBaseUnit.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefUnit.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> sLog;

// The text a logged start-up step records, as a template argument.
template <size_t N> struct StepText
{
    // N counts the closing zero, so Text stays a C string. The array is public because a class
    // type used as a template argument may have no private members.
    char Text[N];
    constexpr StepText(const char (&text)[N]) { std::copy_n(text, N, Text); }
};

// A start-up step that records its text and answers its result.
template <StepText T, ZefResult Result = S_OK> ZefResult Step()
{
    // The comma operator logs first and then yields Result. Each pair of text and result makes its
    // own function, so a plain function pointer is enough to carry the label.
    return sLog.push_back(T.Text), Result;
}

constexpr auto& InitA = Step<"init A">;
constexpr auto& InitB = Step<"init B">;
constexpr auto& InitHigh = Step<"init high">;
constexpr auto& InitFails = Step<"init fails", E_FAIL>;
constexpr auto& CleanA = Step<"clean A">;
constexpr auto& CleanB = Step<"clean B">;
constexpr auto& CleanHigh = Step<"clean high", E_OUTOFMEMORY>;
constexpr auto& CleanFails = Step<"clean fails">;
constexpr auto& InitLater = Step<"init later">;

struct RecordingHook final : ZefUnitHook
{
    // The hook writes to the same log as the steps, which shows that a unit's start comes before
    // its first initialiser and its stop after its last clean-up.
    void UnitStarted(ZefUnit* unit) override { sLog.push_back(std::string("start ") + unit->Name); }
    void UnitStopped(ZefUnit* unit) override { sLog.push_back(std::string("stop ") + unit->Name); }
};

std::vector<std::string> Names(const ZefUnitList& list)
{
    std::vector<std::string> names;
    for (ZefUnit* u = list.First; u; u = u->Next)
        names.push_back(u->Name);
    return names;
}
} // namespace

// The units are added as Beta, XMath, XBase, Alpha, Gamma. Priority 5 puts Alpha first, even ahead
// of the engine units (last argument true). At equal priority the engine units come before the
// others, and XBase before XMath although it was added later.
TEST(ZefUnit, UnitsStartInPriorityThenEngineOrder)
{
    ZefUnitList list;
    ZefUnit beta("Beta", ZEF_GUID_NULL, 0, false);
    ZefUnit math("XMath", ZEF_GUID_NULL, 0, true);
    ZefUnit base("XBase", ZEF_GUID_NULL, 0, true);
    ZefUnit alpha("Alpha", ZEF_GUID_NULL, 5, false);
    ZefUnit gamma("Gamma", ZEF_GUID_NULL, 0, false);
    for (ZefUnit* u : {&beta, &math, &base, &alpha, &gamma})
        ZefUnit::Register(u, &list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Alpha", "XBase", "XMath", "Beta", "Gamma"}));
}

TEST(ZefUnit, EqualPrioritiesRunInOrderAddedAndCleanUpInReverse)
{
    sLog.clear();
    ZefUnitList list;
    ZefUnit unit("Game", ZEF_GUID_NULL, 0, false);
    RecordingHook hook;
    unit.Hook = &hook;
    ZefUnit::Register(&unit, &list);
    ZefUnitInitializer a(unit, "A", 0, &InitA, &CleanA);
    ZefUnitInitializer b(unit, "B", 0, &InitB, &CleanB);
    // Added last but with priority 50, so it runs before A and B and is cleaned up after them.
    ZefUnitInitializer high(unit, "High", 50, &InitHigh, &CleanHigh);
    ErrorReportCapture capture;
    EXPECT_EQ(ZefUnit::InitialiseAll(&list), S_OK);
    EXPECT_TRUE(unit.Initialised);
    EXPECT_EQ(ZefUnit::InitialiseAll(&list), S_OK);    // started units are not started again
    EXPECT_EQ(ZefUnit::Cleanup(&unit), E_OUTOFMEMORY); // the first initialiser's clean-up status
    EXPECT_FALSE(unit.Initialised);
    EXPECT_EQ(sLog, (std::vector<std::string>{"start Game", "init high", "init A", "init B", "clean B", "clean A",
                                              "clean high", "stop Game"}));
    // E_OUTOFMEMORY is 0x8007000E, printed as a signed 32-bit number. The whole text is compared,
    // so the two InitialiseAll calls must have reported nothing.
    EXPECT_EQ(capture.Text(), "Cleanup failed! Error -2147024882\r\n");

    // With the failing clean-up gone, the same unit can start a second time and stop with S_OK.
    ZefUnit::RemoveInitializer(&high);
    sLog.clear();
    EXPECT_EQ(ZefUnit::InitialiseAll(&list), S_OK);
    EXPECT_EQ(ZefUnit::CleanupAll(nullptr, &list), S_OK);
    EXPECT_EQ(sLog, (std::vector<std::string>{"start Game", "init A", "init B", "clean B", "clean A", "stop Game"}));
}

TEST(ZefUnit, AFailingInitialiserStopsStartUp)
{
    sLog.clear();
    ZefUnitList list;
    ZefUnit first("First", ZEF_GUID_NULL, 0, false);
    ZefUnit later("Later", ZEF_GUID_NULL, 0, false);
    ZefUnit::Register(&first, &list);
    ZefUnit::Register(&later, &list);
    ZefUnitInitializer a(first, "A", 0, &InitA, &CleanA);
    ZefUnitInitializer fails(first, "Fails", 0, &InitFails, &CleanFails);
    ZefUnitInitializer l(later, "Later", 0, &InitLater, nullptr);

    ErrorReportCapture capture;
    EXPECT_EQ(ZefUnit::InitialiseAll(&list), E_FAIL);
    EXPECT_EQ(capture.Text(), "Init failed! Error -2147467259\r\n");
    // A failed start does not undo itself: no clean-up is logged here, and what "init A" set up
    // stays until CleanupAll is called.
    EXPECT_EQ(sLog, (std::vector<std::string>{"init A", "init fails"}));
    EXPECT_FALSE(first.Initialised);
    EXPECT_FALSE(later.Initialised);

    // Only what was set up is taken down.
    sLog.clear();
    EXPECT_EQ(ZefUnit::CleanupAll(nullptr, &list), S_OK);
    // The need for a clean-up is tracked for each initialiser, not for the unit: First never
    // became Initialised, yet A is cleaned up. The step that failed gets no clean-up.
    EXPECT_EQ(sLog, (std::vector<std::string>{"clean A"}));
}

// The runtime unit's initialisers run in their fixed order, whatever order the linker gives
// the files that implement them.
TEST(ZefStartup, RuntimeUnitInitialisersRunInTheirFixedOrder)
{
    std::vector<std::string> names;
    // The chain is kept in run order, so following Next shows that order without starting the
    // runtime. Names need not be unique: two initialisers are called "ZefClass".
    for (const ZefUnitInitializer* i = ZefUnit_XBase().Initializers; i; i = i->Next)
        names.push_back(i->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"FileLogging", "XStringAlloc", "ComponentRegistry", "Storage",
                                               "ZefClass", "ZefClass", "BaseTypeConverters", "ValueType", "CPU_id"}));
}

TEST(ZefStartup, ProcessorFeatureFlags)
{
    struct Case
    {
        uint32_t edx;
        uint32_t flags;
    };
    // Bits 25 and 26 are the SSE and SSE2 bits that CPUID leaf 1 returns in EDX. Note the crossed
    // order of the other two: bit 31 gives kZefCpuFlag4 and bit 30 gives kZefCpuFlag8. With all 32
    // bits set the answer is still 0xF, so the remaining bits add nothing.
    const Case cases[] = {{0, 0},
                          {1u << 25, kZefCpuSse},
                          {1u << 26, kZefCpuSse2},
                          {1u << 31, kZefCpuFlag4},
                          {1u << 30, kZefCpuFlag8},
                          {0xFFFFFFFFu, 0xFu}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZefProcessorFeaturesFromEdx(c.edx), c.flags) << c.edx;
    }
}

// A unit of this program and a class with instances that outlive shut-down.
namespace {
ZefResult GameInit()
{
    return sLog.push_back("game init"), S_OK;
}
ZefResult GameCleanup()
{
    return sLog.push_back("game cleanup"), S_OK;
}
int sServiceGone = 0;
} // namespace
ZEF_DEFINE_UNIT(TestGame, "TestGame", "{7E570000-0000-4000-8000-000000000001}", false)
ZEF_UNIT_INITIALIZER(TestGame, Main, "Main", 0, &GameInit, &GameCleanup)

class TestLingering : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestLingering, ZefNoParent, "{7E570000-0000-4000-8000-000000000002}")
};
ZEF_IMPLEMENT_CLASS(TestLingering, ZefNoParent)

class TestStartupService : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestStartupService, ZefNoParent, "{7E570000-0000-4000-8000-000000000003}")
public:
    ~TestStartupService() override { ++sServiceGone; }
};
ZEF_IMPLEMENT_CLASS(TestStartupService, ZefNoParent, .Kind = kZefKindService)

TEST(ZefStartup, StartAndShutDown)
{
    constexpr ZefGuid kLingering = ZefMakeGuid("{7E570000-0000-4000-8000-000000000002}");
    constexpr ZefGuid kService = ZefMakeGuid("{7E570000-0000-4000-8000-000000000003}");
    // Logging may write its file into the working folder: use a fresh one.
    char folder[] = "/tmp/zef_startup_XXXXXX";
    // mkdtemp writes the real name over the X's, so folder has to be a writable array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    sLog.clear();
    EXPECT_EQ(ZefShutdown(), S_FALSE); // not running: nothing changes
    // Shut down means stopped after a run, not merely never started. This check therefore has to
    // come before any other test in the process that starts and stops the runtime.
    EXPECT_FALSE(ZefIsShutDown());

    ASSERT_EQ(ZefStartup(), S_OK);
    EXPECT_TRUE(ZefIsRunning());
    EXPECT_TRUE(ZefUnit_XBase().Initialised);
    EXPECT_TRUE(ZefUnit_TestGame().Initialised);
    EXPECT_EQ(sLog, std::vector<std::string>{"game init"});
    // The engine's units start before the game's own.
    std::vector<std::string> names = Names(ZefGetUnitList());
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "XBase");
    EXPECT_EQ(names.back(), "TestGame");
#if defined(__x86_64__)
    // Every x86-64 processor has SSE and SSE2; the other flags may vary and are masked out.
    EXPECT_EQ(ZefGetProcessorFeatures() & (kZefCpuSse | kZefCpuSse2), kZefCpuSse | kZefCpuSse2);
#endif

    ZefCore* core = ZefGetCore();
    EXPECT_EQ(core->FindClass(kLingering), &TestLingering::sClass);
    ZefObjectBase* one = ZefCreateInstance(kLingering);
    ZefObjectBase* two = ZefCreateInstance(kLingering);
    // The instance comes without a counted reference for the caller: this one AddRef is matched by
    // the single Release after shut-down, which brings the live count to 0.
    one->AddRef();
    two->AddRef();
    ZefObjectBase* service = ZefCreateInstance(kService);
    // The test takes no reference of its own, so the service lives by its registration until
    // shut-down drops it.
    EXPECT_EQ(core->RegisterService(kService, service), S_OK);
    // The browse manager (the debug pages' registry) goes at shut-down like the services.
    ZefPtr<ZefObjectBase> pages(ZefCreateInstance(kService));
    core->SetBrowseManager(static_cast<XUnknown*>(pages.Get()));
    // Drops the test's reference and leaves the core with the last one. If it were kept, shut-down
    // could not destroy the object and sServiceGone would be 1, not 2.
    pages.Reset();

    {
        ErrorReportCapture capture;
        EXPECT_EQ(ZefShutdown(), S_OK);
        EXPECT_EQ(capture.Occurrences("xxx Warning: 2 instances of 'TestLingering' active on program termination\n"),
                  1);
        EXPECT_EQ(capture.Occurrences("TestStartupService"), 0); // services go before the report
    }
    EXPECT_EQ(sServiceGone, 2) << "the service and the browse manager";
    EXPECT_EQ(sLog, (std::vector<std::string>{"game init", "game cleanup"}));
    EXPECT_TRUE(ZefIsShutDown());
    EXPECT_FALSE(ZefIsRunning());
    EXPECT_FALSE(ZefUnit_XBase().Initialised);
    EXPECT_EQ(ZefPeekCore(), nullptr); // the last core reference went with the classes
    // The class is unregistered while two of its instances are still alive, so the Release calls
    // below must work without a core.
    EXPECT_FALSE(TestLingering::sClass.IsRegistered());
    EXPECT_EQ(ZefShutdown(), S_FALSE);

    one->Release();
    two->Release();
    EXPECT_EQ(TestLingering::sClass.GetLiveCount(), 0);

    // Leave the folder before deleting it, or the process would be left in a working folder that
    // no longer exists.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// A failing initialiser ends start-up with its status, yet the runtime counts as running and
// shuts down cleanly: the unit that failed is stopped too, so its log columns do not outlive it.
TEST(ZefStartup, FailedInitialiserEndsStartUpButTheRuntimeRuns)
{
    char folder[] = "/tmp/zef_startup_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    sLog.clear();
    // Priority 100 puts this ahead of the unit's "Main" at 0, so "game init" is never logged.
    ZefUnitInitializer fails(ZefUnit_TestGame(), "Fails", 100, &InitFails, nullptr);
    {
        ErrorReportCapture capture;
        EXPECT_EQ(ZefStartup(), E_FAIL);
        EXPECT_EQ(capture.Occurrences("Init failed! Error -2147467259\r\n"), 1);
    }
    EXPECT_TRUE(ZefIsRunning());
    EXPECT_TRUE(ZefUnit_XBase().Initialised);
    EXPECT_FALSE(ZefUnit_TestGame().Initialised);
    EXPECT_EQ(sLog, std::vector<std::string>{"init fails"}) << "the unit's later initialisers never ran";
    // The initialiser is a local linked into a unit that outlives this test, so it is taken out
    // before it goes out of scope.
    ZefUnit::RemoveInitializer(&fails);

    {
        ErrorReportCapture capture;
        EXPECT_EQ(ZefShutdown(), S_OK);
        EXPECT_EQ(capture.Occurrences("XLinePrefixStream"), 0) << capture.Text();
    }
    // The log was not cleared after start-up, so a "game cleanup" during shut-down would show
    // here.
    EXPECT_EQ(sLog, std::vector<std::string>{"init fails"}) << "nothing of the failed unit is cleaned up";
    EXPECT_TRUE(ZefIsShutDown());

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}
