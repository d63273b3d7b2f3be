#pragma once
// ServerRecord: one hosted game that server browsing learned of, from the master server's list or
// a direct query: its addresses and ports, what is known of it, its ping and a table of its keys
// ("hostname", "numplayers", the game's own keys, player and team keys by index such as player_0).
// Keys and values are shared texts of the module's string table. The two reply forms a host sends
// to a direct query are parsed here; both come from the network and are read up to the first fault.
#include "code/brantle/net/matchmaking/MatchStringTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ServerRecord
{
public:
    enum StateFlags : uint8_t
    {
        kBasicKeys = 1,
        kFullKeys = 2,
        kAwaitingQuery = 4,
        kInQuery = 8,
    };
    enum ConnectionFlags : uint8_t
    {
        kConnectionFlag1 = 1,
        kPrivateAddress = 2,
    };
    static constexpr size_t kKeyBuckets = 8;
    static constexpr size_t kMaxSectionName = 99;
    // Keys a record holds at most: a host or master server that sends more new names is not
    // followed further (a value of a key already held still changes).
    static constexpr size_t kMaxKeys = 512;

    // Addresses and ports in network byte order.
    static ServerRecord* Create(uint32_t publicAddress, uint16_t publicPortRaw);
    static void Destroy(ServerRecord* record);
    ServerRecord* Clone() const;

    void SetConnectionFlags(uint8_t flags) { m_ConnectionFlags = flags; }
    void SetPrivateAddress(uint32_t address, uint16_t portRaw);
    void SetIcmpAddress(uint32_t address) { m_IcmpAddress = address; }
    void SetStateFlags(uint8_t flags) { m_StateFlags = flags; }
    void SetNext(ServerRecord* next) { m_Next = next; }
    void SetPing(int32_t ping) { m_Ping = ping; }

    uint8_t GetStateFlags() const { return m_StateFlags; }
    uint8_t GetConnectionFlags() const { return m_ConnectionFlags; }
    ServerRecord* GetNext() const { return m_Next; }
    int32_t GetPing() const { return m_Ping; }
    uint32_t GetPublicAddress() const { return m_PublicAddress; }
    uint32_t GetPrivateAddress() const { return m_PrivateAddress; }
    uint32_t GetIcmpAddress() const { return m_IcmpAddress; }
    bool HasBasicKeys() const { return (m_StateFlags & kBasicKeys) != 0; }
    bool HasFullKeys() const { return (m_StateFlags & kFullKeys) != 0; }
    bool HasPrivateAddress() const { return (m_ConnectionFlags & kPrivateAddress) != 0; }
    bool HasConnectionFlag1() const { return (m_ConnectionFlags & kConnectionFlag1) != 0; }

    // Dotted texts (a buffer of the record that the next call of the same kind overwrites).
    const char* GetPublicAddressText();
    const char* GetPrivateAddressText();
    uint16_t GetPublicPort() const;
    uint16_t GetPrivatePort() const;
    uint16_t GetPublicPortRaw() const { return m_PublicPortRaw; }

    void AddKeyValue(const char* key, const char* value);
    void AddKeyInt(const char* key, int value);
    const char* GetStringValue(const char* key, const char* fallback) const;
    const char16_t* GetStringValueW(const char16_t* key, const char16_t* fallback) const;
    // "ping" is the record's ping; otherwise the value's leading decimal digits, or the default
    // when it does not start with a digit.
    int GetIntValue(const char* key, int fallback) const;
    int GetIntValueW(const char16_t* key, int fallback) const;
    double GetFloatValue(const char* key, double fallback) const;
    size_t GetKeyCount() const;

    // "\key\value\key\value..." after its first character; stops at the first empty key and skips
    // "queryid" and "final".
    void ParseKeyValueText(const char* text);
    // The binary all-keys form: server keys, then players and teams by index.
    void ParseFullKeysReply(const uint8_t* data, size_t length);

private:
    ServerRecord() : m_Keys(kKeyBuckets) {}
    ~ServerRecord();
    struct KeyPair
    {
        const MatchSharedString* Key = nullptr;
        const MatchSharedString* Value = nullptr;
    };
    const KeyPair* FindKey(const char* key) const;
    void AddShared(const MatchSharedString* key, const MatchSharedString* value);

    uint32_t m_PublicAddress = 0;
    uint16_t m_PublicPortRaw = 0;
    uint32_t m_PrivateAddress = 0;
    uint16_t m_PrivatePortRaw = 0;
    uint32_t m_IcmpAddress = 0;
    uint8_t m_StateFlags = 0;
    uint8_t m_ConnectionFlags = 0;
    std::vector<std::vector<KeyPair>> m_Keys;
    size_t m_KeyCount = 0;
    int32_t m_Ping = 0;
    ServerRecord* m_Next = nullptr;
    char m_PublicText[16] = {};
    char m_PrivateText[16] = {};
};
