#pragma once
// The bytes of a zip archive as the zip reader sees them: a size and reads at an offset.
// The archive storage adapts its byte stream to this; tests and tools can use memory.
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>
#include <cstdint>

class ZefZipSource
{
public:
    virtual ~ZefZipSource() = default;
    virtual ZefResult GetSize(uint64_t* size) = 0;
    // Reads up to n bytes at offset; *got receives the count (short only at the end).
    virtual ZefResult ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* got) = 0;
};

// A source over bytes in memory that the caller keeps alive.
class ZefZipMemorySource : public ZefZipSource
{
public:
    ZefZipMemorySource(const void* data, size_t size) : m_pData(static_cast<const uint8_t*>(data)), m_Size(size) {}
    ZefResult GetSize(uint64_t* size) override;
    ZefResult ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* got) override;

private:
    const uint8_t* m_pData;
    size_t m_Size;
};

// One error line about an archive ("ZIP: <what>"), to the engine's error output.
void ZefZipReportError(const char* what);
