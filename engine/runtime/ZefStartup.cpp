#include "engine/runtime/ZefStartup.h"

#include "engine/runtime/ZefBaseUnit.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/runtime/object/ZefUnit.h"

#include <atomic>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {
std::atomic<bool> sRunning{false};
std::atomic<bool> sShutDown{false};
bool sLoggingStarted = false;
ZefStartupHooks sHooks{};

// The user's login name, at most 64 bytes; empty when the system has none for us.
XString LookUpUserName()
{
    char buffer[1024];
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return XString(found->pw_name, int(strnlen(found->pw_name, 64)));
    char login[65] = {};
    if (getlogin_r(login, sizeof login) == 0)
        return XString(login, int(strnlen(login, 64)));
    return XString();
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
        ZefLogStartup();
    }
    ZefResult r = ZefRegisterPendingClasses();
    if (ZefFailed(r))
        return r;
    ZefCore* core = ZefGetCore();
    XString user = LookUpUserName();
    if (!user.IsEmpty())
        core->SetUserName(user);
    if (!core->GetBrowseManager() && sHooks.SetUpBrowseManager)
        sHooks.SetUpBrowseManager(core);
    ZefFileStaticRegistrations();
    r = ZefUnit::InitialiseAll();
    sShutDown.store(false);
    sRunning.store(true);
    return r;
}

ZefResult ZefShutdown()
{
    if (!sRunning.load())
        return S_FALSE;
    if (ZefCore* core = ZefPeekCore())
        core->ReleaseAllServices();
    ZefUnit::CleanupAll();
    // Logging stops before the report, so the log's own streams are not counted as left over;
    // the report then goes straight to the error output.
    ZefLogShutdown();
    ZefReportLiveInstances();
    ZefUnlinkAllClasses();
    sRunning.store(false);
    sShutDown.store(true);
    return S_OK;
}
