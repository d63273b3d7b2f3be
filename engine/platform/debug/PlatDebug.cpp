/*
 * Wraps a raised signal, a stack walk and a raw write to standard error in three functions that
 * share no state and need no order of calls.
 */
#include "engine/platform/debug/PlatDebug.h"

#include <cerrno>
#include <csignal>
#include <execinfo.h>
#include <unistd.h>

void PlatDebugBreak()
{
    raise(SIGTRAP);
}

int PlatCaptureStack(void** frames, int capacity)
{
    // A capacity of zero or less gives 0 and leaves frames untouched.
    return capacity > 0 ? backtrace(frames, capacity) : 0;
}

void PlatWriteStandardError(const char* text, size_t length)
{
    size_t written = 0;
    while (written < length) {
        ssize_t n = write(STDERR_FILENO, text + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
}
