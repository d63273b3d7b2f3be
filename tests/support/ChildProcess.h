#pragma once
// Runs a piece of a test in a child process of its own, for what must not touch the test
// program itself (a crash, a resource limit, another user id) or might block for good on
// today's faults (a named pipe): the child is killed when it runs out of time.
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

// The child's exit code (body's answer), or 128 + the signal that ended it (SIGALRM: it ran
// longer than seconds). -1 when no child could be made.
template <class Body> int RunInChild(unsigned seconds, Body body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        alarm(seconds);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int kChildTimedOut = 128 + SIGALRM;
