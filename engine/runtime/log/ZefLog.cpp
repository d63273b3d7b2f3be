#include "engine/runtime/log/ZefLog.h"

#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStream.h"
#include "engine/runtime/io/XLinePrefixStream.h"
#include "engine/runtime/io/XMultiStream.h"
#include "engine/runtime/io/XNullStream.h"
#include "engine/runtime/log/XDebugOutputStream.h"
#include "engine/runtime/log/ZefLogFile.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdio>
#include <mutex>
#include <strings.h>

namespace {

constexpr int kSetCount = 2;
constexpr int kChannelCount = 4; // information, console, warning, error
constexpr int kSinkCount = 2;

// The fan-out channel of each stream; the console has none (it writes to standard output).
constexpr int kNoChannel = -1;
constexpr int kChannelOf[kChannelCount] = {0, kNoChannel, 1, 2};

constexpr const char* kPrefix[kSetCount][kChannelCount] = {
    {"", "", "***Warning : ", "***Error   : "},
    {"+ ", "> ", "! ", "* "},
};

// Mask bit for each (set, fan-out channel: information, warning, error).
constexpr uint32_t kMaskBit[kSetCount][3] = {
    {kZefLogGameInformation, kZefLogGameWarning, kZefLogGameError},
    {kZefLogEngineInformation, kZefLogEngineWarning, kZefLogEngineError},
};

struct LogState
{
    bool running = false;
    uint32_t mask = kZefLogMaskAll;
    XDebugOutputStream* debugOut = nullptr;
    XTimePrefixStream* timeColumn = nullptr;
    XFileStream* console = nullptr;
    XStream* sinks[kSinkCount] = {};
    XMultiStream* channels[kSetCount][3] = {};
    bool enabled[kSetCount][3][kSinkCount] = {};
    XTextStream* streams[kSetCount][kChannelCount] = {};
};

LogState g_Log;

template <class T> T* Hold(T* object)
{
    if (object)
        object->AddRef();
    return object;
}

XTextStream* MakeLogStream(XStream* inner, const char* prefix)
{
    XLinePrefixStream* line = XLinePrefixStream::Create(inner, prefix);
    return new XTextStream(line); // the text stream holds the only reference
}

// Streams for use before start-up and after shut-down: straight to stderr / stdout.
XTextStream* EarlyStream(int set, int channel)
{
    static XTextStream* early[kSetCount][kChannelCount] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        // These live for the whole run, like the static null stream, so they are not counted
        // among the live instances that shut-down reports.
        XFileStream* err = Hold(XFileStream::Create(stderr, false));
        XFileStream* out = Hold(XFileStream::Create(stdout, false));
        XFileStream::sClass.RemoveInstance(err);
        XFileStream::sClass.RemoveInstance(out);
        for (int s = 0; s < kSetCount; ++s)
            for (int c = 0; c < kChannelCount; ++c) {
                XLinePrefixStream* line = XLinePrefixStream::Create(c == kZefLogConsole ? out : err, kPrefix[s][c]);
                XLinePrefixStream::sClass.RemoveInstance(line);
                early[s][c] = new XTextStream(line);
            }
        err->Release();
        out->Release();
    });
    return early[set][channel];
}

void ApplyMask()
{
    for (int s = 0; s < kSetCount; ++s)
        for (int c = 0; c < 3; ++c) {
            g_Log.enabled[s][c][1] = (g_Log.mask & kMaskBit[s][c]) != 0;
            XMultiStream* channel = g_Log.channels[s][c];
            if (!channel)
                continue;
            channel->RemoveAll();
            // The sinks are distinct and never null: adding them cannot be refused.
            for (int k = 0; k < kSinkCount; ++k)
                if (g_Log.enabled[s][c][k] && g_Log.sinks[k])
                    (void)channel->Add(g_Log.sinks[k]);
        }
}

void WriteStartLine()
{
    if (!g_Log.debugOut)
        return;
    char line[96];
    char when[32];
    if (PlatUtcTimeText(when, sizeof when))
        snprintf(line, sizeof line, "---------------- Start log @ %s", when);
    else
        snprintf(line, sizeof line, "---------------- Start log @ [gmtime returned NULL\n");
    XTextStream text(g_Log.debugOut);
    text << line;
}

} // namespace

XTextStream* ZefGetLogStream(int set, ZefLogChannel channel)
{
    if (set < 0 || set >= kSetCount || int(channel) < 0 || int(channel) >= kChannelCount) {
        set = kZefLogGameSet;
        channel = kZefLogError;
    }
    if (g_Log.running && g_Log.streams[set][channel])
        return g_Log.streams[set][channel];
    return EarlyStream(set, channel);
}

XTextStream* ZefGetLog()
{
    return ZefGetLogStream(kZefLogGameSet, kZefLogError);
}

namespace {
void WriteErrorReport(const char* text)
{
    *ZefGetLog() << text;
}

// The error funnel sits below the log; the log hands it the error stream before main runs.
const struct ErrorReportSinkInstaller
{
    ErrorReportSinkInstaller() { ZefSetErrorReportSink(WriteErrorReport); }
} sErrorReportSinkInstaller;
} // namespace

void ZefSetLogMask(uint32_t mask)
{
    g_Log.mask = mask & kZefLogMaskAll;
    if (g_Log.running)
        ApplyMask();
}

uint32_t ZefGetLogMask()
{
    return g_Log.mask;
}

ZefResult ZefLogMaskFromName(const char* name, uint32_t* mask)
{
    if (!name || !mask)
        return E_POINTER;
    static const struct
    {
        const char* name;
        uint32_t mask;
    } kNames[] = {{"ALL", 63}, {"WARN", 54}, {"ERROR", 20}};
    for (const auto& n : kNames)
        if (strcasecmp(name, n.name) == 0) {
            *mask = n.mask;
            return S_OK;
        }
    return E_INVALIDARG;
}

ZefResult ZefLogStartup()
{
    if (g_Log.running)
        return S_FALSE;
    g_Log.debugOut = Hold(XDebugOutputStream::Create());
    g_Log.timeColumn = Hold(XTimePrefixStream::Create(g_Log.debugOut, "%7d | "));
    g_Log.console = Hold(XFileStream::Create(stdout, false));
    g_Log.sinks[0] = StaticNullStream();
    g_Log.sinks[1] = g_Log.timeColumn;
    for (int s = 0; s < kSetCount; ++s)
        for (int c = 0; c < 3; ++c) {
            g_Log.channels[s][c] = Hold(XMultiStream::Create());
            g_Log.enabled[s][c][0] = true;
            g_Log.enabled[s][c][1] = c == 0; // information reaches the time column by default
            // Cannot be refused: a new channel and a sink it does not hold yet.
            (void)g_Log.channels[s][c]->Add(g_Log.sinks[0]);
        }
    for (int s = 0; s < kSetCount; ++s)
        for (int c = 0; c < kChannelCount; ++c) {
            XStream* inner = kChannelOf[c] == kNoChannel ? static_cast<XStream*>(g_Log.console)
                                                         : static_cast<XStream*>(g_Log.channels[s][kChannelOf[c]]);
            g_Log.streams[s][c] = MakeLogStream(inner, kPrefix[s][c]);
        }
    g_Log.running = true;
    ApplyMask();
    // The file switch is read now as well as by its initialiser (which runs later, with the
    // units), so the log's opening line and the units' first reports reach the log file.
    // Without its file the log goes on to its other sinks.
    (void)ZefFileLoggingInit();
    WriteStartLine();
    return S_OK;
}

ZefResult ZefLogShutdown()
{
    if (!g_Log.running)
        return S_FALSE;
    WriteStartLine();
    g_Log.running = false;
    for (auto& set : g_Log.streams)
        for (XTextStream*& stream : set) {
            delete stream;
            stream = nullptr;
        }
    for (auto& set : g_Log.channels)
        for (XMultiStream*& channel : set) {
            if (channel)
                channel->RemoveAll();
            ZefReplaceRef(channel, nullptr);
        }
    g_Log.sinks[0] = g_Log.sinks[1] = nullptr;
    ZefReplaceRef(g_Log.timeColumn, nullptr);
    ZefReplaceRef(g_Log.console, nullptr);
    ZefReplaceRef(g_Log.debugOut, nullptr);
    ZefLogFileLogEnded();
    return S_OK;
}

bool ZefIsLogRunning()
{
    return g_Log.running;
}
