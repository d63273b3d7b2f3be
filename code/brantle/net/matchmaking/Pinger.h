#pragma once
// Pinger: round-trip times between players of a matchmaking room, with 32-byte UDP datagrams on
// one shared port (request, reply, acknowledgement; numbers big-endian). One module-wide instance,
// polled with zero-time-out reads from the peer module's think step. Every datagram is checked
// (marker, version, kind, ids naming a pending exchange) before it does anything.
#include <cstddef>
#include <cstdint>

// Peer address in network order, port in host order; round trip -1 for a time-out.
using PingResultHandler = void (*)(uint32_t address, uint16_t port, int roundTripMs, const uint8_t* userData,
                                   int userDataLength, void* context);
using PingUserDataSupplier = void (*)(uint32_t address, uint16_t port, uint8_t* userData, int length, void* context);

struct PingerSettings
{
    // The system tick count in milliseconds.
    int64_t (*Clock)() = nullptr;
    // The most datagrams one think reads, so a flooding peer cannot hold the caller.
    uint32_t MaxDatagramsPerThink = 256;
    // The most exchanges awaiting an answer; requests beyond it are answered without one.
    uint32_t MaxExchanges = 1024;
};

PingerSettings& PingerSharedSettings();
void PingerDefaultSettings(PingerSettings* settings);

class Pinger
{
public:
    static constexpr size_t kDatagramSize = 32;
    static constexpr size_t kUserDataSize = 24;
    static constexpr uint8_t kMarker = 0x91;
    static constexpr uint8_t kVersion = 1;
    static constexpr uint16_t kRequest = 1;
    static constexpr uint16_t kReply = 2;
    static constexpr uint16_t kAcknowledgement = 3;
    static constexpr int64_t kAcknowledgementWaitMs = 10000;

    // Binds the port on every local address (port 0: no socket; the pinger then neither sends nor
    // receives). False when already initialised or the socket cannot be made.
    static bool Init(const char* bindAddress, uint16_t port, PingResultHandler replyHandler, void* replyContext,
                     PingUserDataSupplier supplier, void* supplierContext);
    // Sends a request; timeoutMs 0 never times out. Blocking: thinks until the exchange is gone.
    static void Ping(uint32_t address, uint16_t port, PingResultHandler handler, void* context, bool blocking,
                     uint32_t timeoutMs);
    static void Think();
    static void Shutdown();
    static bool IsInitialised();
    // The port bound (0 without a socket).
    static uint16_t LocalPort();
    static size_t PendingExchangeCount();
    // For tests: the id the next exchange takes.
    static void SetNextExchangeId(uint16_t id);
};

// The 32-byte datagram (user data null: zeros).
void PingerWriteDatagram(uint8_t out[Pinger::kDatagramSize], uint16_t kind, uint16_t requestId, uint16_t replyId,
                         const uint8_t* userData);
