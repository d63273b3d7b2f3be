/*
 * Serves reads from one cached block of an inner stream and keeps a position of its own, apart
 * from the inner stream's. Read turns that position into a block start, has Fill load the block
 * unless it is already held, and copies out of it. Write and SetSize change the inner stream
 * directly, so they drop the block first.
 */
#include "engine/runtime/io/XBufferedStream.h"

#include "engine/runtime/memory/ZefHeap.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XBufferedStream, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XBufferedStream)
ZEF_INTERFACE_ENTRY(XBufferedStream, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&kZefInputStreamIid, (&ZefCastInterface<XBufferedStream, XStream>), 0)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XBufferedStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

XBufferedStream* XBufferedStream::Create(XStream* inner)
{
    auto* stream = static_cast<XBufferedStream*>(ZefCreateObject<XBufferedStream>(sClass));
    stream->SetStream(inner);
    return stream;
}

XBufferedStream::~XBufferedStream()
{
    SetStream(nullptr);
    if (m_pBuffer)
        ZefFree(m_pBuffer);
}

void XBufferedStream::SetStream(XStream* inner)
{
    m_pInner = inner;
    m_Position = 0;
    Forget();
}

ZefResult XBufferedStream::Fill(uint64_t blockStart)
{
    if (m_Loaded && m_BlockStart == blockStart)
        return S_OK;
    if (!m_pBuffer)
        m_pBuffer = static_cast<uint8_t*>(ZefAlloc(kBlockSize));
    // Dropped before the inner stream is touched, so a failed seek or read cannot leave a
    // half-overwritten block marked as loaded.
    Forget();
    uint64_t at = 0;
    ZefResult r = m_pInner->Seek(0, kZefSeekCurrent, &at);
    if (ZefFailed(r))
        return r;
    // Reading block after block finds the inner stream already in place and skips the seek.
    if (at != blockStart) {
        r = m_pInner->Seek(int64_t(blockStart), kZefSeekSet, nullptr);
        if (ZefFailed(r))
            return r;
    }
    uint32_t got = 0;
    r = m_pInner->Read(m_pBuffer, kBlockSize, &got);
    // End of data still counts as a load: the bytes that did arrive, perhaps none, become the
    // valid part of the block.
    if (ZefFailed(r) && r != ZEF_E_ENDOFDATA)
        return r;
    m_BlockStart = blockStart;
    m_Valid = got <= kBlockSize ? got : 0;
    m_Loaded = true;
    return r;
}

ZefResult XBufferedStream::Read(void* buffer, uint32_t length, uint32_t* read)
{
    if (read)
        *read = 0;
    if (!m_pInner)
        return E_FAIL;
    if (length && !buffer)
        return E_POINTER;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    uint32_t copied = 1;
    while (done < length && copied > 0) {
        // Rounds down to a block: position 70,000 gives 65,536. A request for 100,000 bytes there
        // takes 61,072 from that block and 38,928 from the next.
        uint64_t blockStart = m_Position & ~uint64_t(kBlockSize - 1);
        ZefResult r = Fill(blockStart);
        if (ZefFailed(r) && r != ZEF_E_ENDOFDATA) {
            if (read)
                *read = done;
            return r;
        }
        uint64_t end = m_BlockStart + m_Valid;
        // Past the valid bytes this gives 0, which ends the loop: 150 bytes asked of a 100-byte
        // stream copy 100, then 0, and return S_OK.
        uint64_t available = end > m_Position ? end - m_Position : 0;
        copied = uint32_t(available < length - done ? available : length - done);
        memcpy(out + done, m_pBuffer + (m_Position - m_BlockStart), copied);
        done += copied;
        m_Position += copied;
    }
    if (read)
        *read = done;
    // Nothing at all of a non-empty request is the end, as with every other stream.
    return (done == 0 && length > 0) ? ZEF_E_ENDOFDATA : S_OK;
}

ZefResult XBufferedStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (!m_pInner)
        return E_FAIL;
    Forget();
    // Fill moves the inner stream by whole blocks, so it need not stand at m_Position: after a
    // first 10-byte read it can be at 65,536.
    ZefResult r = m_pInner->Seek(int64_t(m_Position), kZefSeekSet, nullptr);
    if (ZefFailed(r))
        return r;
    uint32_t n = 0;
    r = m_pInner->Write(buffer, length, &n);
    m_Position += n;
    if (written)
        *written = n;
    return r;
}

ZefResult XBufferedStream::Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = m_Position;
    int64_t base;
    switch (origin) {
    case kZefSeekSet:
        base = 0;
        break;
    case kZefSeekCurrent:
        base = int64_t(m_Position);
        break;
    case kZefSeekEnd: {
        if (!m_pInner)
            return E_FAIL;
        XStreamStat stat{};
        ZefResult r = m_pInner->Stat(&stat);
        if (ZefFailed(r))
            return r;
        base = int64_t(stat.Size);
        break;
    }
    default:
        return E_INVALIDARG;
    }
    // Targets below 0 or above INT64_MAX are refused and the position stays. One past the end of
    // the data is accepted; a read there finds no bytes.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > INT64_MAX - base))
        return ZEF_E_SEEKPASTEND;
    m_Position = uint64_t(base + offset);
    return S_OK;
}

ZefResult XBufferedStream::SetSize(uint64_t length)
{
    if (!m_pInner)
        return E_FAIL;
    Forget();
    return m_pInner->SetSize(length);
}

ZefResult XBufferedStream::Stat(XStreamStat* stat)
{
    if (!m_pInner)
        return E_FAIL;
    return m_pInner->Stat(stat);
}
