#include "engine/kernel/app/ZefProgramEntry.h"

#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/platform/thread/PlatInstanceLock.h"
#include "engine/runtime/ZefStartup.h"

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {
void OnTerminate(int)
{
    ZefRequestQuit();
}
} // namespace

void ZefProgramMain(int argc, char** argv, ZefRunAppFunc runApp)
{
    // Interrupts and termination end the program the way closing its window does.
    std::signal(SIGINT, &OnTerminate);
    std::signal(SIGTERM, &OnTerminate);

    PlatInstanceLock lock;
    bool locked = lock.TryLock(kZefInstanceName);
    for (int retry = 0; !locked && retry < kZefInstanceRetries; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        locked = lock.TryLock(kZefInstanceName);
    }
    int exitCode = 0;
    if (locked) {
        ZefStartup();
        const std::string line = ZefBuildCommandLine(argc, argv, "Default.cfg");
        if (runApp(line.c_str()) != 0)
            exitCode = 1;
        ZefShutdown();
        lock.Unlock();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitCode);
}
