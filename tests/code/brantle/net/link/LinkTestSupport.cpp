/*
 * Replaces the socket under a link object with two byte vectors and builds the frames a peer would
 * send. A test appends to m_In through Feed, the link reads it through GetReadView and Consume,
 * and whatever the link writes collects in m_Out. The frame builders stack up: LinkPeerHandshake
 * joins text frames and a key frame, which all go through LinkFrame.
 */
#include "tests/code/brantle/net/link/LinkTestSupport.h"

#include "engine/runtime/io/XNullStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(LinkTestConnection, XTcpConnection)

LinkTestConnection* LinkTestConnection::sLast = nullptr;

LinkTestConnection* LinkTestConnection::Create()
{
    return static_cast<LinkTestConnection*>(ZefCreateObject<LinkTestConnection>(sClass));
}

ZefResult LinkTestConnection::Connect(const XUnknown*)
{
    // Recorded on connect, not on creation, and without holding a reference: whoever needs the
    // object longer has to keep a ZefPtr to it.
    sLast = this;
    m_FakeState = kConnected;
    return S_OK;
}

ZefResult LinkTestConnection::Disconnect()
{
    m_FakeState = kDisconnected;
    return S_OK;
}

ZefResult LinkTestConnection::Listen(const XUnknown*)
{
    return E_FAIL;
}

int LinkTestConnection::GetState()
{
    return m_FakeState;
}

ZefResult LinkTestConnection::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (m_FakeState != kConnected)
        return E_FAIL;
    // A short write still succeeds: with m_WriteLimit at 10, a 25-byte write stores 10, reports 10
    // and leaves 15 to the caller.
    const uint32_t take = std::min(length, m_WriteLimit);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    m_Out.insert(m_Out.end(), bytes, bytes + take);
    if (written)
        *written = take;
    return S_OK;
}

ZefResult LinkTestConnection::GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                          uint32_t* secondLength)
{
    // The unread bytes lie in one block, so the second part is empty. The view points into m_In
    // and ends at the next Feed, which may move the vector.
    if (m_FakeState != kConnected)
        return E_FAIL;
    *first = m_In.data() + m_ReadAt;
    *firstLength = uint32_t(m_In.size() - m_ReadAt);
    *second = nullptr;
    *secondLength = 0;
    return S_OK;
}

int LinkTestConnection::Consume(uint32_t count)
{
    // Asking for more than is unread takes what is there. Nothing is erased; only m_ReadAt moves.
    const size_t take = std::min<size_t>(count, m_In.size() - m_ReadAt);
    m_ReadAt += take;
    return int(take);
}

std::vector<uint8_t> LinkFrame(const std::vector<uint8_t>& payload, uint8_t command)
{
    std::vector<uint8_t> frame;
    // The short length byte counts itself, so 254 bytes give 255. A leading 0 marks the long form,
    // whose 16-bit total includes its 4 header bytes: a 256-byte payload gives 260, sent as 4, 1.
    if (command == 0 && !payload.empty() && payload.size() <= 254) {
        frame.push_back(uint8_t(payload.size() + 1));
    } else {
        const size_t total = payload.size() + 4;
        frame = {0, command, uint8_t(total), uint8_t(total >> 8)};
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::vector<uint8_t> LinkTextFrame(const char* text)
{
    std::vector<uint8_t> payload(256, 0);
    // At most 255 characters are copied, so the last byte stays 0 and ends the text.
    std::memcpy(payload.data(), text, std::min<size_t>(std::strlen(text), 255));
    return LinkFrame(payload);
}

std::vector<uint8_t> LinkPeerHandshake(const char* hostName, const char* tag)
{
    std::vector<uint8_t> bytes = LinkTextFrame(hostName);
    std::vector<uint8_t> key(32, 0);
    key[0] = 1;
    const std::vector<uint8_t> keyFrame = LinkFrame(key);
    bytes.insert(bytes.end(), keyFrame.begin(), keyFrame.end());
    const std::vector<uint8_t> tagFrame = LinkTextFrame(tag);
    bytes.insert(bytes.end(), tagFrame.begin(), tagFrame.end());
    return bytes;
}

std::vector<uint8_t> LinkTagBytes(uint8_t id, const char* name)
{
    std::vector<uint8_t> tag(33, 0);
    tag[0] = id;
    // Unlike in LinkTextFrame, a name of 32 characters or more fills the field and leaves no
    // terminating zero.
    std::memcpy(tag.data() + 1, name, std::min<size_t>(std::strlen(name), 32));
    return tag;
}

bool LinkWaitUntil(const std::function<void()>& step, const std::function<bool()>& done, uint32_t timeoutMs)
{
    const int64_t end = ZefGetTimeMs() + timeoutMs;
    // The condition is tested before the clock, so it gets one look even with a timeout of 0, and
    // another after the last step.
    while (!done()) {
        if (ZefGetTimeMs() >= end)
            return false;
        step();
        ZefSleepMilliseconds(1);
    }
    return true;
}

void LinkQuietLog()
{
    static ZefPtr<XNullStream> sNowhere = XNullStream::Create();
    ZefGetLogStream(kZefLogGameSet, kZefLogInformation)->SetStream(sNowhere.Get());
    ZefGetLogStream(kZefLogGameSet, kZefLogError)->SetStream(sNowhere.Get());
}
