/*
 * Sends each error text to one destination: the hook if set, else the sink, else standard error.
 * The hook and its user pointer change together under a lock, while the sink is a single atomic.
 */
#include "engine/runtime/base/ZefReportError.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {
// Recursive because the hook runs with the lock held and may itself report an error.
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
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int needed = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The length excludes the terminator, so 1024 characters already overflow the buffer.
    if (needed >= int(sizeof buffer)) {
        // A long report is formatted again in full rather than cut.
        std::string whole(size_t(needed) + 1, '\0');
        vsnprintf(whole.data(), whole.size(), format, again);
        va_end(again);
        ZefReportError(whole.c_str());
        return;
    }
    va_end(again);
    // A negative length means formatting failed; the raw format is reported instead.
    ZefReportError(needed >= 0 ? buffer : format);
}

void ZefSetErrorReportHook(ZefErrorReportHook hook, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(sHookLock);
    sHook = hook;
    sHookUser = user;
}
