#include "tests/engine/kernel/app/PrivateXServer.h"

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Xvfb writes the display number it took, then a line end, to this descriptor once it listens.
constexpr int kDisplayNumberFd = 3;
constexpr int kStartMs = 10000;
} // namespace

PrivateXServer::PrivateXServer()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 onto itself would keep the close-on-exec mark.
        if (ends[1] == kDisplayNumberFd)
            (void)fcntl(kDisplayNumberFd, F_SETFD, 0);
        else
            (void)dup2(ends[1], kDisplayNumberFd);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            (void)dup2(quiet, STDOUT_FILENO);
            (void)dup2(quiet, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return;
    }
    m_Pid = pid;
    std::string number;
    pollfd wait{ends[0], POLLIN, 0};
    bool complete = false;
    while (!complete && poll(&wait, 1, kStartMs) > 0) {
        char c = 0;
        if (read(ends[0], &c, 1) != 1)
            break; // Xvfb ended without a display
        if (c == '\n')
            complete = !number.empty();
        else if (std::isdigit(static_cast<unsigned char>(c)) && number.size() < 8)
            number += c;
        else
            break;
    }
    close(ends[0]);
    if (complete)
        m_Display = ":" + number;
    else
        Kill();
}

void PrivateXServer::Kill()
{
    if (m_Pid <= 0)
        return;
    // A termination request lets the server remove its lock file and socket; the clients' side
    // of their connections breaks all the same.
    kill(m_Pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; ended == 0 && waited < 5000; waited += 10) {
        ended = waitpid(m_Pid, &status, WNOHANG);
        if (ended == 0)
            usleep(10000);
    }
    if (ended == 0) {
        kill(m_Pid, SIGKILL);
        (void)waitpid(m_Pid, &status, 0);
    }
    m_Pid = 0;
    m_Display.clear();
}
