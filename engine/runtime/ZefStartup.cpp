#include "engine/runtime/ZefStartup.h"

#include "engine/platform/process/PlatProcess.h"
#include "engine/runtime/ZefBaseUnit.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/runtime/object/ZefUnit.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {
std::atomic<bool> sRunning{false};
std::atomic<bool> sShutDown{false};
bool sLoggingStarted = false;
ZefStartupHooks sHooks{};

// The user's login name, at most 64 bytes; empty when the system has none for us.
XString LookUpUserName()
{
    const std::string name = PlatUserName();
    return XString(name.c_str(), int(strnlen(name.c_str(), 64)));
}
} // namespace

void ZefSetStartupHooks(const ZefStartupHooks& hooks)
{
    sHooks = hooks;
}

bool ZefIsRunning()
{
    return sRunning.load();
}

bool ZefIsShutDown()
{
    return sShutDown.load();
}

ZefResult ZefStartup()
{
    if (sRunning.load())
        return S_FALSE;
    // The runtime's own unit is registered before anything starts.
    ZefUnit_XBase();

    if (sHooks.InstallCrashDumpFilter)
        sHooks.InstallCrashDumpFilter();
    if (!sLoggingStarted) {
        sLoggingStarted = true;
        (void)ZefLogStartup();
    }
    ZefResult r = ZefRegisterPendingClasses();
    if (ZefFailed(r))
        return r;
    ZefCore* core = ZefGetCore();
    XString user = LookUpUserName();
    if (!user.IsEmpty())
        core->SetUserName(user);
    // Without its debug pages the program runs on.
    if (!core->GetBrowseManager() && sHooks.SetUpBrowseManager)
        (void)sHooks.SetUpBrowseManager(core);
    // Records naming no list are reported and left out; the rest are filed.
    (void)ZefFileStaticRegistrations();
    r = ZefUnit::InitialiseAll();
    sShutDown.store(false);
    sRunning.store(true);
    return r;
}

ZefResult ZefShutdown()
{
    if (!sRunning.load())
        return S_FALSE;
    if (ZefCore* core = ZefPeekCore()) {
        // Shut-down goes on through every step whatever one of them answers.
        (void)core->ReleaseAllServices();
        // The debug pages go with the services that served them, before left-over objects are
        // reported.
        if (sHooks.TearDownBrowseManager)
            sHooks.TearDownBrowseManager();
        core->SetBrowseManager(nullptr);
    }
    (void)ZefUnit::CleanupAll();
    // Logging stops before the report, so the log's own streams are not counted as left over;
    // the report then goes straight to the error output.
    (void)ZefLogShutdown();
    ZefReportLiveInstances();
    ZefUnlinkAllClasses();
    sRunning.store(false);
    sShutDown.store(true);
    return S_OK;
}
