/*
 * Keeps a list of game servers, filled over one TCP connection to a master server. Request
 * connects and sends; the owner then calls Think, which writes what is queued, reads and deciphers
 * what has arrived and has Parse take it apart. m_State and m_Step tell which part of the reply
 * comes next, and after the list the same connection carries pushed changes. Events go to the
 * owner's handler, which may call Disconnect, so m_State must be checked before the buffer is used
 * again after a report. Dropped records live until the next Think or the destructor.
 */
#include "code/brantle/net/matchmaking/ServerList.h"
#include "code/brantle/net/matchmaking/MatchServiceSettings.h"

#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/ChatChannelTable.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// A zero-terminated text inside [at, end); kNeedMore-style false when it has no terminator there.
bool ServerListText(const std::vector<uint8_t>& buffer, size_t* at, size_t end, std::string* text)
{
    if (*at >= end)
        return false;
    const void* zero = std::memchr(buffer.data() + *at, 0, end - *at);
    if (zero == nullptr)
        return false;
    // Counted from the start of the buffer; *at then moves behind the zero, to the next field.
    const size_t stop = size_t(static_cast<const uint8_t*>(zero) - buffer.data());
    text->assign(reinterpret_cast<const char*>(buffer.data() + *at), stop - *at);
    *at = stop + 1;
    return true;
}

// Keeps the bytes in the order of the wire, so such values may be compared with each other but not
// read as numbers. The copy works at any alignment, which the packed reply needs.
uint32_t ServerListRaw32(const uint8_t* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

uint16_t ServerListRaw16(const uint8_t* bytes)
{
    uint16_t value = 0;
    std::memcpy(&value, bytes, 2);
    return value;
}

// Overwrites two bytes that must already exist, highest byte first.
void ServerListPut16(std::vector<uint8_t>* out, size_t at, uint32_t value)
{
    (*out)[at] = uint8_t(value >> 8);
    (*out)[at + 1] = uint8_t(value);
}

void ServerListAppend32BigEndian(std::vector<uint8_t>* out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(uint8_t(value >> shift));
}

void ServerListAppendText(std::vector<uint8_t>* out, const std::string& text)
{
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

// The key and direction of the one sort that may run at a time.
struct ServerListSortState
{
    std::string Key;
    int Compare = 0;
    bool Ascending = true;
};
ServerListSortState gServerListSort;
} // namespace

void ServerListDefaultSettings(ServerListSettings* settings)
{
    *settings = ServerListSettings{};
    settings->ConnectionClass = XTcpConnection::kClassGuid;
    MatchServiceHost("MasterDomain", &settings->MasterDomain);
    MatchServiceHost("MasterHost", &settings->MasterHostOverride);
    MatchServicePort("MasterPort", &settings->MasterPort);
}

ServerListSettings& ServerListSharedSettings()
{
    // Init copies this object, so a change reaches a list only at its next Init.
    static ServerListSettings settings = [] {
        ServerListSettings defaults;
        ServerListDefaultSettings(&defaults);
        return defaults;
    }();
    return settings;
}

// Spreads the games over numbers 0 to 19. Capitals are lowered first, so "A" and "a" both give 97,
// and 97 % 20 = 17. The arithmetic must stay unsigned, since it relies on wrapping at 32 bits. A
// null name counts as empty and gives 0.
int ServerListMasterNumber(const char* gameName)
{
    uint32_t h = 0;
    for (const char* c = gameName != nullptr ? gameName : ""; *c != '\0'; ++c) {
        const char lower = *c >= 'A' && *c <= 'Z' ? char(*c - 'A' + 'a') : *c;
        h = uint32_t(uint8_t(lower)) - h * 1664117991u;
    }
    return int(h % 20u);
}

// Clear only moves the records to m_Recycled, so that list has to be destroyed after it.
ServerList::~ServerList()
{
    Disconnect();
    Clear();
    for (ServerRecord* record : m_Recycled)
        ServerRecord::Destroy(record);
    m_Recycled.clear();
}

bool ServerList::Init(const char* queryForGame, const char* queryFromGame, const char* secretKey, int32_t gameVersion,
                      ServerListHandler handler, void* context)
{
    // A refused Init leaves the connection, the records and the settings as they were.
    if (AvailabilityProbe::Status() != kAvailabilityAvailable)
        return false;
    Disconnect();
    Clear();
    m_Settings = ServerListSharedSettings();
    // Names and key are cut to 31 characters; null counts as empty.
    m_QueryFor = std::string(queryForGame != nullptr ? queryForGame : "").substr(0, 31);
    m_QueryFrom = std::string(queryFromGame != nullptr ? queryFromGame : "").substr(0, 31);
    m_SecretKey = std::string(secretKey != nullptr ? secretKey : "").substr(0, 31);
    m_GameVersion = gameVersion;
    m_Handler = handler;
    m_Context = context;
    m_ErrorText.clear();
    m_OwnAddress = 0;
    m_DefaultPortRaw = 0;
    m_State = kIdle;
    m_Random = uint32_t(ZefGetTimeMs());
    return true;
}

void ServerList::Report(int kind, ServerRecord* server)
{
    if (m_Handler != nullptr)
        m_Handler(this, kind, server, m_Context);
}

// Fills m_Challenge with printable characters; ParseHeader needs the same bytes later to make the
// cipher key. Each is drawn from 33 to 125 and raised by one when the parity is odd, so 126 is the
// highest and a zero cannot occur. With first 33, previous 70, position 3 and a drawn 109, the
// exclusive-or is 9, which is odd, so 110 is stored.
void ServerList::MakeChallenge()
{
    for (size_t k = 0; k < kListChallengeLength; ++k) {
        m_Random = m_Random * 1103515245u + 12345u;
        uint8_t c = uint8_t(33 + ((m_Random >> 16) & 0x7FFF) % 93);
        // The service's parity relation between a character, the one before, the first and the position.
        if (k > 0 && ((c ^ m_Challenge[k - 1] ^ m_Challenge[0] ^ k) & 1) != 0 && c < 126)
            ++c;
        m_Challenge[k] = c;
    }
}

int ServerList::Connect()
{
    // Ends an earlier connection first, so its queued bytes and half-read reply cannot mix with
    // the new one.
    Disconnect();
    std::string host = m_Settings.MasterHostOverride;
    if (host.empty()) {
        char name[256];
        std::snprintf(name, sizeof(name), "master%d.%s", ServerListMasterNumber(m_QueryFor.c_str()),
                      m_Settings.MasterDomain.c_str());
        host = name;
    }
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    if (address == nullptr)
        return kServerListOutOfMemory;
    if (address->SetString(host.c_str()) != S_OK)
        return kServerListHostNotFound;
    address->SetPort(m_Settings.MasterPort);
    ZefObjectBase* object = ZefCreateInstance(m_Settings.ConnectionClass);
    auto* socket = dynamic_cast<XTcpConnection*>(object);
    if (socket == nullptr) {
        // An object of another class is of no use here; taking and giving back one reference lets
        // its own count free it.
        if (object != nullptr) {
            object->AddRef();
            object->Release();
        }
        return kServerListNoSocket;
    }
    m_Socket = socket;
    if (m_Socket->Connect(address.Get()) != S_OK) {
        m_Socket = nullptr;
        return kServerListConnectFailed;
    }
    // The connection may still be under way when this returns; SendBytes sets the flag once it is
    // up.
    m_LinkUp = false;
    m_Buffer.clear();
    m_Buffer.reserve(kBufferSize);
    return kServerListSent;
}

// Queues the bytes and writes as much as the socket takes. While the connection is being made it
// returns true and keeps them in m_Out, so true means accepted and not yet sent. After false the
// connection is of no more use and the callers disconnect.
bool ServerList::SendBytes(const std::vector<uint8_t>& bytes)
{
    if (m_Socket == nullptr)
        return false;
    m_Out.insert(m_Out.end(), bytes.begin(), bytes.end());
    if (!m_LinkUp) {
        const int state = m_Socket->GetState();
        if (state == XTcpConnection::kConnecting)
            return true;
        if (state != XTcpConnection::kConnected)
            return false;
        m_LinkUp = true;
    }
    while (!m_Out.empty()) {
        uint32_t written = 0;
        if (m_Socket->Write(m_Out.data(), uint32_t(m_Out.size()), &written) != S_OK)
            return false;
        // The socket takes no more now; the rest stays in m_Out for the next Think.
        if (written == 0)
            break;
        m_Out.erase(m_Out.begin(), m_Out.begin() + std::min<size_t>(written, m_Out.size()));
    }
    return true;
}

// The game version goes out lowest byte first, so 258 gives 2, 1, 0, 0, while options and maximum
// go out highest byte first. The maximum is there only when option 0x80 is set. The first two
// bytes are a placeholder until the size is known; the length written there counts the whole
// message, itself included.
int ServerList::SendRequest(const std::string& fieldList, const std::string& filter, int32_t options, int32_t maximum)
{
    MakeChallenge();
    std::vector<uint8_t> message = {0, 0, 0, 1, 3};
    for (int shift = 0; shift < 32; shift += 8)
        message.push_back(uint8_t(uint32_t(m_GameVersion) >> shift));
    ServerListAppendText(&message, m_QueryFor);
    ServerListAppendText(&message, m_QueryFrom);
    message.insert(message.end(), m_Challenge, m_Challenge + kListChallengeLength);
    ServerListAppendText(&message, filter);
    ServerListAppendText(&message, fieldList);
    ServerListAppend32BigEndian(&message, uint32_t(options));
    if ((options & 0x80) != 0)
        ServerListAppend32BigEndian(&message, uint32_t(maximum));
    ServerListPut16(&message, 0, uint32_t(message.size()));
    if (!SendBytes(message))
        return kServerListConnectFailed;
    m_Options = options;
    m_State = kWaitingForList;
    // Step 0 makes Parse expect the plain header of a new reply.
    m_Step = 0;
    return kServerListSent;
}

// The lengths are checked before Connect, so a request that is too long leaves a running
// connection alone. A failure after that leaves the list disconnected.
int ServerList::Request(const char* fieldList, const char* filter, int32_t options, int32_t maximum)
{
    const std::string fields = fieldList != nullptr ? fieldList : "";
    const std::string filterText = filter != nullptr ? filter : "";
    if (fields.size() > kMaxRequestText || filterText.size() > kMaxRequestText)
        return kServerListTooLong;
    const int connected = Connect();
    if (connected != kServerListSent)
        return connected;
    const int sent = SendRequest(fields, filterText, options, maximum);
    if (sent != kServerListSent)
        Disconnect();
    return sent;
}

// Asks for one server, with address and port in wire order, as the records hold them. An open
// connection is used as it is; if sending on it fails, the second turn makes a new one. When idle
// it first opens with kOptionNoServers, which needs no list in reply. Failure to connect on the
// first turn returns at once, while failure on the second also reports an error. The answer comes
// later as a pushed message through Think.
int ServerList::RequestServerInfo(uint32_t address, uint16_t portRaw)
{
    std::vector<uint8_t> message(9);
    ServerListPut16(&message, 0, 9);
    message[2] = 1;
    std::memcpy(message.data() + 3, &address, 4);
    std::memcpy(message.data() + 7, &portRaw, 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_State == kIdle || attempt == 1) {
            if (Connect() != kServerListSent || SendRequest("", "", kOptionNoServers, 0) != kServerListSent) {
                Disconnect();
                if (attempt == 1)
                    break;
                return kServerListConnectFailed;
            }
        }
        if (SendBytes(message))
            return kServerListSent;
        Disconnect();
    }
    m_ErrorText = "Could not reach the master server";
    Report(kServerListError, nullptr);
    return kServerListConnectFailed;
}

// Reports nothing and keeps the listed servers. It empties the buffer and gives the key names
// back, so a parser that called a handler must look for kIdle before it goes on.
void ServerList::Disconnect()
{
    if (m_Socket != nullptr)
        (void)m_Socket->Disconnect();
    m_Socket = nullptr;
    m_LinkUp = false;
    m_Out.clear();
    m_Buffer.clear();
    m_Buffer.shrink_to_fit();
    m_State = kIdle;
    ReleaseKeys();
}

// Each entry holds the reference MatchStringAdd gave it, so every one is given back before the
// vectors are cleared.
void ServerList::ReleaseKeys()
{
    for (const KeyEntry& key : m_Keys)
        MatchStringRelease(key.Name);
    m_Keys.clear();
    for (const MatchSharedString* value : m_Popular)
        MatchStringRelease(value);
    m_Popular.clear();
}

void ServerList::FailAndDisconnect()
{
    Report(kServerListDisconnected, nullptr);
    Disconnect();
}

void ServerList::Think()
{
    // Records dropped since the last call are destroyed only now, so a pointer the handler was
    // given stays good until the next Think begins.
    for (ServerRecord* record : m_Recycled)
        ServerRecord::Destroy(record);
    m_Recycled.clear();
    if ((m_State != kListReceived && m_State != kWaitingForList) || m_Socket == nullptr)
        return;
    // Adds nothing, but notices when the connection has come up and writes what was queued before.
    if (!SendBytes({})) {
        FailAndDisconnect();
        return;
    }
    if (!m_LinkUp)
        return;
    bool closed = false;
    bool received = false;
    while (m_Buffer.size() < kBufferSize) {
        const uint8_t* first = nullptr;
        const uint8_t* second = nullptr;
        uint32_t firstLength = 0;
        uint32_t secondLength = 0;
        if (m_Socket->GetReadView(&first, &firstLength, &second, &secondLength) != S_OK) {
            closed = true;
            break;
        }
        if (firstLength == 0) {
            closed = m_Socket->GetState() != XTcpConnection::kConnected;
            break;
        }
        // Takes only what still fits below kBufferSize. The second span is left alone; after
        // Consume, the loop asks for a new view until nothing is left.
        const size_t take = std::min<size_t>(firstLength, kBufferSize - m_Buffer.size());
        const size_t from = m_Buffer.size();
        m_Buffer.insert(m_Buffer.end(), first, first + take);
        (void)m_Socket->Consume(uint32_t(take));
        // The cipher must pass over each byte once and in order. Until the header is parsed the
        // bytes are kept as they came, and ParseHeader deciphers those behind the header itself;
        // from step 1 on, new bytes are deciphered here.
        if (m_Step > 0 || m_State == kListReceived)
            m_Cipher.Decipher(m_Buffer.data() + from, take);
        received = true;
    }
    if (received)
        Parse();
    // Parse may have failed, or a handler may have disconnected, and then there is no connection
    // left to look after.
    if (m_State == kIdle)
        return;
    if (m_Buffer.size() >= kBufferSize) {
        // Nothing could be taken from a full buffer: the reply cannot be read.
        FailAndDisconnect();
        return;
    }
    // What arrived before the close has been parsed by now. If the rest begins with the plain text
    // "Query Error: ", the words behind it, up to a zero, become m_ErrorText and are reported
    // before the disconnection.
    if (closed) {
        static const char kQueryError[] = "Query Error: ";
        if (m_Buffer.size() >= sizeof(kQueryError) - 1 &&
            std::memcmp(m_Buffer.data(), kQueryError, sizeof(kQueryError) - 1) == 0) {
            m_ErrorText.assign(reinterpret_cast<const char*>(m_Buffer.data()) + sizeof(kQueryError) - 1,
                               m_Buffer.size() - (sizeof(kQueryError) - 1));
            m_ErrorText = m_ErrorText.substr(0, m_ErrorText.find('\0'));
            Report(kServerListError, nullptr);
        }
        FailAndDisconnect();
    }
}

// Byte 0 gives the number of bytes to skip, the byte behind those gives the salt length, and then
// comes the salt. With 4 to skip and a salt of 6, the salt length is at 5, the salt at 6 to 11 and
// the ciphered part begins at 12. Nothing is changed before the whole header is in, so the cipher
// is keyed only once. It reads from the buffer's start and must therefore be the first step.
ServerList::ParseResult ServerList::ParseHeader(size_t* at)
{
    const size_t size = m_Buffer.size();
    if (size < 1)
        return kNeedMore;
    const size_t skip = uint8_t(m_Buffer[0] ^ m_Settings.HeaderLengthMask);
    if (size < skip + 2)
        return kNeedMore;
    const size_t saltLength = uint8_t(m_Buffer[skip + 1] ^ m_Settings.SaltLengthMask);
    if (size < skip + 2 + saltLength)
        return kNeedMore;
    uint8_t key[kListChallengeLength];
    // MixListChallenge works on a copy, which leaves m_Challenge as it was sent.
    std::memcpy(key, m_Challenge, sizeof(key));
    MixListChallenge(key, m_SecretKey.c_str(), m_Buffer.data() + skip + 2, saltLength);
    m_Cipher.Key(key, sizeof(key));
    *at = skip + 2 + saltLength;
    m_Cipher.Decipher(m_Buffer.data() + *at, size - *at);
    return kParsed;
}

// Six bytes: the caller's own address as the master sees it, and the port for servers that name
// none. Port 0xFFFF means that an error text follows instead. State and step are set before each
// report, because the handler may disconnect and a later change would undo its kIdle.
ServerList::ParseResult ServerList::ParseAddressBlock(size_t* at)
{
    if (m_Buffer.size() < *at + 6)
        return kNeedMore;
    const uint32_t address = ServerListRaw32(m_Buffer.data() + *at);
    const uint16_t port = ServerListRaw16(m_Buffer.data() + *at + 4);
    if (port == 0xFFFF) {
        size_t text = *at + 6;
        std::string error;
        if (!ServerListText(m_Buffer, &text, m_Buffer.size(), &error))
            return kNeedMore;
        *at = text;
        m_OwnAddress = address;
        m_ErrorText = error;
        m_State = kListReceived;
        m_Step = 5;
        Report(kServerListError, nullptr);
        return kParsed;
    }
    *at += 6;
    m_OwnAddress = address;
    m_DefaultPortRaw = port;
    m_Step = 2;
    // Without servers there are no keys, values or entries to wait for, so pushed messages may
    // follow directly.
    if ((m_Options & kOptionNoServers) != 0) {
        m_State = kListReceived;
        m_Step = 5;
    }
    Report(kServerListOwnAddress, nullptr);
    return kParsed;
}

// Reads a count, then a type byte and a name for each key. Type 0 is a text, 1 a one-byte number
// and 2 a two-byte number. The names are gathered in a local list first, so an unfinished key list
// leaves *keys and *at unchanged and can be read again from its start.
ServerList::ParseResult ServerList::ParseKeyList(size_t* at, size_t end, std::vector<KeyEntry>* keys)
{
    size_t cursor = *at;
    if (cursor >= end)
        return kNeedMore;
    const unsigned count = m_Buffer[cursor++];
    std::vector<std::pair<uint8_t, std::string>> read;
    for (unsigned k = 0; k < count; ++k) {
        if (cursor >= end)
            return kNeedMore;
        const uint8_t type = m_Buffer[cursor++];
        std::string name;
        if (!ServerListText(m_Buffer, &cursor, end, &name))
            return kNeedMore;
        if (type > 2)
            return kMalformed;
        read.emplace_back(type, std::move(name));
    }
    for (const KeyEntry& key : *keys)
        MatchStringRelease(key.Name);
    keys->clear();
    for (const auto& entry : read)
        keys->push_back(KeyEntry{MatchStringAdd(entry.second), entry.first});
    *at = cursor;
    return kParsed;
}

ServerList::ParseResult ServerList::ParsePopularValues(size_t* at)
{
    size_t cursor = *at;
    if (cursor >= m_Buffer.size())
        return kNeedMore;
    const unsigned count = m_Buffer[cursor++];
    // Gathered apart for the same reason as the key names. The count is one byte, so indices end
    // at 254 and 0xFF stays free to mark an inline text in ParseServer.
    std::vector<std::string> read;
    for (unsigned k = 0; k < count; ++k) {
        std::string value;
        if (!ServerListText(m_Buffer, &cursor, m_Buffer.size(), &value))
            return kNeedMore;
        read.push_back(std::move(value));
    }
    for (const MatchSharedString* value : m_Popular)
        MatchStringRelease(value);
    m_Popular.clear();
    for (const std::string& value : read)
        m_Popular.push_back(MatchStringAdd(value));
    *at = cursor;
    return kParsed;
}

ServerRecord* ServerList::NewRecord(uint32_t address, uint16_t portRaw)
{
    return ServerRecord::Create(address, portRaw);
}

// The flag byte tells which fields follow the address, in a fixed order: port 0x10, private
// address 0x02 with its port 0x20, ICMP address 0x08, listed keys 0x40, named pairs 0x80. Flags
// 0x12 make an entry of 1 + 4 + 2 + 4 = 11 bytes. No record is made or changed until the whole
// entry is read, because kNeedMore makes Parse read it again from the start.
ServerList::ParseResult ServerList::ParseServer(size_t* at, size_t end, bool inlineTexts, ServerRecord** record,
                                                bool* endOfList)
{
    *record = nullptr;
    *endOfList = false;
    size_t cursor = *at;
    auto need = [&](size_t bytes) { return cursor + bytes <= end; };
    if (!need(5))
        return kNeedMore;
    const uint8_t flags = m_Buffer[cursor];
    const uint32_t address = ServerListRaw32(m_Buffer.data() + cursor + 1);
    cursor += 5;
    // This address ends the list; no further field belongs to it.
    if (address == 0xFFFFFFFFu) {
        *endOfList = true;
        *at = cursor;
        return kParsed;
    }
    uint16_t port = m_DefaultPortRaw;
    if ((flags & 0x10) != 0) {
        if (!need(2))
            return kNeedMore;
        port = ServerListRaw16(m_Buffer.data() + cursor);
        cursor += 2;
    }
    uint32_t privateAddress = 0;
    uint16_t privatePort = m_DefaultPortRaw;
    if ((flags & 0x02) != 0) {
        if (!need(4))
            return kNeedMore;
        privateAddress = ServerListRaw32(m_Buffer.data() + cursor);
        cursor += 4;
        if ((flags & 0x20) != 0) {
            if (!need(2))
                return kNeedMore;
            privatePort = ServerListRaw16(m_Buffer.data() + cursor);
            cursor += 2;
        }
    }
    uint32_t icmpAddress = 0;
    if ((flags & 0x08) != 0) {
        if (!need(4))
            return kNeedMore;
        icmpAddress = ServerListRaw32(m_Buffer.data() + cursor);
        cursor += 4;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    uint8_t state = 0;
    if ((flags & 0x40) != 0) {
        // The values come without names, in the order of the key list, so m_Keys must be the list
        // sent for these entries.
        for (const KeyEntry& key : m_Keys) {
            std::string value;
            if (key.Type == 0) {
                if (inlineTexts) {
                    if (!ServerListText(m_Buffer, &cursor, end, &value))
                        return kNeedMore;
                } else {
                    if (!need(1))
                        return kNeedMore;
                    const uint8_t index = m_Buffer[cursor++];
                    if (index == 0xFF) {
                        if (!ServerListText(m_Buffer, &cursor, end, &value))
                            return kNeedMore;
                    } else if (index < m_Popular.size()) {
                        value = m_Popular[index]->Text;
                    } else {
                        return kMalformed;
                    }
                }
            } else if (key.Type == 1) {
                if (!need(1))
                    return kNeedMore;
                value = std::to_string(m_Buffer[cursor++]);
            } else {
                if (!need(2))
                    return kNeedMore;
                // Highest byte first: 1, 44 gives 300.
                value = std::to_string(m_Buffer[cursor] << 8 | m_Buffer[cursor + 1]);
                cursor += 2;
            }
            pairs.emplace_back(key.Name->Text, std::move(value));
        }
        state |= ServerRecord::kBasicKeys;
    }
    if ((flags & 0x80) != 0) {
        for (;;) {
            std::string key;
            if (!ServerListText(m_Buffer, &cursor, end, &key))
                return kNeedMore;
            // An empty name closes the pairs.
            if (key.empty())
                break;
            std::string value;
            if (!ServerListText(m_Buffer, &cursor, end, &value))
                return kNeedMore;
            pairs.emplace_back(std::move(key), std::move(value));
        }
        state |= ServerRecord::kFullKeys;
    }
    const int found = Find(address, port);
    // A full list still takes updates of servers it knows. A new one is passed over, yet *at moves
    // on so the next entry is read from the right place; the caller sees this as kParsed with a
    // null record.
    if (found < 0 && m_Servers.size() >= kMaxServers) {
        *at = cursor;
        return kParsed;
    }
    ServerRecord* target = found >= 0 ? m_Servers[size_t(found)] : NewRecord(address, port);
    if (target == nullptr)
        return kMalformed;
    target->SetConnectionFlags(flags);
    if ((flags & 0x02) != 0)
        target->SetPrivateAddress(privateAddress, privatePort);
    if ((flags & 0x08) != 0)
        target->SetIcmpAddress(icmpAddress);
    // Added to the earlier flags, so a basic update does not undo that the full keys were once
    // received.
    target->SetStateFlags(uint8_t(target->GetStateFlags() | state));
    for (const auto& pair : pairs)
        target->AddKeyValue(pair.first.c_str(), pair.second.c_str());
    *record = target;
    *at = cursor;
    return kParsed;
}

// The two-byte length counts itself and the type, so 3 is the least. Nothing is read before the
// whole message is in; after that a field reaching past its end is malformed and not a reason to
// wait.
ServerList::ParseResult ServerList::ParsePushed(size_t* at)
{
    const size_t size = m_Buffer.size();
    if (size < *at + 3)
        return kNeedMore;
    const size_t length = size_t(m_Buffer[*at] << 8 | m_Buffer[*at + 1]);
    if (length < 3 || length > kBufferSize)
        return kMalformed;
    if (size < *at + length)
        return kNeedMore;
    const uint8_t type = m_Buffer[*at + 2];
    size_t body = *at + 3;
    const size_t end = *at + length;
    switch (type) {
    case 1: {
        std::vector<KeyEntry> keys;
        if (ParseKeyList(&body, end, &keys) != kParsed) {
            for (const KeyEntry& key : keys)
                MatchStringRelease(key.Name);
            return kMalformed;
        }
        // This drops the popular values too; pushed servers do not need them, as their texts are
        // read inline.
        ReleaseKeys();
        m_Keys = std::move(keys);
        break;
    }
    case 2: {
        ServerRecord* record = nullptr;
        bool endOfList = false;
        // The end marker has no place in a single pushed server.
        if (ParseServer(&body, end, true, &record, &endOfList) != kParsed || endOfList)
            return kMalformed;
        *at = end;
        if (record == nullptr)
            return kParsed; // the list is full
        if (std::find(m_Servers.begin(), m_Servers.end(), record) == m_Servers.end()) {
            m_Servers.push_back(record);
            Report(kServerAdded, record);
            // The handler just called may have disconnected or removed the record, and then the
            // update must not be reported.
            if (m_State == kIdle || std::find(m_Servers.begin(), m_Servers.end(), record) == m_Servers.end())
                return kParsed;
        }
        Report(kServerUpdated, record);
        return kParsed;
    }
    case 3: {
        // The whole message goes back as it came, length and type included.
        const std::vector<uint8_t> echo(m_Buffer.begin() + ptrdiff_t(*at), m_Buffer.begin() + ptrdiff_t(end));
        *at = end;
        if (!SendBytes(echo))
            return kMalformed;
        return kParsed;
    }
    case 4: {
        // Four bytes of address and two of port name the server to remove; an unknown one is
        // ignored.
        if (end - body < 6)
            return kMalformed;
        const int index = Find(ServerListRaw32(m_Buffer.data() + body), ServerListRaw16(m_Buffer.data() + body + 4));
        *at = end;
        if (index >= 0)
            Remove(size_t(index));
        return kParsed;
    }
    // Other types are passed over by their length.
    default:
        break;
    }
    *at = end;
    return kParsed;
}

// Takes items off the buffer until one is unfinished: header, address, key list, popular values,
// then servers up to the end marker, and pushed messages after that. An unfinished item leaves at
// on its first byte, so the next Think tries it again with more data. The state is tested before
// each item because a handler may have disconnected during the last one.
void ServerList::Parse()
{
    size_t at = 0;
    ParseResult result = kParsed;
    while (result == kParsed && m_State != kIdle) {
        if (m_State == kWaitingForList) {
            switch (m_Step) {
            case 0:
                result = ParseHeader(&at);
                if (result == kParsed)
                    m_Step = 1;
                break;
            case 1:
                result = ParseAddressBlock(&at);
                break;
            case 2: {
                std::vector<KeyEntry> keys;
                result = ParseKeyList(&at, m_Buffer.size(), &keys);
                if (result == kParsed) {
                    // Only once the new list is complete are the old names given back; the moved
                    // entries bring their references along.
                    ReleaseKeys();
                    m_Keys = std::move(keys);
                    m_Step = 3;
                }
                break;
            }
            case 3:
                result = ParsePopularValues(&at);
                if (result == kParsed)
                    m_Step = 4;
                break;
            default: {
                ServerRecord* record = nullptr;
                bool endOfList = false;
                result = ParseServer(&at, m_Buffer.size(), false, &record, &endOfList);
                if (result != kParsed)
                    break;
                if (endOfList) {
                    m_State = kListReceived;
                    m_Step = 5;
                    Report(kServerListComplete, nullptr);
                } else if (record == nullptr) {
                    break; // a new server while the list is full
                } else if (std::find(m_Servers.begin(), m_Servers.end(), record) == m_Servers.end()) {
                    m_Servers.push_back(record);
                    Report(kServerAdded, record);
                } else {
                    Report(kServerUpdated, record);
                }
                break;
            }
            }
        } else {
            if (at >= m_Buffer.size())
                break;
            result = ParsePushed(&at);
        }
    }
    if (m_State == kIdle)
        return; // a handler disconnected; the buffer is gone
    if (result == kMalformed) {
        FailAndDisconnect();
        return;
    }
    // A handler may have disconnected and made a new request at once, which leaves an empty buffer
    // while at still counts in the old one; the smaller value keeps the erase inside.
    m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + ptrdiff_t(std::min(at, m_Buffer.size())));
}

// Address and port must both match, in wire order, so two servers behind one address stay apart.
int ServerList::Find(uint32_t address, uint16_t portRaw) const
{
    for (size_t k = 0; k < m_Servers.size(); ++k)
        if (m_Servers[k]->GetPublicAddress() == address && m_Servers[k]->GetPublicPortRaw() == portRaw)
            return int(k);
    return -1;
}

// Takes over a record that is no longer listed; destroying it here would pull it from under a
// handler still using it.
void ServerList::Recycle(ServerRecord* record)
{
    m_Recycled.push_back(record);
}

void ServerList::Remove(size_t index)
{
    if (index >= m_Servers.size())
        return;
    ServerRecord* record = m_Servers[index];
    // Reported while the record is still listed and whole, so the handler can read its values.
    Report(kServerRemoved, record);
    // The handler may have changed the list; remove the record wherever it now is.
    auto it = std::find(m_Servers.begin(), m_Servers.end(), record);
    if (it != m_Servers.end()) {
        m_Servers.erase(it);
        Recycle(record);
    }
}

void ServerList::Clear()
{
    for (ServerRecord* record : m_Servers)
        Recycle(record);
    m_Servers.clear();
}

// Compare 0 sorts by whole numbers, 1 by fractions, 2 by text with case and any other value by
// text without case. A missing key counts as 0 or as empty text. Equal servers keep their order,
// so sorting by ping and then by map leaves the servers of each map in ping order.
void ServerList::Sort(bool ascending, const char* key, int compare)
{
    if (key == nullptr)
        return;
    gServerListSort.Key = key;
    gServerListSort.Compare = compare;
    gServerListSort.Ascending = ascending;
    std::stable_sort(m_Servers.begin(), m_Servers.end(), [](const ServerRecord* a, const ServerRecord* b) {
        const ServerListSortState& s = gServerListSort;
        int order = 0;
        switch (s.Compare) {
        case 0: {
            const int x = a->GetIntValue(s.Key.c_str(), 0);
            const int y = b->GetIntValue(s.Key.c_str(), 0);
            order = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case 1: {
            const double x = a->GetFloatValue(s.Key.c_str(), 0.0);
            const double y = b->GetFloatValue(s.Key.c_str(), 0.0);
            order = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case 2:
            order = std::strcmp(a->GetStringValue(s.Key.c_str(), ""), b->GetStringValue(s.Key.c_str(), ""));
            break;
        default:
            order = strcasecmp(a->GetStringValue(s.Key.c_str(), ""), b->GetStringValue(s.Key.c_str(), ""));
            break;
        }
        // Both directions give false for equal servers, as the sort requires; merely negating the
        // ascending answer would give true.
        return s.Ascending ? order < 0 : order > 0;
    });
}
