/*
 * Exercises stack capture, raw writes to standard error and the debug break in the real process.
 * The capture runs under a recursion of known depth. The write goes into a pipe put in place of
 * standard error, and the break happens in a forked child whose wait status shows how it ended.
 */
#include "engine/platform/debug/PlatDebug.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Keeps the compiler from folding the frames away.
__attribute__((noinline)) int CaptureFromDepth(int depth, void** frames, int capacity)
{
    // Depth 10 makes eleven nested calls, 10 down to 0, hence the test's more than 10 frames.
    if (depth > 0)
        return CaptureFromDepth(depth - 1, frames, capacity) + 0 * depth;
    return PlatCaptureStack(frames, capacity);
}
} // namespace

TEST(PlatDebug, StackCaptureFillsAtMostTheFramesAsked)
{
    void* frames[64] = {};
    int deep = CaptureFromDepth(10, frames, 64);
    EXPECT_GT(deep, 10);
    EXPECT_LE(deep, 64);
    for (int i = 0; i < deep; ++i)
        EXPECT_NE(frames[i], nullptr) << i;

    void* few[4] = {};
    EXPECT_EQ(CaptureFromDepth(10, few, 4), 4);
    EXPECT_EQ(PlatCaptureStack(few, 0), 0);
}

TEST(PlatDebug, StandardErrorGetsTheTextAsIs)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    const std::string text = "Out of memory because 'test'\n";
    PlatWriteStandardError(text.data(), text.size());
    PlatWriteStandardError("", 0);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // With the last write end closed, read returns 0 rather than blocking if nothing was written.
    close(pipeEnds[1]);
    char buffer[128] = {};
    ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    close(pipeEnds[0]);
    EXPECT_EQ(std::string(buffer, n > 0 ? size_t(n) : 0), text);
}

TEST(PlatDebug, ABreakWithoutADebuggerEndsTheProcessWithTheTrapSignal)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PlatDebugBreak();
        // Reached only if the break returns; the normal exit then fails WIFSIGNALED.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTRAP);
}
