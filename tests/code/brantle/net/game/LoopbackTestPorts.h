// Ports for the network game tests: ones the system hands out now on the loop-back, so tests
// running side by side do not meet.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port of the given socket type (SOCK_STREAM or SOCK_DGRAM) free a moment ago; 0 when none.
inline uint16_t LoopbackFreePort(int type)
{
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// A server port for the game browser tests whose lobby port (32 above it) was free a moment ago;
// 0 when none was found.
inline uint16_t BrowserFreeServerPort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const uint16_t port = LoopbackFreePort(SOCK_DGRAM);
        if (port > 32)
            return uint16_t(port - 32);
    }
    return 0;
}
