/*
 * Turns logging calls into single lines of text and sends each to a locked file in the user's
 * state folder and to the engine's information log. The initialise message decides whether the log
 * runs; if so, the file is opened first and the object then installs itself as the program's
 * network log, which the call sites test. The typed calls format their value and pass through
 * WriteLogLine like the plain ones. Clean-up and destruction withdraw the object before the file
 * is released, so a later call site finds no log instead of a closed one.
 */
#include "code/brantle/devtools/NetworkDebugService.h"

#include "code/brantle/data/access/AppData.h"

#include "engine/kernel/net/XTcpConnection.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/platform/fs/PlatFile.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(NetworkDebugService, Service)

namespace {

// What the kernel answers when the machine has no name it can read.
constexpr const char* kNoHostName = "Error retreiving host name!";

// The part of a source path after its last folder separator (either kind).
const char* FileNameOf(const char* path)
{
    if (path == nullptr)
        return "";
    // Both separators move the start, so "a/b\C.cpp" gives "C.cpp". The result points into the
    // caller's string and lives only as long as that does.
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass below uses up args, so the writing pass needs a copy taken before it.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        // vsnprintf also writes a terminating null, so the buffer is one byte longer during the
        // call and is then cut back: "[12] " measures 5, is written into 6 and ends as 5.
        text.resize(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(n));
    }
    va_end(again);
    return text;
}

// "\t" + text + " : " + value, the shape of every typed line.
std::string Typed(const char* text, const std::string& value)
{
    std::string line = "\t";
    line += text != nullptr ? text : "";
    line += " : ";
    line += value;
    return line;
}

} // namespace

NetworkDebugService::~NetworkDebugService()
{
    // Covers an object destroyed without a clean-up message. Running Stop a second time finds
    // nothing left to release.
    Stop();
}

void NetworkDebugService::SetLogOption(bool on)
{
    GetAppData()->NetLog = on;
}

bool NetworkDebugService::IsLogOptionSet()
{
    const AppData* data = ZNPeekAppData();
    return data != nullptr && data->NetLog;
}

std::string NetworkDebugService::MakeLogFileName(const char* hostName, int copy)
{
    std::string host;
    // The scan ends at the first dot and skips characters outside the allowed set: "Big_PC.home"
    // becomes "bigpc", and copy 2 of it "Net_bigpc2.log".
    for (const char* p = hostName != nullptr ? hostName : ""; *p != 0 && *p != '.'; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            host += c;
        // The length tested is that of the kept text, so dropped characters do not use up the
        // limit.
        if (host.size() == kMaxHostNameLength)
            break;
    }
    if (host.empty())
        host = "unknown";
    std::string name = "Net_" + host;
    if (copy > 0)
        name += std::to_string(copy);
    return name + ".log";
}

int32_t NetworkDebugService::Update(uint32_t)
{
    return kUpdateMs;
}

ZefResult NetworkDebugService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first; if it fails, no file is opened and no log is installed.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialize();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        Stop();
    return Service::HandleMessage(message);
}

void NetworkDebugService::Initialize()
{
    // The option is taken over here, so changing it afterwards neither starts nor stops the
    // running log.
    m_Logging = IsLogOptionSet();
    if (!m_Logging)
        return;
    // Opened before the object is installed, so that the first line already has its file. If no
    // file can be had, the object is installed all the same and its lines reach the engine log
    // alone.
    OpenLogFile();
    ZNSetNetworkLog(this);
    Log(__FILE__, __LINE__, "NetworkDebugService::Initialize");
    PlatCalendarTime now{};
    if (PlatLocalCalendarTime(&now) && IsLogOptionSet()) {
        const std::string started = Printf("Run at: %.2d:%.2d:%.2d on %.2d/%.2d/%.4d\n", now.Hour, now.Minute,
                                           now.Second, now.Day, now.Month, now.Year);
        Log(__FILE__, __LINE__, started.c_str());
    }
}

void NetworkDebugService::OpenLogFile()
{
    std::string folder;
    if (ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::State, &folder))) {
        ZefReportError("NetworkDebugService: no state folder for the network log\r\n");
        return;
    }
    const char* host = ZefGetHostName();
    // Left as it is, the error text would pass the name filter and come out as "errorretreiving".
    // Null makes MakeLogFileName fall back to "unknown".
    if (host != nullptr && std::strcmp(host, kNoHostName) == 0)
        host = nullptr;
    // A name another running copy holds (locked) is left to it; the first free one is emptied.
    for (int copy = 0; copy < kMaxLogFileNames; ++copy) {
        const std::string path = folder + "/" + MakeLogFileName(host, copy);
        // Each name gets an object of its own, so a refused one is released at the end of its turn
        // and only the accepted one moves on into m_LogFile.
        auto file = std::make_unique<PlatFile>();
        uint64_t size = 0;
        // The size is not used; only the success of the call counts, and a name that fails it is
        // passed over.
        if (!file->OpenForAppend(path.c_str(), true) || !file->GetRegularSize(size))
            continue;
        // The lock must come before the truncation: opening for append leaves the content alone,
        // so a log still held by another copy is not emptied.
        if (!file->TryLock())
            continue;
        if (!file->Truncate(0))
            continue;
        m_LogFile = std::move(file);
        m_FilePath = path;
        return;
    }
    // Reached when every copy number from 0 to 9 was refused; the report gives the name for copy
    // 0.
    ZefReportErrorF("NetworkDebugService: unable to open the network log %s in %.*s\r\n", MakeLogFileName(host).c_str(),
                    kZefReportEchoMax, folder.c_str());
}

void NetworkDebugService::Stop()
{
    // Withdraws only its own registration, so a different log installed in the meantime stays in
    // place.
    if (ZNGetNetworkLog() == this)
        ZNSetNetworkLog(nullptr);
    m_LogFile.reset();
    m_FilePath.clear();
    m_Logging = false;
}

void NetworkDebugService::WriteLogLine(const char* sourceFile, int32_t sourceLine, const char* text, bool timed)
{
    std::string line;
    if (timed) {
        const TaskManager* manager = ZefGetTaskManager();
        // Without a task manager a timed line shows time 0.
        line = Printf("[%u] ", manager != nullptr ? manager->GetCurrentTime() : 0u);
    } else {
        line = "[-] ";
    }
    line += FileNameOf(sourceFile);
    line += Printf("(%i):\t", int(sourceLine));
    line += text != nullptr ? text : "";
    line += "\r\n";
    // The file is optional here; the engine log below gets the line either way.
    if (m_LogFile)
        m_LogFile->WriteAll(line.data(), line.size()); // the log never reports its own failures
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

void NetworkDebugService::Log(const char* sourceFile, int32_t sourceLine, const char* text)
{
    // WriteLogLine adds one tab after the line number and this is the second, so plain text lines
    // up with the typed lines, whose tab comes from Typed.
    std::string line = "\t";
    line += text != nullptr ? text : "";
    WriteLogLine(sourceFile, sourceLine, line.c_str(), true);
}

void NetworkDebugService::LogUnsigned(const char* sourceFile, int32_t sourceLine, const char* text, uint32_t value,
                                      bool timed)
{
    // The temporary string lives until the end of the whole statement, so the pointer from c_str()
    // stays valid throughout the call.
    WriteLogLine(sourceFile, sourceLine, Typed(text, Printf("%u", value)).c_str(), timed);
}

void NetworkDebugService::LogInt(const char* sourceFile, int32_t sourceLine, const char* text, int32_t value,
                                 bool timed)
{
    WriteLogLine(sourceFile, sourceLine, Typed(text, Printf("%i", int(value))).c_str(), timed);
}

void NetworkDebugService::LogFloat(const char* sourceFile, int32_t sourceLine, const char* text, float value,
                                   bool timed)
{
    // %f prints six decimals, so 1.5 is written as 1.500000.
    WriteLogLine(sourceFile, sourceLine, Typed(text, Printf("%f", double(value))).c_str(), timed);
}

void NetworkDebugService::LogVector(const char* sourceFile, int32_t sourceLine, const char* text, const XVector3& value,
                                    bool timed)
{
    const std::string vector = Printf("(%f,%f,%f)", double(value.x), double(value.y), double(value.z));
    WriteLogLine(sourceFile, sourceLine, Typed(text, vector).c_str(), timed);
}

void NetworkDebugService::LogString(const char* sourceFile, int32_t sourceLine, const char* text, const char* value,
                                    bool timed)
{
    WriteLogLine(sourceFile, sourceLine, Typed(text, value != nullptr ? value : "").c_str(), timed);
}
