#include "code/brantle/flow/BrantleApp.h"

#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/scene/actions/XActionClass.h"

#include <cstring>

int32_t BrantleApp::HandleAppMessage(TaskMessage* message)
{
    // Focus changes will reach the display and the game's services once they exist.
    return Super_t::HandleAppMessage(message);
}

ZefResult BrantleApp::AppInit()
{
    // The game's data folder, when there is one in the working folder, is searched first; the
    // data banks are found by their names in its bank folders.
    ZefSuppressOpenFailureReports(1);
    MountBundle("Data");
    MountBundle("Data/Tweak");
    MountBundle("Data/Language");
    ZefSuppressOpenFailureReports(-1);
    const ZefResult r = Super_t::AppInit();
    if (ZefFailed(r)) {
        ZefReportError("Super_t::AppInit failed!\n");
        return r;
    }
    // Every class is known now: the actions get their dispatch tables.
    return ZefStartActionSystem();
}

ZefResult BrantleApp::AppShutdown()
{
    const ZefResult r = Super_t::AppShutdown();
    ZefStopActionSystem();
    return r;
}

ZefResult BrantleApp::PreRun()
{
    SetFrameCap(kFrameCapMs);
    const ZefResult r = Super_t::PreRun();
    if (ZefFailed(r) || !m_ShowOverlay)
        return r;
    // Without its font the game still runs; the overlay reports why it shows nothing.
    if (CreateDebugText(kOverlayFont) == S_OK)
        ShowDebugText(true);
    return r;
}

ZefResult BrantleApp::Update(uint32_t elapsedMs)
{
    const ZefHeapStatistics stats = ZefHeapStats();
    const double percent =
        stats.reservedBytes > 0 ? 100.0 * double(stats.freeBytes) / double(stats.reservedBytes) : 0.0;
    m_Statistics.Printf("Heap free:  %.2f%%  -  %dKb\n", percent, int(stats.freeBytes / 1024));
    return Super_t::Update(elapsedMs);
}

ZefResult BrantleApp::TaskUpdate(uint32_t frameMs)
{
    const ZefResult r = Super_t::TaskUpdate(frameMs);
    m_Statistics.Printf("TimeScale: %3.1f\n", double(GetTimeScale()));
    return r;
}

ZefResult BrantleApp::PostDisplayInit()
{
    return Super_t::PostDisplayInit();
}

bool BrantleApp::HandleOption(const char* name, const char* value)
{
    if (!name)
        return false;
    if (std::strcmp(name, "/NOSOUND") == 0) {
        SetNoSound(true);
        return true;
    }
    if (std::strcmp(name, "/SHOWOVERLAY") == 0 || std::strcmp(name, "/NOOVERLAY") == 0) {
        m_ShowOverlay = name[1] == 'S';
        return true;
    }
    if (Super_t::HandleOption(name, value))
        return true;
    // The name comes from the command line or a file: echoed as bounded text, never as a format.
    ZefReportErrorF("Unrecognised command line parameter %.*s\n", kZefReportEchoMax, name);
    return false;
}
