#pragma once
// ServerQueryEngine: asks single hosts over UDP for their keys (a basic query for the listed key
// ids, or a full query for every key) and measures their ping. Polled; a limited number of queries
// is in flight at a time, the rest wait. Answers are matched to a query by their source address
// and port, a binary answer also by the request id the query carried (anyone can send from a
// host's address and port), and parsed only within the datagram received.
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <deque>
#include <vector>

class ServerQueryEngine;

enum ServerQueryEvent : int
{
    kQueryAnswered = 0,
    kQueryTimedOut = 1,
    kQueryNoneInFlight = 2,
};

using ServerQueryHandler = void (*)(ServerQueryEngine* engine, int kind, ServerRecord* server, void* context);

class ServerQueryEngine
{
public:
    static constexpr size_t kMaxKeys = 20;
    static constexpr size_t kMaxDatagram = 2047;
    static constexpr int64_t kTimeOutMs = 2500;
    static constexpr uint8_t kTimedOutFlag = 0x10;
    enum Protocol : int
    {
        kTextQueries = 0,
        kBinaryQueries = 1,
    };
    enum QueryType : int
    {
        kBasic = 0,
        kFull = 1,
    };

    ServerQueryEngine() = default;
    ~ServerQueryEngine() { Close(); }
    ServerQueryEngine(const ServerQueryEngine&) = delete;
    ServerQueryEngine& operator=(const ServerQueryEngine&) = delete;

    // Refused (false) unless the availability probe's last answer was "available".
    bool Init(int maxInFlight, int protocol, ServerQueryHandler handler, void* context);
    void SetOwnAddress(uint32_t address) { m_OwnAddress = address; }
    void AddKey(uint8_t keyId);
    void Query(ServerRecord* server, bool urgent, int type);
    void Remove(ServerRecord* server);
    void Think();
    void Clear();
    void Close();
    size_t InFlightCount() const { return m_InFlight.size(); }
    size_t WaitingCount() const { return m_Waiting.size(); }
    // The clock (system tick count in milliseconds); tests put their own here.
    static int64_t (*sClock)();
    // Reads one datagram as the answer to a query of the record (basic or full as its state flags
    // say) that carried the request id; false, with the record's keys untouched for a binary
    // answer, when it is no such answer or not complete yet.
    static bool ReadAnswer(ServerRecord* server, int protocol, const std::vector<uint8_t>& keys, uint32_t requestId,
                           const uint8_t* data, size_t length);

private:
    struct InFlight
    {
        ServerRecord* Server = nullptr;
        int64_t SentAt = 0;
        uint32_t RequestId = 0;
    };
    bool Send(ServerRecord* server);
    void Destination(const ServerRecord* server, uint32_t* address, uint16_t* port) const;
    void Report(int kind, ServerRecord* server);

    int m_Protocol = kBinaryQueries;
    int m_MaxInFlight = 1;
    std::vector<InFlight> m_InFlight;
    std::deque<ServerRecord*> m_Waiting;
    ZefPtr<XUdpPacketPort> m_Socket;
    uint32_t m_OwnAddress = 0;
    std::vector<uint8_t> m_Keys;
    ServerQueryHandler m_Handler = nullptr;
    void* m_Context = nullptr;
};
