#pragma once
// QueryReporter: makes a hosted game known to the master server (heartbeats on UDP, the challenge
// answered with the secret key) and answers the queries players send it directly, with the values
// its owner gives through callbacks. No thread: the owner calls Think, which reads every waiting
// datagram without blocking. Every datagram is checked (header, instance key, counts against its
// length) before it does anything; replies are cut at 2048 bytes.
#include "code/brantle/net/matchmaking/QRBuffer.h"
#include "code/brantle/net/matchmaking/QRKeyBuffer.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

struct QueryReporterCallbacks
{
    void (*ServerKey)(int key, QRBuffer* out, void* context) = nullptr;
    void (*PlayerKey)(int key, int index, QRBuffer* out, void* context) = nullptr;
    void (*TeamKey)(int key, int index, QRBuffer* out, void* context) = nullptr;
    // Kind 0 server, 1 player, 2 team.
    void (*KeyList)(int kind, QRKeyBuffer* keys, void* context) = nullptr;
    // Kind 1 players, 2 teams.
    int (*Count)(int kind, void* context) = nullptr;
    void (*AddError)(int code, const char16_t* message, void* context) = nullptr;
};

struct QueryReporterSettings
{
    uint16_t MasterPort = 27900;
    // The master host is "<game name>.<domain>"; an override host takes its place (tests: loopback).
    std::string MasterDomain = "master.meetline.net";
    std::string MasterHostOverride;
    // The local addresses reported; empty: the host's own address.
    std::string LocalAddressOverride;
    int64_t (*Clock)() = nullptr;
    // The most datagrams one think reads, so a flooding peer cannot hold the caller.
    uint32_t MaxDatagramsPerThink = 256;
};

// The "ReportDomain", "ReportHost" and "ReportPort" matchmaking settings replace the defaults
// (MatchServiceSettings.h).
QueryReporterSettings& QueryReporterSharedSettings();
void QueryReporterDefaultSettings(QueryReporterSettings* settings);

enum QueryReporterInitResult : int
{
    kQueryReporterOk = 0,
    kQueryReporterNoSocket = 1,
    kQueryReporterNoPort = 2,
    kQueryReporterMasterNotFound = 3,
};

class QueryReporter
{
public:
    static constexpr int64_t kChallengeRetryMs = 10000;
    static constexpr int64_t kHeartbeatMs = 60000;
    static constexpr int64_t kKeepAliveMs = 20000;
    static constexpr uint32_t kMaxDatagram = 255;
    static constexpr uint32_t kMaxChallenge = 65;
    static constexpr int kClientMessageRing = 10;

    enum HeartbeatKind : int
    {
        kRegular = 0,
        kStateChanged = 1,
        kExiting = 2,
        kChallengeRetry = 3,
    };

    // Binds the first free port of basePort to basePort + 99 (0: the system's choice).
    static int Init(QueryReporter** out, const char* ip, uint16_t basePort, const char* gameName, const char* secretKey,
                    bool isPublic, bool natNegotiation, const QueryReporterCallbacks& callbacks, void* context);
    // As Init on a socket already listening; the reporter owns it only when told so.
    static int InitWithSocket(QueryReporter** out, ZefPtr<XUdpPacketPort> socket, uint16_t queryPort,
                              const char* gameName, const char* secretKey, bool isPublic, bool natNegotiation,
                              const QueryReporterCallbacks& callbacks, void* context, bool ownsSocket = false);
    // Sends the exiting heartbeat when public, closes an owned socket, frees the reporter and the
    // registered key names.
    static void Shutdown(QueryReporter* reporter);

    void Think();
    void StateChanged();
    void SetNatNegCallback(void (*callback)(uint32_t cookie, void* context));
    void SetPublicAddressCallback(void (*callback)(uint32_t address, uint16_t port, void* context));
    void SetClientMessageCallback(void (*callback)(const char16_t* text, int length, void* context));

    // One received datagram from the address (network order) and port.
    void HandleDatagram(const uint8_t* bytes, uint32_t length, uint32_t address, uint16_t port);

    uint32_t InstanceKey() const { return m_InstanceKey; }
    int ChallengeCounter() const { return m_Challenge; }
    uint16_t QueryPort() const { return m_QueryPort; }
    uint32_t PublicAddress() const { return m_PublicIp; }
    uint16_t PublicPort() const { return m_PublicPort; }
    bool IsStateChangePending() const { return m_StatePending; }
    // The heartbeat's bytes (sent by Think).
    void WriteHeartbeat(int kind, QRBuffer* out);

private:
    QueryReporter() = default;
    int64_t Now() const;
    void SendHeartbeat(int kind);
    void SendToMaster(const QRBuffer& buffer);
    void Reply(const QRBuffer& buffer, uint32_t address, uint16_t port);
    void WriteAllKeys(int kind, QRBuffer* out);
    void WriteAskedKeys(int kind, const uint8_t* ids, uint32_t count, QRBuffer* out);
    void WriteKeyValue(int kind, int key, int index, QRBuffer* out);
    void AnswerTextQuery(uint32_t address, uint16_t port);
    bool AnswerQuery(const uint8_t* payload, uint32_t length, QRBuffer* reply);
    // Only the master server tells the game its public address and its errors; anyone may ask for
    // the challenge's answer.
    bool FromMaster(uint32_t address, uint16_t port) const;
    void AnswerChallenge(const uint8_t* payload, uint32_t length, bool fromMaster, QRBuffer* reply);
    void TakeAddError(const uint8_t* payload, uint32_t length);
    bool TakeClientMessage(const uint8_t* payload, uint32_t length);
    int KeyCount(int kind);

    ZefPtr<XUdpPacketPort> m_Socket;
    std::string m_GameName;
    std::string m_SecretKey;
    uint32_t m_InstanceKey = 0;
    QueryReporterCallbacks m_Callbacks;
    void (*m_NatNeg)(uint32_t, void*) = nullptr;
    void (*m_ClientMessage)(const char16_t*, int, void*) = nullptr;
    void (*m_PublicAddressChanged)(uint32_t, uint16_t, void*) = nullptr;
    int64_t m_LastHeartbeat = 0;
    int64_t m_LastSend = 0;
    bool m_HeartbeatSent = false;
    bool m_StatePending = false;
    int m_Challenge = 1;
    bool m_Public = false;
    uint16_t m_QueryPort = 0;
    bool m_OwnsSocket = false;
    bool m_NatNegotiation = false;
    uint32_t m_MasterAddress = 0;
    uint16_t m_MasterPort = 0;
    uint32_t m_MessageKeys[kClientMessageRing];
    int m_MessageAt = 0;
    uint32_t m_PublicIp = 0;
    uint16_t m_PublicPort = 0;
    int64_t (*m_Clock)() = nullptr;
    uint32_t m_MaxDatagrams = 256;
    void* m_Context = nullptr;
};
