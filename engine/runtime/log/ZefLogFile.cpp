#include "engine/runtime/log/ZefLogFile.h"

#include "engine/platform/fs/PlatFile.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/log/ZefLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr int kLineLength = 1024;
constexpr uint64_t kMaxKeptSize = 0x80000;
// What one run may write into the file: a flood (a peer's repeated message, a script's loop) stops
// there with one line saying so, instead of filling the disk. The debugger output gets every line.
constexpr uint64_t kDefaultRunLimit = 32ull << 20;
// Room kept below the limit for the line that says the log stops there.
constexpr uint64_t kStopNoticeRoom = 200;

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
    bool writeFailed = false;   // said once per file: a full disk would say it at every line
    bool full = false;          // the file reached its limit: nothing more goes into it
    uint64_t written = 0;       // the file's size, kept and written
    uint64_t limit = kDefaultRunLimit;
    PlatFile file;
    char fileName[24] = {};
    std::string filePath;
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

// A line of the log file's own, to the debugger output only (never into the file it is about).
void EmitNotice(LogFileState& s, const std::string& text)
{
    if (s.hook)
        s.hook(text.c_str(), s.hookUser);
    else
        fputs(text.c_str(), stderr);
}

// An existing log held (locked) by another running copy is left alone and the next name tried;
// otherwise the old log is deleted and a new one created. Writes go through the kernel at once,
// so a crash of the program loses nothing already logged.
void OpenLogFile(LogFileState& s)
{
    s.fileTried = true;
    // The log lives in the user's state folder, never where the program was started from.
    std::string folder;
    if (ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::State, &folder)))
        return;
    for (int i = 0; i < 10; ++i) {
        char name[24];
        if (i == 0)
            snprintf(name, sizeof name, "ZEF.log");
        else
            snprintf(name, sizeof name, "ZEF%i.log", i);
        std::string pathText = folder + "/" + name;
        const char* path = pathText.c_str();
        PlatFile probe;
        if (probe.OpenForAppend(path, false)) {
            bool held = !probe.TryLock();
            probe.Close();
            if (held)
                continue;
        }
        if (!s.keepExisting)
            PlatRemoveFile(path);
        if (!s.file.OpenForAppend(path, true))
            continue;
        uint64_t size = 0;
        if (!s.file.TryLock() || !s.file.GetRegularSize(size) || (size > kMaxKeptSize && !s.file.Truncate(0))) {
            s.file.Close();
            continue;
        }
        memcpy(s.fileName, name, sizeof name);
        s.filePath = pathText;
        s.writeFailed = false;
        s.full = false;
        s.written = size > kMaxKeptSize ? 0 : size;
        return;
    }
    EmitNotice(s, "Log file: no log file can be made in " + folder +
                      " (ZEF.log to ZEF9.log); this run logs to the "
                      "debugger output only.\n");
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
    // A failed write (a full disk) is said once on the debugger output, so an empty or cut log
    // does not pass for a quiet run.
    if (!s.file.IsOpen() || s.full)
        return;
    size_t length = strlen(text);
    const uint64_t room = s.limit > kStopNoticeRoom ? s.limit - kStopNoticeRoom : 0;
    std::string notice;
    if (s.written + length > room) {
        // The last line of the file says why it ends; the flood goes on to the debugger output.
        s.full = true;
        notice = "Log file: " + s.filePath + " reached its limit of " + std::to_string(s.limit) +
                 " bytes; later lines are left out of it.\n";
        if (notice.size() > kStopNoticeRoom)
            notice = "Log file: the log reached its limit; later lines are left out of it.\n";
        text = notice.c_str();
        length = notice.size();
    }
    s.written += length;
    if (!s.file.WriteAll(text, length) && !s.writeFailed) {
        const int error = errno;
        s.writeFailed = true;
        EmitNotice(s, "Log file: writing " + s.filePath + " failed (" + strerror(error) +
                          "); later lines may be missing from it.\n");
    }
}

ZefResult ZefFileLoggingInit()
{
    uint32_t value = 1;
    // An absent setting leaves the log file on.
    (void)ZefGetSetting("ZEF.LogFile", &value);
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.fileSwitch = value != 0;
    return S_OK;
}

namespace {
void CloseLogFile(LogFileState& s)
{
    s.file.Close();
    s.fileName[0] = 0;
    s.filePath.clear();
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

std::string ZefGetLogFilePath()
{
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.filePath;
}

void ZefSetLogFileKeepExisting(bool keep)
{
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.keepExisting = keep;
}

void ZefSetLogFileLimit(uint64_t bytes)
{
    LogFileState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.limit = bytes != 0 ? bytes : kDefaultRunLimit;
}
