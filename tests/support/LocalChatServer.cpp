/*
 * Runs a real ngircd as a child process on a free loopback port, with its configuration and log in
 * a temporary folder of its own. Start writes the configuration, forks, and polls until the port
 * accepts a connection. Stop ends the child and deletes the folder; the destructor calls it, and
 * so does Start, which lets one object be started again. The log goes with the folder, so read it
 * before stopping.
 */
#include "tests/support/LocalChatServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// Tries a full connection and drops it at once, so the server sees a brief client for each
// successful probe.
bool LocalAccepts(uint16_t port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(s);
    return ok;
}
} // namespace

// Binding to port 0 makes the system choose, and getsockname tells which port it was. The socket
// is closed before returning, so the number is a candidate and not a reservation. Returns 0 on
// failure.
uint16_t LocalFreeTcpPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

const char* LocalChatServer::ProgramPath()
{
    for (const char* path : {"/usr/sbin/ngircd", "/usr/bin/ngircd"})
        if (access(path, X_OK) == 0)
            return path;
    return nullptr;
}

LocalChatServer::~LocalChatServer()
{
    Stop();
}

// error must not be null: every failure path writes to it, and success leaves it alone. A failure
// before the fork leaves the folder in place until the next Stop or the destructor.
bool LocalChatServer::Start(const Options& options, std::string* error, int timeoutMs)
{
    Stop();
    const char* program = ProgramPath();
    if (program == nullptr) {
        *error = "ngircd is not installed";
        return false;
    }
    char folder[] = "/tmp/brantle_chat_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        *error = "no temporary folder";
        return false;
    }
    m_Folder = folder;
    std::filesystem::create_directory(m_Folder + "/include");
    m_Port = LocalFreeTcpPort();
    if (m_Port == 0) {
        *error = "no free port";
        return false;
    }
    const std::string config = m_Folder + "/ngircd.conf";
    {
        std::ofstream out(config);
        out << "[Global]\nName = chat.test\nInfo = Brantle test chat server\nAdminInfo1 = tests\nAdminInfo2 = tests\n"
            << "AdminEMail = tests@chat.test\nListen = 127.0.0.1\nPorts = " << m_Port << "\nMotdPhrase = test server\n"
            << "PidFile = " << m_Folder << "/ngircd.pid\n"
            << "[Limits]\nPingTimeout = " << options.PingTimeout << "\nPongTimeout = " << options.PongTimeout
            << "\nMaxNickLength = 30\nMaxConnectionsIP = 0\n"
            << "[Options]\nPAM = no\nIdent = no\nDNS = no\nIncludeDir = " << m_Folder << "/include\n";
        if (!out) {
            *error = "cannot write " + config;
            return false;
        }
    }
    const std::string log = m_Folder + "/ngircd.log";
    const pid_t pid = fork();
    if (pid < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        FILE* out = std::freopen(log.c_str(), "w", stdout);
        // Standard error joins standard output in the log file, so Log returns both.
        if (out != nullptr)
            dup2(fileno(out), 2);
        execl(program, program, "--nodaemon", "--config", config.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and buffers copied from the
        // test program; the parent notices the ended child in its wait loop.
        _exit(127);
    }
    m_Pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!LocalAccepts(m_Port)) {
        int status = 0;
        // Checking for an ended child in each round reports a failed start at once instead of
        // after the whole timeout.
        if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
            // waitpid has reaped the child, so its id may be reused; clearing it keeps Stop from
            // signalling a stranger.
            m_Pid = -1;
            *error = "ngircd ended at start: " + Log();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "ngircd did not accept connections in time: " + Log();
            // Comes after the error text is built, because Stop deletes the log that text quotes.
            Stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void LocalChatServer::Stop()
{
    if (m_Pid > 0) {
        kill(m_Pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Zero means the child is still running. It gets ten seconds to end by itself, then is
        // killed and waited for, so no zombie remains.
        while (waitpid(m_Pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_Pid = -1;
    }
    if (!m_Folder.empty()) {
        std::error_code ignored;
        // Done once the child is gone, so it cannot write into the folder during removal. The
        // error_code form reports failures without throwing, which matters in a destructor.
        std::filesystem::remove_all(m_Folder, ignored);
        m_Folder.clear();
    }
}

// Gives an empty string when there is no log file, as before the first start or after Stop.
std::string LocalChatServer::Log() const
{
    std::ifstream in(m_Folder + "/ngircd.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
