/*
 * A write-only stream that passes its bytes to ZefLogToFile as zero-terminated text. It has no
 * position or size, so the other stream calls answer E_NOTIMPL, with their count or position set
 * to zero where they have one.
 */
#include "engine/runtime/log/XDebugOutputStream.h"

#include "engine/runtime/log/ZefLogFile.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XDebugOutputStream, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XDebugOutputStream)
ZEF_INTERFACE_ENTRY(XDebugOutputStream, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XDebugOutputStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

XDebugOutputStream* XDebugOutputStream::Create()
{
    return static_cast<XDebugOutputStream*>(ZefCreateObject<XDebugOutputStream>(sClass));
}

ZefResult XDebugOutputStream::Read(void*, uint32_t, uint32_t* read)
{
    if (read)
        *read = 0;
    return E_NOTIMPL;
}

ZefResult XDebugOutputStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    // A null buffer is accepted when the length is zero.
    if (length && !buffer)
        return E_POINTER;
    const char* text = static_cast<const char*>(buffer);
    if (m_Enabled && length > 0) {
        // Only the last byte decides: a text that brings its own terminator is passed on without a
        // copy.
        if (text[length - 1] == 0) {
            ZefLogToFile(text);
        } else {
            // Room for 255 bytes and the added zero; 600 bytes go out as 255, 255 and 90.
            char piece[256];
            for (uint32_t at = 0; at < length;) {
                uint32_t n = length - at < 255 ? length - at : 255;
                memcpy(piece, text + at, n);
                piece[n] = 0;
                ZefLogToFile(piece);
                at += n;
            }
        }
    }
    // The full length is reported even while the stream is off, so callers do not take dropped
    // text for a short write.
    if (written)
        *written = length;
    return S_OK;
}

ZefResult XDebugOutputStream::Seek(int64_t, uint32_t, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = 0;
    return E_NOTIMPL;
}

ZefResult XDebugOutputStream::SetSize(uint64_t)
{
    return E_NOTIMPL;
}
ZefResult XDebugOutputStream::Stat(XStreamStat*)
{
    return E_NOTIMPL;
}
