#include "engine/kernel/app/ZefProgramEntry.h"

#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/platform/process/PlatProcess.h"
#include "engine/platform/thread/PlatInstanceLock.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cstdio>
#include <thread>

void ZefProgramMain(int argc, char** argv, ZefRunAppFunc runApp)
{
    // Interrupts and termination end the program the way closing its window does.
    PlatSetTerminateHandler(&ZefRequestQuit);

    PlatInstanceLock lock;
    bool locked = lock.TryLock(kZefInstanceName);
    for (int retry = 0; !locked && retry < kZefInstanceRetries; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        locked = lock.TryLock(kZefInstanceName);
    }
    int exitCode = 0;
    if (locked) {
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
    }
    std::fflush(stdout);
    std::fflush(stderr);
    PlatExitNow(exitCode);
}
