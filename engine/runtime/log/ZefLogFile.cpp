#include "engine/runtime/log/ZefLogFile.h"

#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/base/ZefSettings.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLineLength = 1024;
constexpr off_t kMaxKeptSize = 0x80000;

struct LogFileState
{
    std::mutex lock;
    char line[kLineLength + 1] = {};
    int used = 0;
    ZefDebuggerOutputHook hook = nullptr;
    void* hookUser = nullptr;
    bool fileSwitch = false; // the setting, read by the initialiser
    bool fileTried = false;  // a failed open leaves file logging off for the run
    bool keepExisting = false;
    bool closeAtLogEnd = false; // the clean-up ran while the log still had its closing line to write
    int fd = -1;
    char fileName[24] = {};
};

LogFileState& State()
{
    // Never destroyed: logging may run from other static destructors at exit.
    static LogFileState* state = new LogFileState;
    return *state;
}

void EmitLine(LogFileState& s)
{
    s.line[s.used] = 0;
    s.used = 0;
    if (s.hook)
        s.hook(s.line, s.hookUser);
    else
        fputs(s.line, stderr);
}

// An existing log held (locked) by another running copy is left alone and the next name tried;
// otherwise the old log is deleted and a new one created. Writes go through the kernel at once,
// so a crash of the program loses nothing already logged.
void OpenLogFile(LogFileState& s)
{
    s.fileTried = true;
    for (int i = 0; i < 10; ++i) {
        char name[24];
        if (i == 0)
            snprintf(name, sizeof name, "ZEF.log");
        else
            snprintf(name, sizeof name, "ZEF%i.log", i);
        int probe = open(name, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (probe >= 0) {
            bool held = flock(probe, LOCK_EX | LOCK_NB) != 0;
            close(probe);
            if (held)
                continue;
        }
        if (!s.keepExisting)
            unlink(name);
        int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            continue;
        struct stat st = {};
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            continue;
        }
        if (st.st_size > kMaxKeptSize && ftruncate(fd, 0) != 0) {
            close(fd);
            continue;
        }
        s.fd = fd;
        memcpy(s.fileName, name, sizeof name);
        return;
    }
}

void WriteAll(int fd, const char* text, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, text, n);
        if (w <= 0)
            return; // logging never reports its own failures
        text += w;
        n -= size_t(w);
    }
}

} // namespace

void ZefLogToFile(const char* text)
{
    if (!text)
        return;
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    for (const char* p = text; *p; ++p) {
        s.line[s.used++] = *p;
        if (*p == '\n' || s.used == kLineLength)
            EmitLine(s);
    }
    if (!s.fileSwitch)
        return;
    if (!s.fileTried)
        OpenLogFile(s);
    if (s.fd >= 0)
        WriteAll(s.fd, text, strlen(text));
}

ZefResult ZefFileLoggingInit()
{
    uint32_t value = 1;
    ZefGetSetting("ZEF.LogFile", &value);
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.fileSwitch = value != 0;
    return S_OK;
}

namespace {
void CloseLogFile(LogFileState& s)
{
    if (s.fd >= 0)
        close(s.fd);
    s.fd = -1;
    s.fileName[0] = 0;
    s.fileTried = false;
    s.fileSwitch = false;
    s.closeAtLogEnd = false;
}
} // namespace

ZefResult ZefFileLoggingCleanup()
{
    // Units are cleaned up before the log ends, and the log's closing line belongs in the file:
    // while the log runs, the file stays open until that line is written.
    bool logRunning = ZefIsLogRunning();
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (logRunning)
        s.closeAtLogEnd = true;
    else
        CloseLogFile(s);
    return S_OK;
}

void ZefLogFileLogEnded()
{
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.closeAtLogEnd)
        CloseLogFile(s);
}

void ZefSetDebuggerOutputHook(ZefDebuggerOutputHook hook, void* user)
{
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.hook = hook;
    s.hookUser = user;
}

const char* ZefGetLogFileName()
{
    return State().fileName;
}

void ZefSetLogFileKeepExisting(bool keep)
{
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.keepExisting = keep;
}
