/*
 * Passes error text to an optional hook first and then to the engine log; the formatted variant
 * builds its text and goes through the plain one.
 */
#include "engine/kernel/KernelLog.h"

#include "engine/runtime/log/ZefLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

static KernelLogHook s_Hook = nullptr;
static void* s_HookUser = nullptr;

void KernelSetLogHook(KernelLogHook hook, void* user)
{
    s_Hook = hook;
    s_HookUser = user;
}

void KernelLogError(const char* text)
{
    if (!text)
        return;
    if (s_Hook)
        s_Hook(text, s_HookUser);
    ZefGetLog()->Write(text, uint32_t(std::strlen(text)));
}

void KernelLogErrorF(const char* format, ...)
{
    // Longer text is cut to 511 characters and a terminator.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    KernelLogError(buffer);
}
