#include "engine/kernel/app/ZefProgramEntry.h"

#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/platform/memory/PlatSystemHeap.h"
#include "engine/platform/process/PlatProcess.h"
#include "engine/platform/thread/PlatInstanceLock.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/log/ZefLogFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Says why this copy does not run: on the standard error output and in a log file of its own
// (the running copy keeps "ZEF.log"), before the runtime exists.
void SayWhyNotRunning(const std::string& text)
{
    // Without the file the text still reaches the standard error output.
    (void)ZefFileLoggingInit();
    ZefLogToFile(text.c_str());
    (void)ZefFileLoggingCleanup();
}

} // namespace

void ZefProgramMain(int argc, char** argv, ZefRunAppFunc runApp)
{
    PlatTuneSystemHeap();
    // Interrupts and termination end the program the way closing its window does.
    PlatSetTerminateHandler(&ZefRequestQuit);

    // Without $XDG_RUNTIME_DIR the lock lives in the user's own state folder.
    std::string stateFolder;
    (void)ZefMakeUserFolder(ZefUserFolderKind::State, &stateFolder);
    PlatInstanceLock lock;
    PlatInstanceLock::Outcome outcome = lock.TryLock(kZefInstanceName, stateFolder.c_str());
    for (int retry = 0; outcome == PlatInstanceLock::Outcome::HeldElsewhere && retry < kZefInstanceRetries; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        outcome = lock.TryLock(kZefInstanceName, stateFolder.c_str());
    }
    int exitCode = 0;
    if (outcome == PlatInstanceLock::Outcome::Taken) {
        // A runtime that did not come up runs no game: its classes or units would be missing.
        if (ZefFailed(ZefStartup())) {
            ZefReportError("The engine's runtime did not start; the game does not run\n");
            exitCode = 1;
        } else {
            const std::string line = ZefBuildCommandLine(argc, argv, kZefDefaultConfigName);
            if (runApp(line.c_str()) != 0)
                exitCode = 1;
        }
        (void)ZefShutdown(); // S_FALSE when the runtime is not running
        lock.Unlock();
    } else if (outcome == PlatInstanceLock::Outcome::HeldElsewhere) {
        SayWhyNotRunning("Another copy of the program is running (it holds " + lock.GetPath() + "); this copy ends.\n");
        exitCode = kZefExitAlreadyRunning;
    } else {
        const int error = errno;
        SayWhyNotRunning(lock.GetPath().empty()
                             ? std::string("No folder private to this user for the single-instance lock "
                                           "($XDG_RUNTIME_DIR or the state folder); the program ends.\n")
                             : "The single-instance lock " + lock.GetPath() + " cannot be taken (" +
                                   std::strerror(error) + "); the program ends.\n");
        exitCode = kZefExitAlreadyRunning;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    PlatExitNow(exitCode);
}
