#include "engine/kernel/app/ZefProgramEntry.h"

#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/platform/process/PlatProcess.h"
#include "engine/platform/thread/PlatInstanceLock.h"
#include "engine/runtime/ZefStartup.h"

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
        ZefStartup();
        const std::string line = ZefBuildCommandLine(argc, argv, kZefDefaultConfigName);
        if (runApp(line.c_str()) != 0)
            exitCode = 1;
        ZefShutdown();
        lock.Unlock();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    PlatExitNow(exitCode);
}
