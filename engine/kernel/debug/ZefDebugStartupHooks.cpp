// The runtime's start-up gets the kernel's debugging aids through its hooks: the crash report,
// and the browse manager of the debug pages.
#include "engine/kernel/debug/XRootPublisher.h"
#include "engine/kernel/debug/ZefStackTrace.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/memory/ZefAddressSanitizer.h"

namespace {

void InstallCrashReport()
{
    // A report left by an earlier run would pass for this run's after a clean exit.
    (void)ZefClearCrashReport(); // one that cannot go is named in the error log
#if ZEF_ADDRESS_SANITIZER
    // The sanitizer's own report of a fault says more than a backtrace: leave it in charge.
#else
    // Without the report a crash still stops the program; the filter says why it is missing.
    (void)ZefInstallCrashDumpFilter();
#endif
}

ZefResult SetUpDebugPages(ZefCore*)
{
    return ZefSetUpDebugPages();
}

struct DebugStartupHooks
{
    DebugStartupHooks()
    {
        ZefSetStartupHooks(ZefStartupHooks{&InstallCrashReport, &SetUpDebugPages, &ZefTearDownDebugPages});
    }
} sDebugStartupHooks;

} // namespace
