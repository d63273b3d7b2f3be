#pragma once
// The project's stand-in for the matchmaking service (tools/matchstandin) as a child process of a
// test. Start waits for its first line ("ready <report port> <master port> <chat port>"), never a
// fixed time; Stop (or the destructor) ends it with SIGTERM and waits for it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

class MatchStandInProcess
{
public:
    MatchStandInProcess() = default;
    ~MatchStandInProcess() { Stop(); }
    MatchStandInProcess(const MatchStandInProcess&) = delete;
    MatchStandInProcess& operator=(const MatchStandInProcess&) = delete;

    // False with a reason when it did not start.
    bool Start(const std::vector<std::string>& arguments, std::string* error);
    void Stop();
    uint16_t ReportPort() const { return m_Ports[0]; }
    uint16_t MasterPort() const { return m_Ports[1]; }
    uint16_t ChatPort() const { return m_Ports[2]; }
    // The next line it printed (one per thing it does); empty once it has ended.
    std::string NextLine();

private:
    pid_t m_Pid = -1;
    FILE* m_Out = nullptr;
    uint16_t m_Ports[3] = {};
};
