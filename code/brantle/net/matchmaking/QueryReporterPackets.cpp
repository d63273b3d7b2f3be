// The datagrams a reported game receives: text queries, and the binary ones behind 0xFE 0xFD
// (queries, the challenge, echoes, the master server's errors and client messages).
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/QRChallengeResponse.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "code/brantle/net/matchmaking/QueryReporter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The type is the third byte of a received binary datagram and the first byte of a reply. Types 5
// and 7 are only sent; HandleDatagram ignores them when they arrive.
enum QRPacketType : uint8_t
{
    kQRQuery = 0,
    kQRChallenge = 1,
    kQREcho = 2,
    kQREchoReply = 5,
    kQRAddError = 4,
    kQRClientMessage = 6,
    kQRClientMessageAck = 7,
};

constexpr uint8_t kQRAllKeys = 0xFF;
constexpr uint8_t kQRNatNegMagic[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};

// The wire has the highest byte first; building the word by shifts makes it independent of
// alignment and of the machine's byte order.
uint32_t QRPacketWord(const uint8_t* in)
{
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
}

// The digits, all of them hexadecimal, or nothing.
bool QRPacketHex(const uint8_t* text, int digits, uint32_t* value)
{
    // Built up in v, so *value stays untouched when a character is wrong. The digits "1A" give 1,
    // then 1 * 16 + 10 = 26.
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const uint8_t c = text[i];
        uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v << 4 | d;
    }
    *value = v;
    return true;
}
// A text value: the bytes the callback wrote, up to its first zero.
void QRAddTextValue(QRBuffer* out, const QRBuffer& value)
{
    const void* end = std::memchr(value.Bytes, 0, value.Length);
    const uint32_t length = end != nullptr ? uint32_t(static_cast<const uint8_t*>(end) - value.Bytes) : value.Length;
    out->AddBytes(value.Bytes, length);
    out->AddBytes("\\", 1);
}

void QRAddTextName(QRBuffer* out, const char* name)
{
    out->AddBytes(name, uint32_t(std::strlen(name)));
    out->AddBytes("\\", 1);
}
} // namespace

// A binary datagram starts with seven bytes: 0xFE, 0xFD, the type and a four-byte key. The key
// goes back in bytes 1 to 4 of the reply; only types 4 and 6 compare it with the instance key.
void QueryReporter::HandleDatagram(const uint8_t* bytes, uint32_t length, uint32_t address, uint16_t port)
{
    if (length == 0 || bytes == nullptr)
        return;
    if (length > kMaxDatagram)
        length = kMaxDatagram;
    if (bytes[0] == ';')
        return;
    if (bytes[0] == '\\') {
        AnswerTextQuery(address, port);
        return;
    }
    if (length < 7 || bytes[0] != 0xFE || bytes[1] != 0xFD)
        return;
    // A binary header ends Think's challenge retries. Only a positive counter is cleared, because
    // -1 marks a master error already taken and must stay for TakeAddError.
    if (m_Challenge > 0)
        m_Challenge = 0;
    // The payload with a zero behind it, so string reads stop inside.
    uint8_t payload[kMaxDatagram + 1] = {};
    // The length is 7 to 255 here, so this is 0 to 248 and the copy leaves at least one zero at
    // the end of the array.
    const uint32_t payloadLength = length - 7;
    std::memcpy(payload, bytes + 7, payloadLength);
    const uint32_t requestKey = QRPacketWord(bytes + 3);
    QRBuffer reply;
    reply.Bytes[1] = bytes[3];
    reply.Bytes[2] = bytes[4];
    reply.Bytes[3] = bytes[5];
    reply.Bytes[4] = bytes[6];
    reply.Length = 5;
    switch (bytes[2]) {
    case kQRQuery:
        reply.Bytes[0] = kQRQuery;
        if (AnswerQuery(payload, payloadLength, &reply))
            Reply(reply, address, port);
        return;
    case kQRChallenge:
        reply.Bytes[0] = kQRChallenge;
        AnswerChallenge(payload, payloadLength, FromMaster(address, port), &reply);
        // Sent even when AnswerChallenge added nothing; the reply is then just its five header
        // bytes.
        Reply(reply, address, port);
        return;
    case kQREcho:
        reply.Bytes[0] = kQREchoReply;
        reply.AddBytes(payload, payloadLength < 32 ? payloadLength : 32);
        Reply(reply, address, port);
        return;
    case kQRAddError:
        if (requestKey == m_InstanceKey && FromMaster(address, port))
            TakeAddError(payload, payloadLength);
        return;
    case kQRClientMessage:
        if (requestKey != m_InstanceKey || payloadLength < 4)
            return;
        reply.Bytes[0] = kQRClientMessageAck;
        reply.AddBytes(payload, 4);
        // Acknowledged before the check for repeats, so a sender that missed the first
        // acknowledgement gets another one although the owner is not told twice.
        Reply(reply, address, port);
        (void)TakeClientMessage(payload, payloadLength);
        return;
    default:
        return;
    }
}

// Names and values are parted by backslashes. Items run key by key here, player_0, player_1,
// score_0, score_1, whereas the binary reply runs player by player.
void QueryReporter::AnswerTextQuery(uint32_t address, uint16_t port)
{
    QRBuffer reply;
    reply.AddBytes("\\", 1);
    QRKeyBuffer keys;
    if (m_Callbacks.KeyList != nullptr)
        m_Callbacks.KeyList(0, &keys, m_Context);
    for (uint32_t k = 0; k < keys.Count && !reply.IsFull(); ++k) {
        QRAddTextName(&reply, QRKeyName(keys.Keys[k]));
        // The value gets a buffer of its own so that QRAddTextValue can cut it at its first zero;
        // a zero inside the reply would end the text early.
        QRBuffer value;
        WriteKeyValue(0, keys.Keys[k], 0, &value);
        QRAddTextValue(&reply, value);
    }
    for (int kind = 1; kind <= 2; ++kind) {
        QRKeyBuffer itemKeys;
        if (m_Callbacks.KeyList != nullptr)
            m_Callbacks.KeyList(kind, &itemKeys, m_Context);
        const int count = KeyCount(kind);
        for (uint32_t k = 0; k < itemKeys.Count && !reply.IsFull(); ++k) {
            for (int i = 0; i < count && !reply.IsFull(); ++i) {
                char name[300];
                std::snprintf(name, sizeof(name), "%s%d", QRKeyName(itemKeys.Keys[k]), i);
                QRAddTextName(&reply, name);
                QRBuffer value;
                WriteKeyValue(kind, itemKeys.Keys[k], i, &value);
                QRAddTextValue(&reply, value);
            }
        }
    }
    static const char kFinal[] = "final\\\\queryid\\1.1";
    // The size less one leaves out the literal's closing zero.
    reply.AddBytes(kFinal, uint32_t(sizeof(kFinal) - 1));
    Reply(reply, address, port);
}

// The payload 2, 1, 8, 0, 255 asks for server keys 1 and 8, no player keys and all team keys. The
// three lists are checked before a value is written, so a malformed query gets no reply instead of
// half of one. A count of 0 adds nothing, not even an item count.
bool QueryReporter::AnswerQuery(const uint8_t* payload, uint32_t length, QRBuffer* reply)
{
    if (length < 3)
        return false;
    // Each kind: a count byte and its ids (none for 0 and for 255); all three must lie inside.
    const uint8_t* ids[3] = {};
    uint32_t counts[3] = {};
    uint32_t at = 0;
    for (int kind = 0; kind < 3; ++kind) {
        if (at >= length)
            return false;
        counts[kind] = payload[at++];
        ids[kind] = payload + at;
        if (counts[kind] != kQRAllKeys) {
            // At most length at this point, at can be subtracted without wrapping.
            if (counts[kind] > length - at)
                return false;
            at += counts[kind];
        }
    }
    for (int kind = 0; kind < 3; ++kind) {
        if (counts[kind] == kQRAllKeys)
            WriteAllKeys(kind, reply);
        else if (counts[kind] > 0)
            WriteAskedKeys(kind, ids[kind], counts[kind], reply);
    }
    return true;
}

bool QueryReporter::FromMaster(uint32_t address, uint16_t port) const
{
    // A master named by the broadcast address answers from its own.
    return m_Public && (m_MasterAddress == 0xFFFFFFFFu || (address == m_MasterAddress && port == m_MasterPort));
}

// Learns the public address from the master's challenge, then enciphers the text before the first
// zero as the answer. The two parts are independent: a malformed address does not stop the answer.
void QueryReporter::AnswerChallenge(const uint8_t* payload, uint32_t length, bool fromMaster, QRBuffer* reply)
{
    if (m_PublicAddressChanged != nullptr && fromMaster && length >= 13) {
        uint32_t ip = 0;
        uint32_t port = 0;
        // The last 13 bytes are eight hex digits of address, four of port and a closing byte that
        // is not looked at. The port digits 6CFC stand for 27900.
        const uint8_t* tail = payload + length - 13;
        if (QRPacketHex(tail, 8, &ip) && QRPacketHex(tail + 8, 4, &port) && ip != 0 && port != 0) {
            // Turns the bytes round so that the first octet is lowest: C0A80001 is read as
            // 0xC0A80001 and stored as 0x0100A8C0. The callback runs only when address or port
            // differs from the last one.
            const uint32_t network = (ip >> 24) | ((ip >> 8) & 0xFF00u) | ((ip << 8) & 0xFF0000u) | (ip << 24);
            if (network != m_PublicIp || uint16_t(port) != m_PublicPort) {
                m_PublicIp = network;
                m_PublicPort = uint16_t(port);
                m_PublicAddressChanged(m_PublicIp, m_PublicPort, m_Context);
            }
        }
    }
    const void* zero = std::memchr(payload, 0, length);
    if (zero == nullptr)
        return;
    const uint32_t stringLength = uint32_t(static_cast<const uint8_t*>(zero) - payload);
    // Allows a challenge of up to 64 characters with its closing zero.
    if (stringLength + 1 > kMaxChallenge)
        return;
    const std::string response =
        QRChallengeResponse(std::string_view(reinterpret_cast<const char*>(payload), stringLength), m_SecretKey);
    reply->Add(response.c_str());
}

// Setting m_Challenge to -1 both ends the retries in Think and makes later master errors go
// unreported. Byte 0 is the code and the text starts at byte 1, closed by the zero HandleDatagram
// keeps behind the payload.
void QueryReporter::TakeAddError(const uint8_t* payload, uint32_t length)
{
    if (m_Challenge == -1 || length < 2)
        return;
    m_Challenge = -1;
    if (m_Callbacks.AddError == nullptr)
        return;
    const std::u16string message = ChatTextToUtf16(reinterpret_cast<const char*>(payload + 1));
    m_Callbacks.AddError(payload[0], message.c_str(), m_Context);
}

// The caller must have checked that at least four bytes are there. The last ten keys are
// remembered in a ring; the eleventh new key overwrites the oldest, after which a repeat of that
// one is delivered again.
bool QueryReporter::TakeClientMessage(const uint8_t* payload, uint32_t length)
{
    const uint32_t key = QRPacketWord(payload);
    for (uint32_t seen : m_MessageKeys)
        if (seen == key)
            return false;
    m_MessageKeys[m_MessageAt] = key;
    m_MessageAt = (m_MessageAt + 1) % kClientMessageRing;
    const uint8_t* rest = payload + 4;
    const uint32_t restLength = length - 4;
    // Six magic bytes and a four-byte cookie need ten bytes. Such a message does not reach
    // m_ClientMessage, even when no m_NatNeg is set.
    if (restLength > 9 && std::memcmp(rest, kQRNatNegMagic, sizeof(kQRNatNegMagic)) == 0) {
        if (m_NatNeg != nullptr)
            m_NatNeg(QRPacketWord(rest + 6), m_Context);
        return true;
    }
    if (m_ClientMessage != nullptr) {
        const std::u16string text = ChatTextToUtf16(
            std::string_view(reinterpret_cast<const char*>(rest), strnlen((const char*)rest, restLength)));
        m_ClientMessage(text.c_str(), int(text.size()), m_Context);
    }
    return true;
}
