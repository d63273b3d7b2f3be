#include "engine/platform/process/PlatProcess.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {
std::atomic<void (*)()> sTerminateHandler{nullptr};

void OnTerminateSignal(int)
{
    if (void (*handler)() = sTerminateHandler.load())
        handler();
}
} // namespace

uint32_t PlatProcessId() { return uint32_t(getpid()); }

std::string PlatUserName()
{
    char buffer[1024];
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    char login[256] = {};
    if (getlogin_r(login, sizeof login) == 0)
        return std::string(login, strnlen(login, sizeof login));
    return std::string();
}

std::string PlatExecutablePath()
{
    char path[2048];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void PlatSetTerminateHandler(void (*handler)())
{
    sTerminateHandler.store(handler);
    std::signal(SIGINT, &OnTerminateSignal);
    std::signal(SIGTERM, &OnTerminateSignal);
}

void PlatExitNow(int exitCode) { _exit(exitCode); }
