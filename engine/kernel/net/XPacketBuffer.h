#pragma once
// XPacketBuffer: whole packets back to back in a circular buffer, each with its length and an
// object of its own (the UDP port keeps the sender's address there).
#include "engine/kernel/net/XCircularBuffer.h"
#include "engine/runtime/object/ZefPtr.h"

#include <deque>

class XPacketBuffer : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XPacketBuffer, ZefNoParent, "{26378995-2902-4bde-9907-66e609741f5b}")
public:
    XPacketBuffer();
    static XPacketBuffer* Create();

    virtual void Reset();
    // The first packet's bytes as up to two pieces.
    virtual ZefResult GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                  uint32_t* secondLength);
    virtual ZefResult DropPacket();
    // Copies up to length bytes of the first packet, dropping the whole packet when consume is
    // set. E_FAIL when there is none.
    virtual ZefResult ReadPacket(void* buffer, uint32_t length, uint32_t* read, bool consume);
    virtual uint32_t GetPacketLength() const;
    virtual uint32_t GetFreeSpace() const;
    // E_FAIL when the free space is smaller than the length.
    virtual ZefResult AddPacket(const void* bytes, uint32_t length, ZefObjectBase* object);
    // The first packet's object (no reference added), or null.
    virtual ZefObjectBase* GetPacketObject() const;
    size_t GetPacketCount() const { return m_Lengths.size(); }

private:
    ZefPtr<XCircularBuffer> m_Buffer;
    std::deque<uint32_t> m_Lengths;
    std::deque<ZefPtr<ZefObjectBase>> m_Objects;
};
