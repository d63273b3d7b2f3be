#pragma once
// Shared helpers of the debug server tests: running an outside tool and reading its output,
// scratch folders, and finding which sockets this process holds.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline bool HaveTool(const char* name)
{
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a shell command and answers what it wrote on standard output.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

struct ScratchDir
{
    std::string Path;
    ScratchDir()
    {
        char pattern[] = "/tmp/zef_debug_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        Path = made ? made : "/tmp";
    }
    ~ScratchDir() { std::system(("rm -rf '" + Path + "'").c_str()); }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path + "/" + name, std::ios::binary) << text;
    }
};

// Socket inodes this process holds open ("socket:[N]" links under /proc/self/fd).
inline std::string OwnSocketInodes()
{
    std::string inodes;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return inodes;
    while (dirent* e = ::readdir(dir)) {
        char target[256];
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        std::string t(target);
        if (t.rfind("socket:[", 0) == 0)
            inodes += " " + t.substr(8, t.size() - 9) + " ";
    }
    ::closedir(dir);
    return inodes;
}

// The local addresses of the TCP sockets this process has listening (state 0A in
// /proc/net/tcp), as "a.b.c.d:port".
inline std::vector<std::string> OwnListeningTcpAddresses()
{
    const std::string inodes = OwnSocketInodes();
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::vector<std::string> addresses;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        char local[64], remote[64], state[8];
        unsigned long inode = 0;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
        if (std::sscanf(line.c_str(), "%*s %63s %63s %7s %*s %*s %*s %*s %*s %lu", local, remote, state, &inode) != 4)
            continue;
        if (std::string(state) != "0A" || inodes.find(" " + std::to_string(inode) + " ") == std::string::npos)
            continue;
        // The address is the 32-bit word in host order (little-endian here), the port in hex.
        unsigned address = 0, port = 0;
        if (std::sscanf(local, "%8X:%4X", &address, &port) != 2)
            continue;
        addresses.push_back(std::to_string(address & 0xFF) + "." + std::to_string((address >> 8) & 0xFF) + "." +
                            std::to_string((address >> 16) & 0xFF) + "." + std::to_string(address >> 24) + ":" +
                            std::to_string(port));
    }
    return addresses;
}

// How many TCP sockets this process has listening.
inline int OwnListeningTcpSockets()
{
    return int(OwnListeningTcpAddresses().size());
}
