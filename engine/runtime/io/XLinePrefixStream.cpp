/*
 * Passes written text on to an inner stream, putting a prefix in front of each line. Write cuts
 * the text at newlines and calls the virtual WritePrefix wherever a line begins; a derived class
 * changes the prefix by overriding that, or watches the text by overriding Write. Whether the next
 * byte begins a line is kept in m_AtLineStart between calls, so callers may write lines in pieces.
 * Reads go straight to the inner stream, while seeking, resizing and Stat are not offered.
 */
#include "engine/runtime/io/XLinePrefixStream.h"

#include "engine/runtime/system/ZefEventLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XLinePrefixStream, ZefNoParent)
ZEF_IMPLEMENT_CLASS(XTimePrefixStream, XLinePrefixStream)

ZEF_IMPLEMENT_CLASS(XEventEchoStream, XLinePrefixStream)

namespace {
// Reads go to the wrapped stream: the input interface when that one answers it.
ZefResult AnswerInput(ZefObjectBase* object, const ZefGuid& iid, void** out, uintptr_t data)
{
    // The inner stream is only asked whether it can be read. The reference that question yields is
    // given back at once, and the caller receives this object, whose Read forwards.
    XStream* inner = static_cast<XLinePrefixStream*>(object)->GetStream();
    void* probe = nullptr;
    if (!inner || ZefFailed(inner->QueryInterface(kZefInputStreamIid, &probe)) || !probe)
        return E_NOINTERFACE;
    static_cast<XStream*>(probe)->Release();
    return ZefCastInterface<XLinePrefixStream, XStream>(object, iid, out, data);
}
} // namespace

ZEF_BEGIN_INTERFACE_MAP(XLinePrefixStream)
ZEF_INTERFACE_ENTRY(XLinePrefixStream, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&kZefInputStreamIid, &AnswerInput, 0)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XLinePrefixStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

XLinePrefixStream* XLinePrefixStream::Create(XStream* inner, const char* prefix)
{
    auto* stream = static_cast<XLinePrefixStream*>(ZefCreateObject<XLinePrefixStream>(sClass));
    stream->SetStream(inner);
    stream->SetPrefix(prefix);
    return stream;
}

XLinePrefixStream::~XLinePrefixStream()
{
    SetStream(nullptr);
}

void XLinePrefixStream::SetStream(XStream* inner)
{
    m_pInner = inner;
}

void XLinePrefixStream::SetPrefix(const char* text)
{
    // Null means no prefix. A change in the middle of a line shows from the next line on, as
    // m_AtLineStart is not touched.
    m_Prefix = text ? text : "";
}

// Called only from Write, which has already checked that m_pInner is set; overrides can rely on
// that too.
ZefResult XLinePrefixStream::WritePrefix()
{
    if (m_Prefix.IsEmpty())
        return S_OK;
    return m_pInner->Write(m_Prefix.GetText(), uint32_t(m_Prefix.GetLength()), nullptr);
}

// A prefix goes only where a line really starts, so a line written in several pieces gets one.
ZefResult XLinePrefixStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (!m_pInner)
        return E_FAIL;
    if (length && !buffer)
        return E_POINTER;
    const char* text = static_cast<const char*>(buffer);
    uint32_t at = 0;
    while (at < length) {
        const void* feed = memchr(text + at, '\n', length - at);
        // The piece includes its newline. With prefix "> ", writing "ab\ncd" sends "> ", "ab\n",
        // "> ", "cd"; a following "e\n" gets no prefix because the line is still open.
        uint32_t end = feed ? uint32_t(static_cast<const char*>(feed) - text) + 1 : length;
        if (m_AtLineStart) {
            ZefResult r = WritePrefix();
            if (ZefFailed(r))
                return r;
        }
        ZefResult r = m_pInner->Write(text + at, end - at, nullptr);
        if (ZefFailed(r))
            return r;
        // After a final newline the prefix waits for the next byte, so no lone prefix is left at
        // the end of the output.
        m_AtLineStart = text[end - 1] == '\n';
        at = end;
    }
    if (written)
        *written = length;
    return S_OK;
}

ZefResult XLinePrefixStream::Read(void* buffer, uint32_t length, uint32_t* read)
{
    if (!m_pInner) {
        if (read)
            *read = 0;
        return E_FAIL;
    }
    return m_pInner->Read(buffer, length, read);
}

ZefResult XLinePrefixStream::Seek(int64_t, uint32_t, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = 0;
    return E_NOTIMPL;
}

ZefResult XLinePrefixStream::SetSize(uint64_t)
{
    return E_NOTIMPL;
}
ZefResult XLinePrefixStream::Stat(XStreamStat*)
{
    return E_NOTIMPL;
}

XTimePrefixStream* XTimePrefixStream::Create(XStream* inner, const char* form)
{
    auto* stream = static_cast<XTimePrefixStream*>(ZefCreateObject<XTimePrefixStream>(sClass));
    stream->SetStream(inner);
    stream->SetPrefix(form);
    return stream;
}

ZefResult XTimePrefixStream::WritePrefix()
{
    if (m_Prefix.IsEmpty())
        return S_OK;
    char text[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The form "%7d | " at 1234 ms gives "   1234 | ", 10 characters. The time is cast to int
    // because the form takes exactly one int.
    int n = snprintf(text, sizeof text, m_Prefix.GetText(), int(ZefGetTimeMs()));
#pragma GCC diagnostic pop
    // A form that cannot be formatted costs only the prefix; the line itself is still written.
    if (n < 0)
        return S_OK;
    // snprintf returns the length the full text would have had. For 200 it stored just 127
    // characters and the final zero, so n is cut to 127.
    if (n >= int(sizeof text))
        n = int(sizeof text) - 1;
    return m_pInner->Write(text, uint32_t(n), nullptr);
}

XEventEchoStream* XEventEchoStream::Create(XStream* inner, const char* prefix)
{
    auto* stream = static_cast<XEventEchoStream*>(ZefCreateObject<XEventEchoStream>(sClass));
    stream->SetStream(inner);
    stream->SetPrefix(prefix);
    return stream;
}

void XEventEchoStream::Send()
{
    // While this is set, a Write that comes back into this stream from the event log still reaches
    // the inner stream but leaves m_Record alone. That prevents endless recursion and keeps the
    // record unchanged while it is being sent.
    m_Sending = true;
    // The event log is a debugging aid: a record it cannot send is dropped.
    (void)ZefEventLogSend(kZefEventTagText, m_Record, m_Used);
    m_Sending = false;
    m_Used = 0;
}

ZefResult XEventEchoStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    // The inner stream comes first, and text it failed to take is not echoed. The record is filled
    // from the caller's buffer, so it does not contain the prefix.
    ZefResult r = XLinePrefixStream::Write(buffer, length, written);
    if (ZefFailed(r) || m_Sending || !buffer)
        return r;
    const char* text = static_cast<const char*>(buffer);
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            Send();
            continue;
        }
        // m_Used is below kRecordLength here, since a full record is sent at once. A line of 300
        // characters goes out as 127, 127 and, at its newline, 46. An unfinished line stays in
        // m_Record for the next Write.
        m_Record[m_Used++] = text[i];
        if (m_Used == kRecordLength)
            Send();
    }
    return r;
}
