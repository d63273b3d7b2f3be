#pragma once
// Sockets over POSIX: IPv4 only, every call non-blocking or bounded by a time-out given in
// milliseconds (0 = just look). Addresses are the four bytes in dotted order packed as
// a | b << 8 | c << 16 | d << 24 (the bytes' memory order); ports are host numbers.
// Errors are reported in the engine's socket error numbering (the WSA... codes that
// ZefGetSocketErrorName names), so logs read the same on every system.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using PlatSocketHandle = int;
constexpr PlatSocketHandle kPlatNoSocket = -1;

// The error numbers the platform maps to.
constexpr int kPlatSockInterrupted = 10004;
constexpr int kPlatSockBadHandle = 10009;
constexpr int kPlatSockAccess = 10013;
constexpr int kPlatSockFault = 10014;
constexpr int kPlatSockInvalid = 10022;
constexpr int kPlatSockTooManyOpen = 10024;
constexpr int kPlatSockWouldBlock = 10035;
constexpr int kPlatSockInProgress = 10036;
constexpr int kPlatSockMessageSize = 10040;
constexpr int kPlatSockAddressInUse = 10048;
constexpr int kPlatSockAddressNotAvailable = 10049;
constexpr int kPlatSockNetworkDown = 10050;
constexpr int kPlatSockNetworkUnreachable = 10051;
constexpr int kPlatSockConnectionAborted = 10053;
constexpr int kPlatSockConnectionReset = 10054;
constexpr int kPlatSockNoBuffers = 10055;
constexpr int kPlatSockNotConnected = 10057;
constexpr int kPlatSockShutDown = 10058;
constexpr int kPlatSockTimedOut = 10060;
constexpr int kPlatSockConnectionRefused = 10061;
constexpr int kPlatSockHostUnreachable = 10065;
constexpr int kPlatSockHostNotFound = 11001;

// The error of the last failed socket call of this thread, in the numbering above.
int PlatSocketLastError();

// Readiness flags of PlatSocketPoll.
constexpr unsigned kPlatPollRead = 1;
constexpr unsigned kPlatPollWrite = 2;
constexpr unsigned kPlatPollError = 4;

PlatSocketHandle PlatSocketCreateUdp(bool broadcast);
PlatSocketHandle PlatSocketCreateTcp();
// Closes at once (never lingers). Safe on kPlatNoSocket.
void PlatSocketClose(PlatSocketHandle s);
bool PlatSocketSetNonBlocking(PlatSocketHandle s);
bool PlatSocketSetNoDelay(PlatSocketHandle s);
// Binds with the address reusable (a restarted server can take its port again at once).
bool PlatSocketBind(PlatSocketHandle s, uint32_t address, uint16_t port);
bool PlatSocketListen(PlatSocketHandle s, int backlog);
// The local port a socket is bound to (0 when unknown).
uint16_t PlatSocketLocalPort(PlatSocketHandle s);
// The local address a socket is bound or connected from (false when unknown).
bool PlatSocketLocalAddress(PlatSocketHandle s, uint32_t* address);
// kPlatNoSocket when none is waiting or on failure (see PlatSocketLastError).
PlatSocketHandle PlatSocketAccept(PlatSocketHandle s, uint32_t* address, uint16_t* port);
// True when connected or under way (kPlatSockWouldBlock / kPlatSockInProgress as last error).
bool PlatSocketConnect(PlatSocketHandle s, uint32_t address, uint16_t port);
// Shuts the sending side.
void PlatSocketShutdownSend(PlatSocketHandle s);
void PlatSocketShutdownBoth(PlatSocketHandle s);

// Which of the asked flags hold after waiting at most timeoutMs; kPlatPollError for an error
// condition or a hang-up. 0 on time-out.
unsigned PlatSocketPoll(PlatSocketHandle s, unsigned flags, int timeoutMs);
// The pending error of the socket (SO_ERROR), in the numbering above; 0 when none.
int PlatSocketPendingError(PlatSocketHandle s);

// Bytes sent (never raises SIGPIPE, never blocks), or -1.
long PlatSocketSend(PlatSocketHandle s, const void* bytes, size_t length);
// Bytes received, 0 when the peer closed, -1 on failure or when nothing is waiting.
long PlatSocketReceive(PlatSocketHandle s, void* buffer, size_t length);
long PlatSocketSendTo(PlatSocketHandle s, const void* bytes, size_t length, uint32_t address, uint16_t port);
// Looks at the next datagram without taking it: copies up to length bytes and answers the
// datagram's whole length (which may be larger), or -1.
long PlatSocketPeekFrom(PlatSocketHandle s, void* buffer, size_t length, uint32_t* address, uint16_t* port);
// Takes the next datagram off the socket, whatever its size.
void PlatSocketDiscardDatagram(PlatSocketHandle s);

// The first IPv4 address of a host name through the system resolver.
bool PlatResolveHost(const char* name, uint32_t* address);
// Reads a dotted IPv4 address (a.b.c.d, nothing else).
bool PlatParseIpv4(const char* text, uint32_t* address);
bool PlatGetHostName(char* buffer, size_t size);
// Whether any interface other than the loopback is up with an IPv4 address.
bool PlatIsNetworkAlive();
// The first IPv4 address of an interface that is up, preferring one that is not the loopback.
bool PlatGetFirstIpv4(uint32_t* address);
// Every IPv4 address of the interfaces that are up, the loopback's included (as the socket calls
// report them); false when the system cannot list them.
bool PlatGetIpv4Addresses(std::vector<uint32_t>* addresses);
// Whether the IPv4 address is this machine's: a loopback address or one of an interface that is up.
bool PlatIsOwnIpv4(uint32_t address);
// The port of a named TCP service in the system's service list, 0 when it has none.
uint16_t PlatGetServicePort(const char* name);

// A local stream socket bound to a path, listening, non-blocking. An old socket at the path is
// removed first; any other file there makes it fail. kPlatNoSocket on failure.
PlatSocketHandle PlatUnixSocketListen(const std::string& path);
