#pragma once
// What the online link's tests and fuzz targets share: a scripted connection that stands in for a
// socket (its peer's bytes are written in by the test, what the link sends is kept), builders of
// the link's frames, and a bounded wait that updates link objects until a condition holds.
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LinkTestConnection : public XTcpConnection
{
    ZEF_DECLARE_CLASS(LinkTestConnection, XTcpConnection, "{5b0d3c52-7a1e-4f0c-9c55-2f7d6a1e8b31}")
public:
    LinkTestConnection() = default;
    static LinkTestConnection* Create();
    // The connection a link object made last through the class GUID.
    static LinkTestConnection* sLast;

    ZefResult Connect(const XUnknown* address) override;
    ZefResult Disconnect() override;
    ZefResult Listen(const XUnknown* address) override;
    int GetState() override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                          uint32_t* secondLength) override;
    int Consume(uint32_t count) override;

    void Feed(const std::vector<uint8_t>& bytes) { m_In.insert(m_In.end(), bytes.begin(), bytes.end()); }
    void Feed(const uint8_t* bytes, size_t size) { m_In.insert(m_In.end(), bytes, bytes + size); }
    size_t Unread() const { return m_In.size() - m_ReadAt; }

    int m_FakeState = kDisconnected;
    std::vector<uint8_t> m_In;
    size_t m_ReadAt = 0;
    std::vector<uint8_t> m_Out;
    uint32_t m_WriteLimit = 0xFFFFFFFFu; // bytes one Write takes at most
};

// One frame of the link: short for data of 1 to 254 bytes, long otherwise.
std::vector<uint8_t> LinkFrame(const std::vector<uint8_t>& payload, uint8_t command = 0);
// A zero-padded 256-byte data frame holding the text (host name, application tag).
std::vector<uint8_t> LinkTextFrame(const char* text);
// What a peer sends in the handshake with the transform off: name, a key value, the tag.
std::vector<uint8_t> LinkPeerHandshake(const char* hostName, const char* tag);
// The link's payload bytes of a text, for building commands.
std::vector<uint8_t> LinkTagBytes(uint8_t id, const char* name);

// Sends the link's information lines nowhere (fuzz runs, where they would flood the output).
void LinkQuietLog();

// Runs step until done answers true or the time runs out (a few milliseconds' pause between
// rounds); answers done's last answer.
bool LinkWaitUntil(const std::function<void()>& step, const std::function<bool()>& done, uint32_t timeoutMs = 3000);
