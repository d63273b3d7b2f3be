#pragma once
// Reads one zip entry from its archive's bytes: stored entries are copied, deflated ones
// inflated in 32 KB input steps straight into the caller's buffer. The CRC-32 of the whole
// entry is checked when its last byte is delivered. A corrupt entry fails once and stays failed.
// Bytes are produced only as the compressed data yields them; a declared size that the
// compressed data could not produce is refused when the entry is opened.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <string>

class ZefZipSource;
class ZefZipDirectory;
struct z_stream_s;

class ZefZipEntryReader
{
public:
    static constexpr uint32_t kInputBufferSize = 32768;
    // The most that deflate can expand its input (a run of one byte gives about 1032 to 1).
    static constexpr uint64_t kMaxInflateRatio = 1032;

    ZefZipEntryReader() = default;
    ~ZefZipEntryReader();
    ZefZipEntryReader(const ZefZipEntryReader&) = delete;
    ZefZipEntryReader& operator=(const ZefZipEntryReader&) = delete;

    // Locates the entry's data through its local header and prepares to read it. Methods other
    // than stored and deflate, encrypted entries and inconsistent sizes give E_FAIL.
    ZefResult Open(ZefZipSource& source, const ZefZipDirectory& directory, uint32_t index);

    // S_OK with the count (short only at the end); ZEF_E_ENDOFDATA with count 0 once every byte
    // has been delivered; E_FAIL with count 0 for corrupt data, now and on every later call.
    ZefResult Read(ZefZipSource& source, void* buffer, uint32_t n, uint32_t* count);

    uint32_t GetSize() const { return m_UncompressedSize; }
    uint32_t GetPosition() const { return m_Delivered; }

private:
    ZefResult Fail(const char* why);
    ZefResult Inflate(ZefZipSource& source, uint8_t* out, uint32_t want, uint32_t* produced);
    void EndInflate();

    std::string m_Name;
    uint64_t m_DataOffset = 0;
    uint32_t m_CompressedSize = 0;
    uint32_t m_UncompressedSize = 0;
    uint32_t m_ExpectedCrc = 0;
    uint32_t m_Crc = 0;
    uint32_t m_Consumed = 0;  // compressed bytes handed to the inflater
    uint32_t m_Delivered = 0; // uncompressed bytes given to callers
    uint16_t m_Method = 0;
    bool m_Open = false;
    bool m_Failed = false;
    bool m_StreamEnded = false;
    z_stream_s* m_pInflater = nullptr;
    uint8_t* m_pInput = nullptr;
};
