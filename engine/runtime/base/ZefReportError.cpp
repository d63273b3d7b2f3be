#include "engine/runtime/base/ZefReportError.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::recursive_mutex sHookLock;
ZefErrorReportHook sHook = nullptr;
std::atomic<ZefErrorReportSink> sSink{nullptr};
void* sHookUser = nullptr;
} // namespace

void ZefReportError(const char* text)
{
    if (!text)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(sHookLock);
        if (sHook) {
            sHook(text, sHookUser);
            return;
        }
    }
    if (ZefErrorReportSink sink = sSink.load()) {
        sink(text);
        return;
    }
    fputs(text, stderr);
}

void ZefSetErrorReportSink(ZefErrorReportSink sink)
{
    sSink.store(sink);
}

void ZefReportErrorF(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    ZefReportError(buffer);
}

void ZefSetErrorReportHook(ZefErrorReportHook hook, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(sHookLock);
    sHook = hook;
    sHookUser = user;
}
