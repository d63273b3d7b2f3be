#pragma once
// XCircularBuffer: a ring of bytes with a read and a write position. A block of s bytes holds
// s - 1 (8193 at creation, so 8192 usable).
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>
#include <vector>

class XCircularBuffer : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XCircularBuffer, ZefNoParent, "{c9d8c5a1-d0be-4512-ba5e-ae08dc573445}")
public:
    static constexpr uint32_t kDefaultSize = 8193;

    XCircularBuffer();
    static XCircularBuffer* Create();

    // Drops the contents and takes a block of size bytes; answers the old usable size.
    virtual uint32_t Reset(uint32_t size);
    // Copies as many bytes as fit; E_OUTOFMEMORY when not all did (written tells how many).
    virtual ZefResult Write(const void* bytes, uint32_t length, uint32_t* written);
    // The stored bytes as up to two pieces (the second empty unless they wrap round).
    virtual void GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                             uint32_t* secondLength) const;
    // Drops up to count bytes; 1 when fewer were stored, else 0.
    virtual int Consume(uint32_t count);
    // Copies up to length bytes out, dropping them when consume is set; 1 when fewer were
    // available, else 0.
    virtual int Read(void* buffer, uint32_t length, uint32_t* read, bool consume);
    virtual uint32_t GetSize() const { return uint32_t(m_Block.size()); }
    virtual uint32_t GetStoredCount() const;
    virtual uint32_t GetFreeSpace() const;

private:
    std::vector<uint8_t> m_Block;
    uint32_t m_Read = 0;
    uint32_t m_Write = 0;
};
