/*
 * Serves byte ranges from a memory block and prints the zip code's error lines.
 */
#include "engine/runtime/zip/ZefZipSource.h"

#include "engine/runtime/base/ZefReportError.h"

#include <cstring>

ZefResult ZefZipMemorySource::GetSize(uint64_t* size)
{
    if (!size)
        return E_POINTER;
    *size = m_Size;
    return S_OK;
}

ZefResult ZefZipMemorySource::ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* got)
{
    *got = 0;
    if (offset > m_Size)
        return ZEF_E_SEEKPASTEND;
    uint64_t left = m_Size - offset;
    // Compared in 64 bits; left is narrowed only when it is below n, so no bits are lost.
    uint32_t k = left < n ? uint32_t(left) : n;
    if (k)
        std::memcpy(buffer, m_pData + offset, k);
    *got = k;
    // An offset exactly at the end arrives here with k at 0.
    return k || n == 0 ? S_OK : ZEF_E_ENDOFDATA;
}

void ZefZipReportError(const char* what)
{
    ZefReportErrorF("ZIP: %s\r\n", what);
}
