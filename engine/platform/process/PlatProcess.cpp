/*
 * Answers questions about the running process, ends it, or passes its interrupt and termination
 * signals to one handler, and finds and runs other programs. Running a program is the largest
 * part: a forked child is joined to this process by two pipes, one poll loop feeds its input and
 * collects its output under a single deadline, and the child is then reaped or killed. The handler
 * pointer is the only state kept between calls.
 */
#include "engine/platform/process/PlatProcess.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::atomic<void (*)()> sTerminateHandler{nullptr};

void OnTerminateSignal(int)
{
    if (void (*handler)() = sTerminateHandler.load())
        handler();
}
} // namespace

uint32_t PlatProcessId()
{
    return uint32_t(getpid());
}

std::string PlatUserName()
{
    char buffer[1024];
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result for a user id that has no entry, so found is tested
    // as well.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    char login[256] = {};
    if (getlogin_r(login, sizeof login) == 0)
        return std::string(login, strnlen(login, sizeof login));
    return std::string();
}

std::string PlatExecutablePath()
{
    char path[2048];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminating zero, so the length comes from n.
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void PlatSetTerminateHandler(void (*handler)())
{
    // Stored before the signals are hooked, so the first one already finds its handler.
    sTerminateHandler.store(handler);
    std::signal(SIGINT, &OnTerminateSignal);
    std::signal(SIGTERM, &OnTerminateSignal);
}

void PlatExitNow(int exitCode)
{
    _exit(exitCode);
}

bool PlatFindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || path == nullptr)
        return false;
    std::string folders = path;
    size_t from = 0;
    // With PATH "/usr/local/bin:/usr/bin" the parts are 0 to 14 and 15 to 23; from then becomes
    // 24, past the size of 23, where substr would throw. Empty parts are skipped.
    while (from <= folders.size()) {
        size_t end = folders.find(':', from);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(from, end - from) + "/" + name;
        struct stat info
        {
        };
        if (end > from && stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        from = end + 1;
    }
    return false;
}

bool PlatRunFilter(const char* const* argv, const std::string& input, std::string* output, int timeoutMs,
                   size_t maxOutput)
{
    if (argv == nullptr || argv[0] == nullptr || output == nullptr)
        return false;
    output->clear();
    int toChild[2], fromChild[2];
    // Close-on-exec drops the child's spare pipe ends at execvp, while the dup2 copies stay open.
    // A child still holding the write end of its own input would never see that input end.
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    // The parent must drop its copy of the output's write end, or read would never report the end
    // of the output.
    close(toChild[0]);
    close(fromChild[1]);
    if (child < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    // A blocking write of a large input could stall both sides, with the child waiting for its
    // output to be read.
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    bool inputOpen = true;
    if (input.empty()) {
        close(toChild[1]);
        inputOpen = false;
    }
    bool tooMuch = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        // poll ignores a descriptor of -1, which leaves out the input pipe once it is closed.
        pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {inputOpen ? toChild[1] : -1, POLLOUT, 0}};
        if (poll(fds, 2, int(left)) < 0 && errno != EINTR)
            break;
        if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(toChild[1], input.data() + sent, input.size() - sent);
            if (n > 0)
                sent += size_t(n);
            // Any other write error gives up the rest of the input, but output is still collected.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                sent = input.size();
            if (sent >= input.size()) {
                close(toChild[1]);
                inputOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n > 0) {
                if (output->size() + size_t(n) > maxOutput) {
                    tooMuch = true;
                    break;
                }
                output->append(buffer, size_t(n));
            }
        }
    }
    if (inputOpen)
        close(toChild[1]);
    close(fromChild[0]);
    int status = 0;
    // A program still running after the time-out (or after too much output) is ended.
    if (waitpid(child, &status, WNOHANG) == 0) {
        // The child gets 200 ms to exit by itself once its pipes are closed, then is killed and
        // reaped so that no zombie stays.
        const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > grace) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return false;
            }
            usleep(1000);
        }
    }
    return !tooMuch && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
