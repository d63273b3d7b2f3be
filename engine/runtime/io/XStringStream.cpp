/*
 * Serves reads and writes from a text and one byte position that all operations share. Read and
 * Write advance the position, Seek moves it, and SetString resets it to 0. The rule to keep is
 * that the position never exceeds the text length: Seek refuses such targets and SetSize pulls the
 * position back. A successful Write leaves it at the end of the text.
 */
#include "engine/runtime/io/XStringStream.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XStringStream, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XStringStream)
ZEF_INTERFACE_ENTRY(XStringStream, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&kZefInputStreamIid, (&ZefCastInterface<XStringStream, XStream>), 0)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XStringStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

XStringStream* XStringStream::Create(const XString& text)
{
    auto* stream = static_cast<XStringStream*>(ZefCreateObject<XStringStream>(sClass));
    stream->m_Text = text;
    return stream;
}

void XStringStream::SetString(const XString& text)
{
    m_Text = text;
    m_Position = 0;
}

ZefResult XStringStream::Read(void* buffer, uint32_t length, uint32_t* read)
{
    if (read)
        *read = 0;
    if (length && !buffer)
        return E_POINTER;
    uint32_t size = uint32_t(m_Text.GetLength());
    // With 10 bytes of text at position 7, a request for 5 copies 3 and succeeds; the next one
    // copies none and gives ZEF_E_ENDOFDATA. A request for 0 bytes succeeds even at the end.
    uint32_t available = m_Position < size ? size - m_Position : 0;
    uint32_t n = length < available ? length : available;
    if (n)
        memcpy(buffer, m_Text.GetText() + m_Position, n);
    m_Position += n;
    if (read)
        *read = n;
    return (n == 0 && length > 0) ? ZEF_E_ENDOFDATA : S_OK;
}

ZefResult XStringStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (length && !buffer)
        return E_POINTER;
    // The length is checked alone first because the 32-bit sum could wrap: position 5 plus length
    // 0xFFFFFFFF gives 4, which would pass the second test.
    if (length > uint32_t(XString::kMaxLength) || m_Position + length > uint32_t(XString::kMaxLength))
        return E_OUTOFMEMORY; // past the text's length limit; nothing changes
    // With 10 bytes at position 4, writing 3 cuts the text to 4 and appends, so both length and
    // position become 7. A write of 0 bytes cuts the text too.
    if (m_Position < uint32_t(m_Text.GetLength())) {
        ZefResult r = m_Text.SetLength(int(m_Position));
        if (ZefFailed(r))
            return r;
    }
    ZefResult r = m_Text.Append(static_cast<const char*>(buffer), length);
    if (ZefFailed(r))
        return r;
    m_Position += length;
    if (written)
        *written = length;
    return S_OK;
}

ZefResult XStringStream::Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = m_Position;
    int64_t base;
    if (!ZefSeekBase(origin, m_Position, m_Text.GetLength(), &base))
        return ZEF_E_BADSEEKORIGIN;
    // Offsets are far below 2^62 in any stream of this size; beyond that the target is out anyway.
    if (offset > (int64_t(1) << 40) || offset < -(int64_t(1) << 40))
        return ZEF_E_SEEKPASTEND;
    int64_t target = base + offset;
    // The end itself is a valid target: a write there appends. A refused seek leaves the position
    // alone, though oldPosition has been filled in.
    if (target < 0 || target > m_Text.GetLength())
        return ZEF_E_SEEKPASTEND;
    m_Position = uint32_t(target);
    return S_OK;
}

ZefResult XStringStream::SetSize(uint64_t length)
{
    uint32_t size = uint32_t(m_Text.GetLength());
    if (length == size)
        return S_OK;
    if (length > size)
        return E_NOTIMPL;
    ZefResult r = m_Text.SetLength(int(length));
    if (ZefFailed(r))
        return r;
    // A position left beyond the end would make the next Write skip its cut and append at the
    // shorter end, putting position and text out of step.
    if (m_Position > length)
        m_Position = uint32_t(length);
    return S_OK;
}

ZefResult XStringStream::Stat(XStreamStat* stat)
{
    if (!stat)
        return E_POINTER;
    stat->Size = uint64_t(m_Text.GetLength());
    stat->Name = "XStringStream";
    stat->Kind = 0;
    return S_OK;
}
