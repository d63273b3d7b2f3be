/*
 * Keeps a byte stream in one block of memory. Write and SetSize are the ways to make it larger,
 * and both reach Grow unless a buffer handed to AttachBuffer is waiting, which SetSize then takes
 * over as storage. The block is either the stream's own or the caller's, and m_BufferIsAttached
 * decides whether it may be freed or resized. Throughout, m_Position stays at or below m_Size, and
 * the unsigned subtractions in Read and Write depend on that.
 */
#include "engine/runtime/io/XMemoryStream.h"

#include "engine/runtime/memory/ZefHeap.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XMemoryStream, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XMemoryStream)
ZEF_INTERFACE_ENTRY(XMemoryStream, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XMemoryStream, XStream)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XMemoryStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

namespace {
uint32_t RoundedCapacity(uint32_t size)
{
    // Adding a whole step before rounding down leaves room past the size: 0x3FFF gives 0x4000, but
    // 0x4000 gives 0x8000. The sum cannot overflow, because kMaxSize lies one step below the
    // 32-bit limit.
    return (size + XMemoryStream::kGrowStep) & ~(XMemoryStream::kGrowStep - 1);
}
} // namespace

XMemoryStream* XMemoryStream::Create(bool freshBlock)
{
    auto* stream = static_cast<XMemoryStream*>(ZefCreateObject<XMemoryStream>(sClass));
    stream->m_FreshBlock = freshBlock;
    return stream;
}

XMemoryStream::~XMemoryStream()
{
    FreeOwnBuffer();
}

void XMemoryStream::FreeOwnBuffer()
{
    // An attached buffer belongs to the caller and is merely forgotten. m_Size is left alone, as
    // Grow still needs the old size afterwards.
    if (m_pBuffer && !m_BufferIsAttached)
        ZefFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_BufferIsAttached = false;
}

ZefResult XMemoryStream::Read(void* buffer, uint32_t length, uint32_t* read)
{
    if (read)
        *read = 0;
    uint32_t left = m_Size - m_Position;
    uint32_t n = length < left ? length : left;
    // A null buffer is refused only when there are bytes to copy.
    if (n) {
        if (!buffer)
            return E_POINTER;
        std::memcpy(buffer, m_pBuffer + m_Position, n);
        m_Position += n;
    }
    if (read)
        *read = n;
    return S_OK;
}

ZefResult XMemoryStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (length == 0)
        return S_OK;
    if (!buffer)
        return E_POINTER;
    // Written as a subtraction so that position plus length cannot wrap around 32 bits.
    if (length > kMaxSize - m_Position)
        return E_OUTOFMEMORY;
    uint32_t end = m_Position + length;
    // At position 8 of 10 bytes, writing 5 gives end 13 and grows the stream; writing 2 overwrites
    // in place and leaves a waiting attached buffer waiting.
    if (end > m_Size) {
        // A pending attached buffer becomes the storage here, as in SetSize; otherwise grow.
        // Everything up to the end is about to be written: no need to clear it.
        ZefResult r = m_pAttached ? SetSize(end) : Grow(end, false);
        if (ZefFailed(r))
            return r;
    }
    std::memcpy(m_pBuffer + m_Position, buffer, length);
    m_Position = end;
    if (written)
        *written = length;
    return S_OK;
}

ZefResult XMemoryStream::Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = m_Position;
    int64_t base;
    if (!ZefSeekBase(origin, m_Position, m_Size, &base))
        return ZEF_E_BADSEEKORIGIN;
    // Both terms are far from the int64 limits: base is 32-bit, offset is clamped first.
    if (offset > int64_t(kMaxSize) || offset < -int64_t(kMaxSize))
        return offset > 0 ? ZEF_E_SEEKPASTEND : E_INVALIDARG;
    // With size 100 and position 40, an offset of 60 from the current position lands on 100 and is
    // allowed; 61 is past the end, and -41 is before the start.
    int64_t target = base + offset;
    if (target < 0)
        return E_INVALIDARG;
    if (target > int64_t(m_Size))
        return ZEF_E_SEEKPASTEND;
    m_Position = uint32_t(target);
    return S_OK;
}

ZefResult XMemoryStream::SetSize(uint64_t length)
{
    if (length > kMaxSize)
        return E_OUTOFMEMORY;
    uint32_t size = uint32_t(length);
    if (m_pAttached) {
        // The attached buffer becomes the storage as it is: its contents are the stream's.
        FreeOwnBuffer();
        m_pBuffer = m_pAttached;
        m_pAttached = nullptr;
        m_BufferIsAttached = true;
        // The caller's buffer is taken to hold exactly this many bytes, so growing later always
        // moves to a new block.
        m_Capacity = size;
        m_Size = size;
    } else if (size > m_Size) {
        ZefResult r = Grow(size, true);
        if (ZefFailed(r))
            return r;
    } else {
        m_Size = size;
    }
    // Without this, Read would compute a huge remainder after shrinking.
    if (m_Position > m_Size)
        m_Position = m_Size;
    return S_OK;
}

ZefResult XMemoryStream::Grow(uint32_t size, bool zeroFill)
{
    if (size > m_Capacity) {
        uint32_t capacity = RoundedCapacity(size);
        uint8_t* block;
        if (m_FreshBlock || m_BufferIsAttached || !m_pBuffer) {
            block = static_cast<uint8_t*>(ZefAlloc(capacity));
            if (m_Size)
                std::memcpy(block, m_pBuffer, m_Size);
            FreeOwnBuffer();
        } else {
            block = static_cast<uint8_t*>(ZefRealloc(m_pBuffer, capacity));
        }
        if (!block)
            return E_OUTOFMEMORY;
        m_pBuffer = block;
        m_Capacity = capacity;
    }
    // Needed even when the capacity was enough: after shrinking from 100 to 10, growing to 50 must
    // clear bytes 10 to 49, which still hold old data.
    if (zeroFill && size > m_Size)
        std::memset(m_pBuffer + m_Size, 0, size - m_Size);
    m_Size = size;
    return S_OK;
}

ZefResult XMemoryStream::Stat(XStreamStat* stat)
{
    if (!stat)
        return E_POINTER;
    stat->Size = m_Size;
    stat->Name = nullptr;
    stat->Kind = kZefStreamKindFile;
    return S_OK;
}

// Hands out the live storage, not a copy: the pointer may go stale once the stream grows. The
// second value is the capacity, which can exceed the size.
ZefResult XMemoryStream::GetBuffer(void** buffer, uint32_t* capacity)
{
    if (!buffer || !capacity)
        return E_POINTER;
    *buffer = m_pBuffer;
    *capacity = m_Capacity;
    return S_OK;
}

ZefResult XMemoryStream::AttachBuffer(void* buffer)
{
    // Only noted here; reads go on using the old storage until the switch. The caller keeps
    // ownership and must keep the buffer alive while the stream uses it. Null withdraws a waiting
    // buffer.
    m_pAttached = static_cast<uint8_t*>(buffer);
    return S_OK;
}
