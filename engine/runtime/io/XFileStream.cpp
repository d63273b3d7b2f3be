/*
 * Adapts a C library file to the engine's stream interface. Both factories build the object
 * through Make and then add what they know: the position, or the size at opening and a buffer.
 * From then on m_Position is the stream's own record of where the file stands; Read, Write and
 * Seek keep it current, so Seek can report the old position without asking the file. Read and
 * Write must pass through SwitchTo first, which uses m_LastOp to see whether the direction of
 * transfer changes.
 */
#include "engine/runtime/io/XFileStream.h"

#include "engine/platform/fs/PlatFileIdentity.h"
#include "engine/platform/fs/PlatStdioFile.h"

ZEF_IMPLEMENT_CLASS(XFileStream, ZefNoParent)

namespace {
// The size the C library picks for files on common file systems (their block size).
constexpr size_t kBufferBytes = 4096;

// The output interface only for files that can be written.
ZefResult AnswerOutput(ZefObjectBase* object, const ZefGuid& iid, void** out, uintptr_t data)
{
    if (!static_cast<XFileStream*>(object)->IsWritable())
        return E_NOINTERFACE;
    return ZefCastInterface<XFileStream, XStream>(object, iid, out, data);
}
} // namespace

ZEF_BEGIN_INTERFACE_MAP(XFileStream)
ZEF_INTERFACE_ENTRY(XFileStream, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&kZefInputStreamIid, (&ZefCastInterface<XFileStream, XStream>), 0)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, &AnswerOutput, 0)
ZEF_INTERFACE_DELEGATE(&kZefFlushableStreamIid, (&ZefCastInterface<XFileStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

XFileStream* XFileStream::Create(FILE* file, bool owns, bool writable)
{
    XFileStream* stream = Make(file, owns, writable);
    // A file that cannot tell its position gives a negative answer, and the count then starts at
    // 0.
    int64_t at = file ? PlatTellStdioFile(file) : -1;
    stream->m_Position = at > 0 ? uint64_t(at) : 0;
    return stream;
}

XFileStream* XFileStream::CreateAtStart(FILE* file, bool owns, bool writable, int64_t sizeAtOpen)
{
    XFileStream* stream = Make(file, owns, writable);
    // Writing could change the length, so a size from opening is kept only for a file that is just
    // read; -1 makes Stat ask each time.
    stream->m_SizeAtOpen = writable ? -1 : sizeAtOpen;
    // Nothing was done with the file yet, so it may still be given its buffer.
    if (file && owns) {
        // Only an owned file gets this buffer: one that lives on after the stream would keep using
        // freed memory.
        stream->m_Buffer.reset(new char[kBufferBytes]);
        setvbuf(file, stream->m_Buffer.get(), _IOFBF, kBufferBytes);
    }
    return stream;
}

XFileStream* XFileStream::Make(FILE* file, bool owns, bool writable)
{
    auto* stream = static_cast<XFileStream*>(ZefCreateObject<XFileStream>(sClass));
    stream->m_pFile = file;
    stream->m_Owns = owns;
    stream->m_Writable = writable;
    stream->m_Position = 0;
    return stream;
}

XFileStream::~XFileStream()
{
    // The close may still write out bytes held in m_Buffer. Members are destroyed after this body,
    // so the buffer is still there.
    if (m_pFile && m_Owns)
        fclose(m_pFile);
}

// Seeking by 0 from the current place moves nothing but meets the C library's rule. If it fails,
// m_LastOp keeps its old value and the caller gives up before transferring.
bool XFileStream::SwitchTo(LastOp op)
{
    if (m_LastOp != LastOp::None && m_LastOp != op && !PlatSeekStdioFile(m_pFile, 0, SEEK_CUR))
        return false;
    m_LastOp = op;
    return true;
}

ZefResult XFileStream::Read(void* buffer, uint32_t length, uint32_t* read)
{
    if (read)
        *read = 0;
    if (!m_pFile)
        return E_FAIL;
    if (length && !buffer)
        return E_POINTER;
    if (!SwitchTo(LastOp::Read))
        return E_FAIL;
    // With 40 bytes left, a read of 100 returns S_OK and a count of 40; the next one gets 0 bytes
    // and returns ZEF_E_ENDOFDATA. A read of length 0 is S_OK even at the end.
    size_t n = length ? fread(buffer, 1, length, m_pFile) : 0;
    // A stream only read moves by what it reads, up to the end. One that also writes may stand
    // elsewhere (appending writes at the end), as may one whose read failed: the file is asked.
    if (n < length && (m_Writable || ferror(m_pFile))) {
        int64_t at = PlatTellStdioFile(m_pFile);
        m_Position = at >= 0 ? uint64_t(at) : m_Position + n;
    } else {
        m_Position += n;
    }
    // Clears the end and error marks, so they do not carry over into later reads. This must come
    // after the ferror test above.
    if (n < length)
        clearerr(m_pFile);
    if (read)
        *read = uint32_t(n);
    return (n == 0 && length > 0) ? ZEF_E_ENDOFDATA : S_OK;
}

ZefResult XFileStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (!m_pFile)
        return E_FAIL;
    if (length && !buffer)
        return E_POINTER;
    if (!SwitchTo(LastOp::Write))
        return E_FAIL;
    size_t n = length ? fwrite(buffer, 1, length, m_pFile) : 0;
    m_Position += n;
    if (written)
        *written = uint32_t(n);
    return S_OK; // a short write is told by the count
}

ZefResult XFileStream::Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = m_Position;
    if (origin > kZefSeekEnd)
        return ZEF_E_BADSEEKORIGIN;
    if (!m_pFile)
        return E_FAIL;
    // Already there: skipping the seek keeps what the C library has buffered. m_LastOp stays too,
    // so SwitchTo still seeks if the direction changes next.
    if ((origin == kZefSeekSet && offset >= 0 && uint64_t(offset) == m_Position) ||
        (origin == kZefSeekCurrent && offset == 0))
        return S_OK;
    // Indexed by origin, which the check above keeps within these three entries.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    m_LastOp = LastOp::None;
    if (!PlatSeekStdioFile(m_pFile, offset, kWhence[origin])) {
        // The failed seek may have left the file elsewhere, so m_Position is taken from the file
        // again.
        int64_t at = PlatTellStdioFile(m_pFile);
        if (at >= 0)
            m_Position = uint64_t(at);
        return ZEF_E_SEEKPASTEND;
    }
    int64_t at = PlatTellStdioFile(m_pFile);
    if (at >= 0)
        m_Position = uint64_t(at);
    return S_OK;
}

ZefResult XFileStream::SetSize(uint64_t length)
{
    if (!m_pFile || !m_Owns)
        return S_OK;
    if (!PlatTruncateStdioFile(m_pFile, length))
        return E_FAIL;
    return S_OK;
}

ZefResult XFileStream::Stat(XStreamStat* stat)
{
    if (!stat)
        return E_POINTER;
    if (!m_pFile)
        return E_FAIL;
    stat->Name = nullptr;
    stat->Kind = kZefStreamKindFile;
    if (m_SizeAtOpen >= 0) {
        stat->Size = uint64_t(m_SizeAtOpen);
        return S_OK;
    }
    // Pushes out buffered writes first, so the size asked for below includes them.
    fflush(m_pFile);
    uint64_t size = 0;
    // Where no regular size is available, the end is found by seeking there, and the file is then
    // put back at m_Position.
    if (!PlatGetStdioFileRegularSize(m_pFile, size) && PlatSeekStdioFile(m_pFile, 0, SEEK_END)) {
        int64_t end = PlatTellStdioFile(m_pFile);
        size = end > 0 ? uint64_t(end) : 0;
        PlatSeekStdioFile(m_pFile, int64_t(m_Position), SEEK_SET);
    }
    m_LastOp = LastOp::None;
    stat->Size = size;
    return S_OK;
}

ZefResult XFileStream::Flush()
{
    if (!m_pFile)
        return E_FAIL;
    return fflush(m_pFile) == 0 ? S_OK : E_FAIL;
}

bool XFileStream::GetIdentity(PlatFileIdentity* identity)
{
    // Unwritten bytes would make the length and times stale, so a failed flush means no identity.
    if (!m_pFile || (m_Writable && fflush(m_pFile) != 0))
        return false;
    return PlatGetFileIdentity(m_pFile, identity);
}

bool ZefGetStreamFileIdentity(XStream* stream, PlatFileIdentity* identity)
{
    // A null stream also ends up here as null and gives false.
    auto* file = dynamic_cast<XFileStream*>(stream);
    return file != nullptr && file->GetIdentity(identity);
}
