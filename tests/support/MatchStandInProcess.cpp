/*
 * Runs a Python script as a child process and reads its standard output through a pipe. Start
 * forks, then takes the three ports from the first line; later NextLine calls read on from the
 * same stream. Stop is the first step of every start and also cleans up after a bad first line, so
 * one object can be started again.
 */
#include "tests/support/MatchStandInProcess.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

bool MatchStandInProcess::Start(const std::vector<std::string>& arguments, std::string* error)
{
    Stop();
    int out[2];
    if (pipe(out) != 0) {
        *error = "no pipe";
        return false;
    }
    // Anything still buffered here would be copied into the child by fork.
    std::fflush(nullptr);
    m_Pid = fork();
    if (m_Pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> all = {"python3", ZEF_SOURCE_DIR "/tools/matchstandin/matchstandin.py"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("python3", argv.data());
        // Reached only when execvp fails; the parent then reads an empty first line.
        _exit(127);
    }
    // While the parent held this end open, a read would never see the end of the pipe.
    close(out[1]);
    if (m_Pid < 0) {
        close(out[0]);
        *error = "fork failed";
        return false;
    }
    m_Out = fdopen(out[0], "r");
    // The child answers at once or ends (a read then sees the end); it never hangs at start.
    const std::string line = NextLine();
    unsigned ports[3] = {};
    if (std::sscanf(line.c_str(), "ready %u %u %u", &ports[0], &ports[1], &ports[2]) != 3) {
        *error = "the stand-in did not start: " + line;
        Stop();
        return false;
    }
    for (int k = 0; k < 3; ++k)
        m_Ports[k] = uint16_t(ports[k]);
    return true;
}

void MatchStandInProcess::Stop()
{
    if (m_Pid > 0) {
        kill(m_Pid, SIGTERM);
        int status = 0;
        waitpid(m_Pid, &status, 0);
    }
    // Forgetting the process makes a second Stop harmless.
    m_Pid = -1;
    if (m_Out != nullptr)
        std::fclose(m_Out);
    m_Out = nullptr;
}

std::string MatchStandInProcess::NextLine()
{
    char line[512] = {};
    if (m_Out == nullptr || std::fgets(line, sizeof(line), m_Out) == nullptr)
        return "";
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
