/*
 * Opens and closes loop-back TCP connections for a fuzz target. Each attempt uses a fresh socket,
 * and the descriptor handed back belongs to the caller, who must close it.
 */
#include "tests/fuzz/FuzzLoopbackClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

int FuzzConnectLoopback(uint16_t port, bool blocking)
{
    int error = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) {
            error = errno;
        } else {
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                // Set only once connected: a non-blocking connect would return at once with
                // EINPROGRESS and count as a failure here.
                if (!blocking)
                    (void)fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
                return s;
            }
            // Saved before close, which may overwrite errno.
            error = errno;
            close(s);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "fuzz: no loop-back connection to port %u: %s\n", unsigned(port), std::strerror(error));
    std::abort();
}

void FuzzCloseWithReset(int client)
{
    // Lingering on with a zero timeout makes close drop unsent data and send a reset.
    const linger reset = {1, 0};
    (void)setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(client);
}
