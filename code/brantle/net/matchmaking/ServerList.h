#pragma once
// ServerList: the TCP connection to the service's master server that sends the filtered list of a
// title's hosted games (one ServerRecord each) and then pushes additions, changes and removals.
// Polled: Think reads only what is waiting. The reply is the master server's and is read as
// hostile: every count, index, text and message length is checked against the bytes received,
// and a reply that cannot progress in a full buffer drops the connection.
#include "code/brantle/net/matchmaking/ListCipherState.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class ServerList;

enum ServerListEvent : int
{
    kServerAdded = 0,
    kServerUpdated = 1,
    kServerRemoved = 2, // called before the record leaves the list
    kServerListComplete = 3,
    kServerListDisconnected = 4,
    kServerListError = 5,
    kServerListOwnAddress = 6,
};

using ServerListHandler = void (*)(ServerList* list, int kind, ServerRecord* server, void* context);

struct ServerListSettings
{
    ZefGuid ConnectionClass;
    uint16_t MasterPort = 28910;
    // The master hosts are "master<number>.<domain>", number 0 to 19 by the game name.
    std::string MasterDomain = "ms.meetline.net";
    // A host that overrides the numbered ones (tests: a loopback fake).
    std::string MasterHostOverride;
    uint8_t HeaderLengthMask = 0xEC;
    uint8_t SaltLengthMask = 0xEA;
};

// The settings every list takes at Init; the "MasterDomain", "MasterHost" and "MasterPort"
// matchmaking settings replace the defaults (MatchServiceSettings.h).
ServerListSettings& ServerListSharedSettings();
void ServerListDefaultSettings(ServerListSettings* settings);

// The master host number of a game name (case does not matter).
int ServerListMasterNumber(const char* gameName);

enum ServerListRequestResult : int
{
    kServerListSent = 0,
    kServerListNoSocket = 1,
    kServerListHostNotFound = 2,
    kServerListConnectFailed = 3,
    kServerListOutOfMemory = 5,
    kServerListTooLong = 6,
};

class ServerList
{
public:
    static constexpr size_t kBufferSize = 4096;
    static constexpr size_t kMaxRequestText = 256;
    static constexpr int kMaxPopularValues = 255;
    // Games the list holds at most: further new servers from the master server are read past and
    // not kept, so a flood of additions costs neither memory nor time without bound.
    static constexpr size_t kMaxServers = 1024;
    enum State : int
    {
        kIdle = 1,
        kListReceived = 2,
        kWaitingForList = 3,
    };
    enum Options : int32_t
    {
        kOptionNoServers = 2,
        kOptionPushUpdates = 4,
    };

    ServerList() = default;
    ~ServerList();
    ServerList(const ServerList&) = delete;
    ServerList& operator=(const ServerList&) = delete;

    // Refused (false) unless the availability probe's last answer was "available".
    bool Init(const char* queryForGame, const char* queryFromGame, const char* secretKey, int32_t gameVersion,
              ServerListHandler handler, void* context);
    int Request(const char* fieldList, const char* filter, int32_t options, int32_t maximum);
    int RequestServerInfo(uint32_t address, uint16_t portRaw);
    void Think();
    void Disconnect();
    size_t Count() const { return m_Servers.size(); }
    ServerRecord* Get(size_t index) const { return index < m_Servers.size() ? m_Servers[index] : nullptr; }
    int Find(uint32_t address, uint16_t portRaw) const;
    void Remove(size_t index);
    void Clear();
    // compare: 0 integer, 1 float, 2 text byte by byte, 3 text ignoring case.
    void Sort(bool ascending, const char* key, int compare);

    int GetState() const { return m_State; }
    const std::string& GetErrorText() const { return m_ErrorText; }
    uint32_t GetOwnAddress() const { return m_OwnAddress; }
    // The request's client challenge (8 printable characters); tests set their own.
    const uint8_t* GetChallenge() const { return m_Challenge; }
    void SetChallengeSeed(uint32_t seed) { m_Random = seed; }

private:
    enum ParseResult
    {
        kParsed,
        kNeedMore,
        kMalformed,
    };
    struct KeyEntry
    {
        const MatchSharedString* Name = nullptr;
        uint8_t Type = 0;
    };
    int Connect();
    int SendRequest(const std::string& fieldList, const std::string& filter, int32_t options, int32_t maximum);
    bool SendBytes(const std::vector<uint8_t>& bytes);
    void MakeChallenge();
    void Report(int kind, ServerRecord* server);
    void Parse();
    ParseResult ParseHeader(size_t* at);
    ParseResult ParseAddressBlock(size_t* at);
    ParseResult ParseKeyList(size_t* at, size_t end, std::vector<KeyEntry>* keys);
    ParseResult ParsePopularValues(size_t* at);
    // One server entry; a null record at the list's end marker, or for a new server when the list
    // is full (the entry is read past).
    ParseResult ParseServer(size_t* at, size_t end, bool inlineTexts, ServerRecord** record, bool* endOfList);
    ParseResult ParsePushed(size_t* at);
    void ReleaseKeys();
    void Recycle(ServerRecord* record);
    ServerRecord* NewRecord(uint32_t address, uint16_t portRaw);
    void FailAndDisconnect();

    int32_t m_State = kIdle;
    std::vector<ServerRecord*> m_Servers;
    std::vector<KeyEntry> m_Keys;
    std::string m_QueryFor;
    std::string m_QueryFrom;
    std::string m_SecretKey;
    uint8_t m_Challenge[kListChallengeLength] = {};
    ZefPtr<XTcpConnection> m_Socket;
    bool m_LinkUp = false;
    std::vector<uint8_t> m_Out; // waits until the connect completes
    std::vector<uint8_t> m_Buffer;
    std::vector<const MatchSharedString*> m_Popular;
    ServerListHandler m_Handler = nullptr;
    void* m_Context = nullptr;
    uint32_t m_OwnAddress = 0;
    uint16_t m_DefaultPortRaw = 0;
    std::string m_ErrorText;
    int32_t m_GameVersion = 0;
    ListCipherState m_Cipher{};
    int32_t m_Options = 0;
    int m_Step = 0;
    std::vector<ServerRecord*> m_Recycled;
    ServerListSettings m_Settings;
    uint32_t m_Random = 0;
};
