#pragma once
// A real chat server for the tests: Debian's ngircd, started on a free loopback port with a
// configuration file of its own in a fresh temporary folder (nothing of the system's is read),
// and stopped (and its folder removed) by Stop or the destructor. Start waits until the server
// accepts connections, never a fixed time.
#include <cstdint>
#include <string>
#include <sys/types.h>

class LocalChatServer
{
public:
    struct Options
    {
        // Seconds of silence before the server sends PING, and then before it gives up; ngircd
        // refuses less than 5 for the first.
        int PingTimeout = 120;
        int PongTimeout = 20;
    };

    LocalChatServer() = default;
    ~LocalChatServer();
    LocalChatServer(const LocalChatServer&) = delete;
    LocalChatServer& operator=(const LocalChatServer&) = delete;

    // The server program, or null when it is not installed.
    static const char* ProgramPath();
    // False with a reason when the server could not be started within timeoutMs.
    bool Start(const Options& options, std::string* error, int timeoutMs = 20000);
    void Stop();
    bool Running() const { return m_Pid > 0; }
    uint16_t Port() const { return m_Port; }
    // The server's log (its standard output and error).
    std::string Log() const;

private:
    pid_t m_Pid = -1;
    uint16_t m_Port = 0;
    std::string m_Folder;
};

// A TCP port on 127.0.0.1 that was free a moment ago (0 when none could be had).
uint16_t LocalFreeTcpPort();
