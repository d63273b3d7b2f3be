#pragma once
// XMemoryStream: a growable byte stream in memory. Capacity grows in 16 KB steps (always at
// least one byte of room beyond the size). A caller may attach a buffer of its own: the next
// SetSize (or a Write that grows the stream) makes it the stream's storage, holding exactly that
// many bytes, without copying what was there before; the stream never frees or resizes an
// attached buffer and moves to a block of its own when it must grow.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>

class XMemoryStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XMemoryStream, ZefNoParent, "{BD8169C0-A265-41CA-90D0-911CF95DB17A}")
    ZEF_DECLARE_INTERFACES()

public:
    static constexpr uint32_t kGrowStep = 0x4000;
    // Largest size the stream holds (positions and sizes are 32-bit).
    static constexpr uint32_t kMaxSize = 0xFFFFFFFFu - kGrowStep;

    // A new empty stream without a buffer, count 0. With freshBlock, growth takes a new block
    // from the engine heap (copying what was written) instead of resizing the old one.
    static XMemoryStream* Create(bool freshBlock = false);

    // Copies what is left (possibly nothing) and reports the count; S_OK also at the end.
    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    // ZEF_E_SEEKPASTEND beyond the size (the size itself is allowed), E_INVALIDARG before the
    // start, ZEF_E_BADSEEKORIGIN for an unknown origin; the position stays on any failure.
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    // Grows (new bytes read as zero) or shrinks; shrinking keeps the capacity and pulls the
    // position back to the new size.
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;

    virtual ZefResult GetBuffer(void** buffer, uint32_t* capacity);
    virtual ZefResult AttachBuffer(void* buffer);

    uint32_t GetSize() const { return m_Size; }
    uint32_t GetPosition() const { return m_Position; }

    XMemoryStream() = default;
    ~XMemoryStream() override;

private:
    ZefResult Grow(uint32_t size, bool zeroFill);
    void FreeOwnBuffer();

    uint8_t* m_pBuffer = nullptr;
    uint8_t* m_pAttached = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Position = 0;
    uint32_t m_Size = 0;
    bool m_FreshBlock = false;
    bool m_BufferIsAttached = false;
};
