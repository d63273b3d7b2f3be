/*
 * Loads a bundle either in one blocking call or by way of a worker thread, with the same two steps
 * underneath: ReadAll turns a stream into bytes, and ParseObject turns bytes into the root object.
 * In the background case the order is Start, then Finish until it stops answering S_FALSE, then
 * TakeObject. The stream, the byte buffer and the read result belong to the worker from its start
 * until the join in Finish or Stop.
 */
#include "engine/resources/manager/ZefBundleReader.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefThread.h"

#include <memory>

namespace {
constexpr uint32_t kChunk = 64 * 1024;
// Object files of more than this are not bundles.
constexpr uint64_t kMaxBundleBytes = 512ull * 1024 * 1024;
} // namespace

ZefBundleReader::~ZefBundleReader()
{
    Stop();
}

// On failure the vector may hold the part read so far, so callers go by the result and not by the
// size.
ZefResult ZefBundleReader::ReadAll(XStream* stream, std::vector<uint8_t>* bytes, const ZefThreadRecord* worker)
{
    bytes->clear();
    // Read through a chunk of its own, so a small bundle costs no clearing of a whole chunk.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]);
    for (;;) {
        // Asked once per chunk, so a stop request waits for at most the read in progress.
        if (worker != nullptr && ZefThreadStopRequested(worker))
            return E_FAIL; // asked to stop
        // Room for a whole chunk is demanded before reading: the last read allowed starts at
        // 536,870,912 - 65,536 = 536,805,376 bytes. The limit also keeps the size within the
        // uint32_t that ParseObject passes on.
        if (bytes->size() + kChunk > kMaxBundleBytes)
            return E_OUTOFMEMORY;
        uint32_t read = 0;
        const ZefResult r = stream->Read(chunk.get(), kChunk, &read);
        // Appended before the result is looked at, since the final read may bring data together
        // with ZEF_E_ENDOFDATA. A file of 150,000 bytes arrives as 65,536 + 65,536 + 18,928.
        bytes->insert(bytes->end(), chunk.get(), chunk.get() + (read <= kChunk ? read : kChunk));
        // A short read that succeeds does not end the loop; only the end code or a successful read
        // of nothing does.
        if (r == ZEF_E_ENDOFDATA || (ZefSucceeded(r) && read == 0))
            return S_OK;
        if (ZefFailed(r))
            return r;
    }
}

ZefResult ZefBundleReader::ParseObject(const std::vector<uint8_t>& bytes, const char* path, ZefObjectBase** out)
{
    *out = nullptr;
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    if (!memory || !reader)
        return E_OUTOFMEMORY;
    uint32_t written = 0;
    ZefResult r = memory->Write(bytes.data(), uint32_t(bytes.size()), &written);
    // The write left the position at the end, and the reader has to begin at the first byte.
    if (ZefSucceeded(r))
        r = memory->Seek(0, kZefSeekSet, nullptr);
    if (ZefSucceeded(r)) {
        // A new reader takes any stream.
        (void)reader->SetStream(memory.Get());
        r = reader->ReadReference(out, nullptr);
    }
    // A read that succeeds without yielding a root counts as a failure too, and an object left by
    // a failed read is released, so the caller gets no half-made one.
    if (ZefFailed(r) || *out == nullptr) {
        if (*out != nullptr) {
            (*out)->Release();
            *out = nullptr;
        }
        ZefReportErrorF("The bundle '%s' is not a whole object file\n", path);
        return ZefFailed(r) ? r : E_FAIL;
    }
    return ZefRefuseObjectCycle(out, path);
}

ZefResult ZefBundleReader::LoadNow(const char* path, ZefObjectBase** out)
{
    *out = nullptr;
    ZefPtr<XStream> file;
    ZefResult r = ZefOpenGivenPath(path, kZefOpenRead, file.Put());
    if (ZefFailed(r)) {
        ZefReportErrorF("The bundle '%s' could not be opened\n", path);
        return r;
    }
    std::vector<uint8_t> bytes;
    // Without a worker record there is nobody to ask for a stop, so this read runs to its end.
    r = ReadAll(file.Get(), &bytes, nullptr);
    if (ZefFailed(r)) {
        ZefReportErrorF("The bundle '%s' could not be read\n", path);
        return r;
    }
    return ParseObject(bytes, path, out);
}

ZefResult ZefBundleReader::Start(const char* path)
{
    // An earlier worker must be joined before the members it writes are reset below.
    Stop();
    m_Path = path;
    m_Bytes.clear();
    // Until a worker stores its own result, Finish has to answer failure, also when this Start
    // fails.
    m_ReadResult = E_FAIL;
    // The caller tries again and reports once when it gives up.
    ZefSuppressOpenFailureReports(1);
    const ZefResult r = ZefOpenGivenPath(path, kZefOpenRead, &m_pStream);
    // Lifted before the result is tested, so the early return cannot leave reports suppressed.
    ZefSuppressOpenFailureReports(-1);
    if (ZefFailed(r))
        return r;
    m_pRecord = ZefThreadAcquireRecord();
    if (m_pRecord != nullptr) {
        // Filled in before the thread starts, because Work finds its reader through Param.
        m_pRecord->Owner = this;
        m_pRecord->Param = this;
        if (ZefSucceeded(ZefThreadStart(m_pRecord, &Work)))
            return S_OK;
        ZefThreadReleaseRecord(m_pRecord);
        m_pRecord = nullptr;
    }
    m_pStream->Release();
    m_pStream = nullptr;
    return kNoWorkerThread;
}

void ZefBundleReader::Work(ZefThreadRecord* record)
{
    auto* self = static_cast<ZefBundleReader*>(record->Param);
    self->m_ReadResult = ReadAll(self->m_pStream, &self->m_Bytes, record);
}

bool ZefBundleReader::IsRunning() const
{
    // False also for a worker that has ended but is not joined yet; Finish is still needed then.
    return m_pRecord != nullptr && ZefThreadIsRunning(m_pRecord);
}

ZefResult ZefBundleReader::Finish()
{
    // Without a worker the stored result decides: Finish called again after a whole read answers
    // S_OK again.
    if (m_pRecord == nullptr)
        return m_pStream == nullptr && m_ReadResult == S_OK ? S_OK : E_FAIL;
    if (ZefThreadIsRunning(m_pRecord))
        return S_FALSE;
    // The join is the hand-over: what the worker wrote is ours from here.
    // The worker has ended: its record only goes.
    (void)ZefThreadStop(m_pRecord);
    m_pRecord = nullptr;
    if (m_pStream != nullptr) {
        m_pStream->Release();
        m_pStream = nullptr;
    }
    return m_ReadResult;
}

ZefResult ZefBundleReader::TakeObject(ZefObjectBase** out)
{
    const ZefResult r = ParseObject(m_Bytes, m_Path.c_str(), out);
    // The bytes go whether or not parsing succeeded, so each read yields one object at most.
    m_Bytes.clear();
    m_Bytes.shrink_to_fit();
    return r;
}

void ZefBundleReader::Stop()
{
    // The join comes first: until then the worker may be reading the stream and appending to the
    // bytes.
    if (m_pRecord != nullptr) {
        (void)ZefThreadStop(m_pRecord);
        m_pRecord = nullptr;
    }
    if (m_pStream != nullptr) {
        m_pStream->Release();
        m_pStream = nullptr;
    }
    m_Bytes.clear();
}
