#include "engine/runtime/base/ZefReportError.h"

#include "engine/runtime/log/ZefLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::recursive_mutex sHookLock;
ZefErrorReportHook sHook = nullptr;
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
    *ZefGetLog() << text;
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
