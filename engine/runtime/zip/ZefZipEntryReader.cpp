/*
 * Streams one zip entry to its caller in pieces of any size. Open checks the directory record, has
 * the directory locate the data and starts a zlib inflater for deflated entries. Read then copies
 * or inflates the next piece into the caller's buffer, carries a running CRC-32 across calls and
 * compares it once the last byte is out. A failure sets a flag that makes later Reads return
 * E_FAIL.
 */
#include "engine/runtime/zip/ZefZipEntryReader.h"

#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/zip/ZefZipDirectory.h"
#include "engine/runtime/zip/ZefZipSource.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

voidpf InflateAlloc(voidpf, uInt items, uInt size)
{
    // Dividing tests the product without computing it: with a 32-bit size_t, 65,536 items of
    // 65,536 bytes would wrap to 0.
    if (size != 0 && items > SIZE_MAX / size)
        return Z_NULL;
    return ZefAlloc(size_t(items) * size);
}

void InflateFree(voidpf, voidpf block)
{
    ZefFree(block);
}

} // namespace

ZefZipEntryReader::~ZefZipEntryReader()
{
    EndInflate();
    if (m_pInput)
        ZefFree(m_pInput);
}

void ZefZipEntryReader::EndInflate()
{
    // The null test and the reset below let the last Read, Fail and the destructor call this in
    // turn without a double free.
    if (m_pInflater) {
        // inflateEnd has to come before the struct is freed, because it releases zlib's own state
        // through the zfree stored there.
        inflateEnd(m_pInflater);
        ZefFree(m_pInflater);
        m_pInflater = nullptr;
    }
}

ZefResult ZefZipEntryReader::Fail(const char* why)
{
    // The name comes from the archive: it is printed as an argument and cleaned of control bytes.
    std::string name = m_Name.substr(0, 200);
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would turn
    // into '?' as well.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    char text[512];
    std::snprintf(text, sizeof text, "%s ('%s')", why, name.c_str());
    ZefZipReportError(text);
    m_Failed = true;
    EndInflate();
    return E_FAIL;
}

ZefResult ZefZipEntryReader::Open(ZefZipSource& source, const ZefZipDirectory& directory, uint32_t index)
{
    // Misuse returns without touching m_Failed, so a reader that is already open can go on
    // reading.
    if (m_Open || index >= directory.GetCount())
        return E_INVALIDARG;
    const ZefZipEntry& e = directory.GetEntry(index);
    m_Name = e.Name;
    if (e.Flags & 0x0001)
        return Fail("encrypted entries are not supported");
    if (e.Method != kZefZipStored && e.Method != kZefZipDeflated) {
        char why[64];
        std::snprintf(why, sizeof why, "unsupported compression method %u", unsigned(e.Method));
        return Fail(why);
    }
    if (e.Method == kZefZipStored && e.CompressedSize != e.UncompressedSize)
        return Fail("stored entry with differing sizes");
    // Deflate cannot expand data more than about 1032 to 1; a larger declared size is a lie that
    // readers sizing buffers from the entry's size would pay for.
    if (e.Method == kZefZipDeflated &&
        uint64_t(e.UncompressedSize) > uint64_t(e.CompressedSize) * kMaxInflateRatio + 64)
        return Fail("declared size larger than the compressed data can hold");
    if (ZefFailed(directory.LocateData(source, index, &m_DataOffset))) {
        m_Failed = true;
        return E_FAIL;
    }
    m_Method = e.Method;
    m_CompressedSize = e.CompressedSize;
    m_UncompressedSize = e.UncompressedSize;
    m_ExpectedCrc = e.Crc32;
    m_Crc = 0;
    m_Consumed = 0;
    m_Delivered = 0;
    m_StreamEnded = false;

    if (m_Method == kZefZipDeflated) {
        m_pInflater = static_cast<z_stream*>(ZefAlloc(sizeof(z_stream)));
        std::memset(m_pInflater, 0, sizeof(z_stream));
        m_pInflater->zalloc = InflateAlloc;
        m_pInflater->zfree = InflateFree;
        // Negative window bits select raw deflate, since zip entries carry no zlib header or
        // trailer.
        if (inflateInit2(m_pInflater, -MAX_WBITS) != Z_OK) {
            // Freed and cleared before Fail, whose EndInflate would otherwise run inflateEnd on a
            // stream that never started.
            ZefFree(m_pInflater);
            m_pInflater = nullptr;
            return Fail("cannot start inflate");
        }
        if (!m_pInput)
            m_pInput = static_cast<uint8_t*>(ZefAlloc(kInputBufferSize));
    }
    m_Open = true;
    return S_OK;
}

// Fills out until want bytes are written or the stream ends. The z_stream keeps unused input
// between calls, so a call may need no read from the source.
ZefResult ZefZipEntryReader::Inflate(ZefZipSource& source, uint8_t* out, uint32_t want, uint32_t* produced)
{
    z_stream* z = m_pInflater;
    z->next_out = out;
    z->avail_out = want;
    while (z->avail_out > 0 && !m_StreamEnded) {
        if (z->avail_in == 0) {
            if (m_Consumed >= m_CompressedSize)
                return Fail("compressed data ends before the entry's size");
            uint32_t k = m_CompressedSize - m_Consumed;
            if (k > kInputBufferSize)
                k = kInputBufferSize;
            uint32_t got = 0;
            if (ZefFailed(source.ReadAt(m_DataOffset + m_Consumed, m_pInput, k, &got)) || got != k)
                return Fail("cannot read entry data");
            m_Consumed += k;
            z->next_in = m_pInput;
            z->avail_in = k;
        }
        int r = inflate(z, Z_SYNC_FLUSH);
        if (r == Z_STREAM_END)
            m_StreamEnded = true;
        else if (r == Z_BUF_ERROR && z->avail_in == 0)
            continue; // needs more input
        else if (r != Z_OK)
            return Fail("corrupt deflate data");
    }
    *produced = want - z->avail_out;
    // m_Delivered does not include this call's bytes yet: with 60 of 100 delivered and 30
    // produced, a stream that ends here gives 90 and fails.
    if (m_StreamEnded && m_Delivered + *produced < m_UncompressedSize)
        return Fail("deflate data ends before the entry's size");
    return S_OK;
}

ZefResult ZefZipEntryReader::Read(ZefZipSource& source, void* buffer, uint32_t n, uint32_t* count)
{
    if (count)
        *count = 0;
    // Tested before the end of data, so that after a CRC mismatch, when every byte is already
    // delivered, later calls still give E_FAIL.
    if (!m_Open || m_Failed)
        return E_FAIL;
    if (m_Delivered == m_UncompressedSize)
        return ZEF_E_ENDOFDATA;
    if (n == 0)
        return S_OK;
    if (!buffer)
        return E_POINTER;
    // Limits the request to what is left: reads of 64 from a 100-byte entry give 64, then 36.
    uint32_t want = m_UncompressedSize - m_Delivered;
    if (want > n)
        want = n;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t produced = 0;
    if (m_Method == kZefZipStored) {
        if (ZefFailed(source.ReadAt(m_DataOffset + m_Delivered, out, want, &produced)) || produced != want)
            return Fail("cannot read entry data");
    } else if (ZefFailed(Inflate(source, out, want, &produced))) {
        return E_FAIL;
    }
    // Feeding the previous value back in gives the same CRC as one pass over the whole entry.
    m_Crc = uint32_t(crc32(m_Crc, out, produced));
    m_Delivered += produced;
    if (m_Delivered == m_UncompressedSize) {
        EndInflate();
        if (m_Crc != m_ExpectedCrc)
            return Fail("CRC-32 mismatch");
    }
    // Set only after the CRC check, so a mismatch leaves the count at 0 although the buffer has
    // been written.
    if (count)
        *count = produced;
    return S_OK;
}
