/*
 * Wraps the system's IPv4 sockets, name lookup, interface listing and a local stream listener in
 * plain functions on integer handles. Addresses travel as 32-bit values whose bytes lie in network
 * order in memory, ports as ordinary host numbers. Many failing calls store a translated code
 * through NoteError, which PlatSocketLastError gives back to the same thread. A non-blocking
 * connection is begun with PlatSocketConnect, waited for with PlatSocketPoll and settled with
 * PlatSocketPendingError; a datagram can be looked at with PlatSocketPeekFrom before it is
 * received or discarded.
 */
#include "engine/platform/net/PlatSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// One per thread, so a failure elsewhere cannot replace the code before its caller reads it.
// Successful calls leave the old value in place, apart from a connect that completes at once, so
// it is meaningful only right after a failure.
thread_local int tLastError = 0;

// Several system codes share one result: EPIPE, from sending on a closed connection, reads as a
// reset just like ECONNRESET. Zero stays zero, which PlatSocketPendingError needs to report no
// error, and a code not listed becomes kPlatSockInvalid.
int MapErrno(int e)
{
    switch (e) {
    case EINTR:
        return kPlatSockInterrupted;
    case EBADF:
        return kPlatSockBadHandle;
    case EACCES:
    case EPERM:
        return kPlatSockAccess;
    case EFAULT:
        return kPlatSockFault;
    case EINVAL:
        return kPlatSockInvalid;
    case EMFILE:
    case ENFILE:
        return kPlatSockTooManyOpen;
    // On Linux EWOULDBLOCK has the same value, so a second case label for it would not compile.
    case EAGAIN:
        return kPlatSockWouldBlock;
    case EINPROGRESS:
    case EALREADY:
        return kPlatSockInProgress;
    case EMSGSIZE:
        return kPlatSockMessageSize;
    case EADDRINUSE:
        return kPlatSockAddressInUse;
    case EADDRNOTAVAIL:
        return kPlatSockAddressNotAvailable;
    case ENETDOWN:
        return kPlatSockNetworkDown;
    case ENETUNREACH:
        return kPlatSockNetworkUnreachable;
    case ECONNABORTED:
        return kPlatSockConnectionAborted;
    case ECONNRESET:
    case EPIPE:
        return kPlatSockConnectionReset;
    case ENOBUFS:
    case ENOMEM:
        return kPlatSockNoBuffers;
    case ENOTCONN:
        return kPlatSockNotConnected;
    case ESHUTDOWN:
        return kPlatSockShutDown;
    case ETIMEDOUT:
        return kPlatSockTimedOut;
    case ECONNREFUSED:
        return kPlatSockConnectionRefused;
    case EHOSTUNREACH:
        return kPlatSockHostUnreachable;
    default:
        return e == 0 ? 0 : kPlatSockInvalid;
    }
}

// Must run before another system call, such as close, can change errno.
void NoteError()
{
    tLastError = MapErrno(errno);
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // The packed bytes are in memory order a, b, c, d: exactly the network order of s_addr.
    std::memcpy(&a.sin_addr.s_addr, &address, sizeof(address));
    return a;
}

void ReadAddress(const sockaddr_in& a, uint32_t* address, uint16_t* port)
{
    if (address)
        std::memcpy(address, &a.sin_addr.s_addr, sizeof(*address));
    if (port)
        *port = ntohs(a.sin_port);
}
} // namespace

int PlatSocketLastError()
{
    return tLastError;
}

PlatSocketHandle PlatSocketCreateUdp(bool broadcast)
{
    // The flags are set by the creating call itself, so no program started by another thread in
    // between can inherit the handle.
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        NoteError();
        return kPlatNoSocket;
    }
    if (broadcast) {
        int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    }
    return s;
}

PlatSocketHandle PlatSocketCreateTcp()
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        NoteError();
    return s < 0 ? kPlatNoSocket : s;
}

void PlatSocketClose(PlatSocketHandle s)
{
    if (s >= 0)
        ::close(s);
}

bool PlatSocketSetNonBlocking(PlatSocketHandle s)
{
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        NoteError();
        return false;
    }
    return true;
}

bool PlatSocketSetNoDelay(PlatSocketHandle s)
{
    int on = 1;
    return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
}

bool PlatSocketBind(PlatSocketHandle s, uint32_t address, uint16_t port)
{
    // Lets a server take its port again while connections of an earlier run linger in TIME_WAIT;
    // it has to be set before bind to count.
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a = MakeAddress(address, port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        NoteError();
        return false;
    }
    return true;
}

bool PlatSocketListen(PlatSocketHandle s, int backlog)
{
    if (::listen(s, backlog) != 0) {
        NoteError();
        return false;
    }
    return true;
}

// Tells which port the system picked after a bind to port 0. An answer of 0 means a failure, a
// socket not yet bound, or one that is not IPv4.
uint16_t PlatSocketLocalPort(PlatSocketHandle s)
{
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET)
        return 0;
    return ntohs(a.sin_port);
}

bool PlatSocketLocalAddress(PlatSocketHandle s, uint32_t* address)
{
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    if (address == nullptr || ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
        a.sin_family != AF_INET)
        return false;
    std::memcpy(address, &a.sin_addr.s_addr, 4); // the bytes' memory order, as every address here
    return true;
}

PlatSocketHandle PlatSocketAccept(PlatSocketHandle s, uint32_t* address, uint16_t* port)
{
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    int c = ::accept4(s, reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC);
    if (c < 0) {
        NoteError();
        return kPlatNoSocket;
    }
    ReadAddress(a, address, port);
    return c;
}

// True means connected or still under way, and PlatSocketLastError tells the two apart: 0 for a
// connection made at once, kPlatSockInProgress for a non-blocking one that goes on. For the
// latter, polling for writing shows when the attempt is over and PlatSocketPendingError how it
// ended.
bool PlatSocketConnect(PlatSocketHandle s, uint32_t address, uint16_t port)
{
    sockaddr_in a = MakeAddress(address, port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
        tLastError = 0;
        return true;
    }
    NoteError();
    return tLastError == kPlatSockWouldBlock || tLastError == kPlatSockInProgress;
}

void PlatSocketShutdownSend(PlatSocketHandle s)
{
    if (s >= 0)
        ::shutdown(s, SHUT_WR);
}

void PlatSocketShutdownBoth(PlatSocketHandle s)
{
    if (s >= 0)
        ::shutdown(s, SHUT_RDWR);
}

unsigned PlatSocketPoll(PlatSocketHandle s, unsigned flags, int timeoutMs)
{
    if (s < 0)
        return kPlatPollError;
    pollfd p{};
    p.fd = s;
    if (flags & kPlatPollRead)
        p.events |= POLLIN;
    if (flags & kPlatPollWrite)
        p.events |= POLLOUT;
    int n;
    // An interrupted check with timeout 0 is simply repeated. A timed wait is not, because it
    // would start over with its full timeout: 1000 ms interrupted after 900 could last 1900. It
    // returns kPlatPollError instead, with kPlatSockInterrupted as the last error.
    do
        n = ::poll(&p, 1, timeoutMs);
    while (n < 0 && errno == EINTR && timeoutMs == 0);
    if (n < 0) {
        NoteError();
        return kPlatPollError;
    }
    if (n == 0)
        return 0;
    unsigned out = 0;
    if ((p.revents & POLLIN) && (flags & kPlatPollRead))
        out |= kPlatPollRead;
    if ((p.revents & POLLOUT) && (flags & kPlatPollWrite))
        out |= kPlatPollWrite;
    if (p.revents & (POLLERR | POLLNVAL))
        out |= kPlatPollError;
    // A peer that hung up may have left data behind, so the hang-up is held back while POLLIN is
    // set and the caller can read the rest first. poll reports POLLIN only when asked for it, so a
    // write-only poll sees the hang-up at once.
    if ((p.revents & POLLHUP) && !(p.revents & POLLIN))
        out |= kPlatPollError;
    return out;
}

// Reading SO_ERROR also clears it, so a second call gives 0 unless something new has failed. The
// code is returned directly and the thread's last error stays as it was.
int PlatSocketPendingError(PlatSocketHandle s)
{
    int e = 0;
    socklen_t length = sizeof(e);
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &e, &length) != 0)
        return MapErrno(errno);
    return MapErrno(e);
}

long PlatSocketSend(PlatSocketHandle s, const void* bytes, size_t length)
{
    // MSG_NOSIGNAL gives an EPIPE error when the peer is gone, in place of SIGPIPE, which by
    // default ends the process. With MSG_DONTWAIT a full send buffer returns -1 and
    // kPlatSockWouldBlock, even on a blocking socket. A stream may take fewer bytes than length;
    // sending the rest is up to the caller.
    ssize_t n = ::send(s, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0)
        NoteError();
    return long(n);
}

long PlatSocketReceive(PlatSocketHandle s, void* buffer, size_t length)
{
    // On a stream, 0 for a non-empty buffer means the peer has finished sending; -1 with
    // kPlatSockWouldBlock means nothing has arrived yet.
    ssize_t n = ::recv(s, buffer, length, MSG_DONTWAIT);
    if (n < 0)
        NoteError();
    return long(n);
}

long PlatSocketSendTo(PlatSocketHandle s, const void* bytes, size_t length, uint32_t address, uint16_t port)
{
    sockaddr_in a = MakeAddress(address, port);
    ssize_t n = ::sendto(s, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    if (n < 0)
        NoteError();
    return long(n);
}

// The datagram stays queued, so the next call sees the same one until it is received or discarded.
// For a 700-byte datagram and a 512-byte buffer the result is 700, with only 512 bytes filled in.
long PlatSocketPeekFrom(PlatSocketHandle s, void* buffer, size_t length, uint32_t* address, uint16_t* port)
{
    sockaddr_in a{};
    socklen_t alength = sizeof(a);
    // MSG_TRUNC: the answer is the datagram's whole length, so an oversize one is recognised.
    ssize_t n =
        ::recvfrom(s, buffer, length, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &alength);
    if (n < 0) {
        NoteError();
        return -1;
    }
    ReadAddress(a, address, port);
    return long(n);
}

void PlatSocketDiscardDatagram(PlatSocketHandle s)
{
    // One byte is enough: receiving a datagram removes all of it and drops what does not fit.
    char byte;
    (void)::recv(s, &byte, 1, MSG_DONTWAIT | MSG_TRUNC);
}

bool PlatResolveHost(const char* name, uint32_t* address)
{
    if (!name || !*name)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) {
        tLastError = kPlatSockHostNotFound;
        return false;
    }
    bool found = false;
    for (addrinfo* i = list; i && !found; i = i->ai_next) {
        if (i->ai_family == AF_INET && i->ai_addr) {
            ReadAddress(*reinterpret_cast<sockaddr_in*>(i->ai_addr), address, nullptr);
            found = true;
        }
    }
    ::freeaddrinfo(list);
    return found;
}

bool PlatParseIpv4(const char* text, uint32_t* address)
{
    if (!text)
        return false;
    in_addr a{};
    if (::inet_pton(AF_INET, text, &a) != 1)
        return false;
    std::memcpy(address, &a.s_addr, sizeof(*address));
    return true;
}

bool PlatGetHostName(char* buffer, size_t size)
{
    if (!buffer || size == 0 || ::gethostname(buffer, size) != 0)
        return false;
    // gethostname need not write a terminator when it cuts a name short.
    buffer[size - 1] = '\0';
    return true;
}

namespace {
// fn(address, isLoopback) for every interface that is up with an IPv4 address.
template <class Fn> bool ForEachIpv4(Fn fn)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        uint32_t address = 0;
        ReadAddress(*reinterpret_cast<sockaddr_in*>(i->ifa_addr), &address, nullptr);
        fn(address, (i->ifa_flags & IFF_LOOPBACK) != 0);
    }
    ::freeifaddrs(list);
    return true;
}
} // namespace

bool PlatGetIpv4Addresses(std::vector<uint32_t>* addresses)
{
    if (addresses == nullptr)
        return false;
    addresses->clear();
    return ForEachIpv4([&](uint32_t address, bool) { addresses->push_back(address); });
}

bool PlatIsNetworkAlive()
{
    bool alive = false;
    // Loopback is normally up even without a network, so it does not count; a failed listing also
    // leaves the answer false.
    ForEachIpv4([&](uint32_t, bool loopback) { alive = alive || !loopback; });
    return alive;
}

// Prefers the first non-loopback address and falls back to the first of any kind: with loopback
// listed before a network card, the card's address wins. The output is untouched when there is
// none.
bool PlatGetFirstIpv4(uint32_t* address)
{
    bool haveOuter = false, haveAny = false;
    uint32_t outer = 0, any = 0;
    ForEachIpv4([&](uint32_t a, bool loopback) {
        if (!loopback && !haveOuter) {
            outer = a;
            haveOuter = true;
        }
        if (!haveAny) {
            any = a;
            haveAny = true;
        }
    });
    if (haveOuter || haveAny)
        *address = haveOuter ? outer : any;
    return haveOuter || haveAny;
}

bool PlatIsOwnIpv4(uint32_t address)
{
    uint8_t first = 0; // the address is in network order: its first byte comes first
    std::memcpy(&first, &address, 1);
    // The whole 127 block is loopback, though the interface usually lists just one address from
    // it.
    if (first == 127)
        return true;
    bool own = false;
    ForEachIpv4([&](uint32_t a, bool) { own = own || a == address; });
    return own;
}

uint16_t PlatGetServicePort(const char* name)
{
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (::getservbyname_r(name, "tcp", &entry, buffer, sizeof(buffer), &found) != 0 || !found)
        return 0;
    return ntohs(uint16_t(found->s_port));
}

PlatSocketHandle PlatUnixSocketListen(const std::string& path)
{
    sockaddr_un a{};
    // The terminating zero must fit as well: sun_path has 108 bytes on Linux, so the longest path
    // is 107. A refusal here leaves the last error unchanged.
    if (path.empty() || path.size() >= sizeof(a.sun_path))
        return kPlatNoSocket;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        NoteError();
        return kPlatNoSocket;
    }
    // An old socket of the name goes; anything else at the name is never removed.
    struct stat st = {};
    // bind refuses a name that already exists, so a leftover socket file has to go first. lstat
    // does not follow links: a symbolic link to a socket stays, and bind then fails.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(s, 1) != 0) {
        NoteError();
        ::close(s);
        return kPlatNoSocket;
    }
    return s;
}
