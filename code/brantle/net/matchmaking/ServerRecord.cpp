/*
 * Keeps one host's addresses, state and key table, and turns the texts and bytes a host sends into
 * keys of that table. Both parsers and the Add methods end in AddShared, the one place that
 * changes the table, and lookups by name go through FindKey. A pair sits in the bucket picked by
 * its key's hash and owns one reference to each of its two shared texts, given back when the value
 * is replaced or the record destroyed.
 */
#include "code/brantle/net/matchmaking/ServerRecord.h"

#include "code/brantle/net/matchmaking/ChatChannelTable.h"
#include "code/brantle/net/matchmaking/ChatText.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {
void ServerRecordDotted(uint32_t networkOrder, char out[16])
{
    std::snprintf(out, 16, "%u.%u.%u.%u", networkOrder & 0xFF, networkOrder >> 8 & 0xFF, networkOrder >> 16 & 0xFF,
                  networkOrder >> 24 & 0xFF);
}

uint16_t ServerRecordHostPort(uint16_t raw)
{
    // Reading the bytes in memory order gives the same port on either endianness: 0x1E then 0x61
    // is 7777.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&raw);
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

// A zero-terminated text within the bytes left; false when it has no terminator there.
bool ServerRecordReadText(const uint8_t* data, size_t length, size_t* at, std::string* text)
{
    // Must come before the search: with *at past the end, length - *at would wrap to a huge size.
    if (*at >= length)
        return false;
    const void* end = std::memchr(data + *at, 0, length - *at);
    if (end == nullptr)
        return false;
    const size_t stop = size_t(static_cast<const uint8_t*>(end) - data);
    // Text and position change only on success; a failed read leaves both as they were.
    text->assign(reinterpret_cast<const char*>(data + *at), stop - *at);
    *at = stop + 1;
    return true;
}
} // namespace

ServerRecord* ServerRecord::Create(uint32_t publicAddress, uint16_t publicPortRaw)
{
    auto* record = new (std::nothrow) ServerRecord();
    if (record == nullptr)
        return nullptr;
    record->m_PublicAddress = publicAddress;
    record->m_PublicPortRaw = publicPortRaw;
    return record;
}

void ServerRecord::Destroy(ServerRecord* record)
{
    delete record;
}

ServerRecord::~ServerRecord()
{
    for (auto& bucket : m_Keys) {
        for (const KeyPair& pair : bucket) {
            MatchStringRelease(pair.Key);
            MatchStringRelease(pair.Value);
        }
    }
}

ServerRecord* ServerRecord::Clone() const
{
    // The copy gets its own key table but not m_Next, so it starts outside the list the original
    // may be linked in.
    ServerRecord* copy = Create(m_PublicAddress, m_PublicPortRaw);
    if (copy == nullptr)
        return nullptr;
    copy->m_PrivateAddress = m_PrivateAddress;
    copy->m_PrivatePortRaw = m_PrivatePortRaw;
    copy->m_IcmpAddress = m_IcmpAddress;
    copy->m_StateFlags = m_StateFlags;
    copy->m_ConnectionFlags = m_ConnectionFlags;
    copy->m_Ping = m_Ping;
    for (const auto& bucket : m_Keys) {
        for (const KeyPair& pair : bucket) {
            // Each text gains the copy's reference.
            copy->AddShared(MatchStringAdd(pair.Key->Text), MatchStringAdd(pair.Value->Text));
        }
    }
    return copy;
}

void ServerRecord::SetPrivateAddress(uint32_t address, uint16_t portRaw)
{
    m_PrivateAddress = address;
    m_PrivatePortRaw = portRaw;
}

const char* ServerRecord::GetPublicAddressText()
{
    ServerRecordDotted(m_PublicAddress, m_PublicText);
    return m_PublicText;
}

const char* ServerRecord::GetPrivateAddressText()
{
    ServerRecordDotted(m_PrivateAddress, m_PrivateText);
    return m_PrivateText;
}

uint16_t ServerRecord::GetPublicPort() const
{
    return ServerRecordHostPort(m_PublicPortRaw);
}

uint16_t ServerRecord::GetPrivatePort() const
{
    return ServerRecordHostPort(m_PrivatePortRaw);
}

// Takes over one reference to each text from the caller. Each path out either stores a reference
// in the table or releases it.
void ServerRecord::AddShared(const MatchSharedString* key, const MatchSharedString* value)
{
    // One of the two may still be a real text whose reference has to be given back.
    if (key == nullptr || value == nullptr) {
        MatchStringRelease(key);
        MatchStringRelease(value);
        return;
    }
    auto& bucket = m_Keys[MatchTextHash(key->Text) % kKeyBuckets];
    for (KeyPair& pair : bucket) {
        // Looked for before the limit is checked, so a full record still takes new values for keys
        // it holds. This relies on names that compare equal also hashing alike.
        if (ChatNameEqual(pair.Key->Text, key->Text)) {
            MatchStringRelease(key);
            // If old and new value are the same shared text, the caller's reference keeps it alive
            // through this release.
            MatchStringRelease(pair.Value);
            pair.Value = value;
            return;
        }
    }
    if (m_KeyCount >= kMaxKeys) {
        MatchStringRelease(key);
        MatchStringRelease(value);
        return;
    }
    bucket.push_back(KeyPair{key, value});
    ++m_KeyCount;
}

void ServerRecord::AddKeyValue(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    // A null value is stored as an empty text, so the key still counts as present.
    AddShared(MatchStringAdd(key), MatchStringAdd(value != nullptr ? value : ""));
}

void ServerRecord::AddKeyInt(const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    AddKeyValue(key, text);
}

const ServerRecord::KeyPair* ServerRecord::FindKey(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    for (const KeyPair& pair : m_Keys[MatchTextHash(key) % kKeyBuckets])
        if (ChatNameEqual(pair.Key->Text, key))
            return &pair;
    return nullptr;
}

const char* ServerRecord::GetStringValue(const char* key, const char* fallback) const
{
    const KeyPair* pair = FindKey(key);
    // The pointer leads into the shared text, so don't keep it past a change of this key's value
    // or the record's end.
    return pair != nullptr ? pair->Value->Text.c_str() : fallback;
}

const char16_t* ServerRecord::GetStringValueW(const char16_t* key, const char16_t* fallback) const
{
    if (key == nullptr)
        return fallback;
    const std::string narrow = ChatTextToUtf8(key);
    const KeyPair* pair = FindKey(narrow.c_str());
    return pair != nullptr ? pair->Value->Wide.c_str() : fallback;
}

int ServerRecord::GetIntValue(const char* key, int fallback) const
{
    // Answered from m_Ping even if the host sent a key named "ping"; GetStringValue would return
    // the host's text instead.
    if (key != nullptr && std::strcmp(key, "ping") == 0)
        return m_Ping;
    const KeyPair* pair = FindKey(key);
    // "12abc" reads as 12, while "-5" and an empty text give the fallback.
    if (pair == nullptr || pair->Value->Text.empty() || pair->Value->Text[0] < '0' || pair->Value->Text[0] > '9')
        return fallback;
    const long long value = std::strtoll(pair->Value->Text.c_str(), nullptr, 10);
    // strtoll stops at the long long maximum, so a longer number also ends here as INT_MAX; a
    // leading digit rules out negatives.
    return value > INT_MAX ? INT_MAX : int(value);
}

int ServerRecord::GetIntValueW(const char16_t* key, int fallback) const
{
    if (key == nullptr)
        return fallback;
    const std::string narrow = ChatTextBounded(ChatTextToUtf8(key).c_str(), 256);
    return GetIntValue(narrow.c_str(), fallback);
}

double ServerRecord::GetFloatValue(const char* key, double fallback) const
{
    const KeyPair* pair = FindKey(key);
    // The fallback covers a missing key only; a value that isn't a number reads as 0.0.
    return pair != nullptr ? std::strtod(pair->Value->Text.c_str(), nullptr) : fallback;
}

size_t ServerRecord::GetKeyCount() const
{
    size_t count = 0;
    for (const auto& bucket : m_Keys)
        count += bucket.size();
    return count;
}

void ServerRecord::ParseKeyValueText(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return;
    // The first character is skipped unread; the check above makes sure there is one. The tokens
    // are views into the caller's text.
    const std::string_view rest(text + 1);
    std::vector<std::string_view> tokens;
    for (size_t at = 0;;) {
        const size_t end = rest.find('\\', at);
        tokens.push_back(rest.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    // Tokens go in pairs: "\a\1\b" gives a=1 and b with an empty value. A trailing backslash
    // leaves an empty last token, which ends the loop when it falls in a key's place.
    for (size_t k = 0; k < tokens.size(); k += 2) {
        if (tokens[k].empty())
            break;
        const std::string key(tokens[k]);
        if (key == "queryid" || key == "final")
            continue;
        const std::string value(k + 1 < tokens.size() ? tokens[k + 1] : std::string_view());
        AddKeyValue(key.c_str(), value.c_str());
    }
}

void ServerRecord::ParseFullKeysReply(const uint8_t* data, size_t length)
{
    if (data == nullptr)
        return;
    size_t at = 0;
    std::string key;
    std::string value;
    // A zero byte where a key would start ends the server keys. Pairs added before a fault stay in
    // the record.
    while (at < length && data[at] != 0) {
        if (!ServerRecordReadText(data, length, &at, &key) || !ServerRecordReadText(data, length, &at, &value))
            return;
        AddKeyValue(key.c_str(), value.c_str());
    }
    ++at; // the end of the server keys
    // Two sections at most, each entered only if both bytes of its count are there.
    for (int section = 0; section < 2 && at + 1 < length; ++section) {
        // High byte first: 0x01 0x02 is 258.
        const unsigned count = unsigned(data[at]) << 8 | data[at + 1];
        at += 2;
        std::vector<std::string> names;
        for (;;) {
            std::string name;
            if (!ServerRecordReadText(data, length, &at, &name) || name.size() > kMaxSectionName)
                return;
            // An empty name closes the list of names.
            if (name.empty())
                break;
            names.push_back(std::move(name));
        }
        // Values come row by row: names "player_" and "score_" with count 2 fill player_0,
        // score_0, player_1, score_1. Each value takes at least its terminator, so a count larger
        // than the data ends at the failed read.
        for (unsigned index = 0; index < count; ++index) {
            for (const std::string& name : names) {
                if (!ServerRecordReadText(data, length, &at, &value))
                    return;
                AddKeyValue((name + std::to_string(index)).c_str(), value.c_str());
            }
        }
    }
}
