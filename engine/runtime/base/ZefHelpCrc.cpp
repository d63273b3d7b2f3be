#include "engine/runtime/base/ZefHelpCrc.h"

#include <cstdio>

#include <zlib.h>

namespace ZefHelp {

namespace {

uint32_t Reflect(uint32_t value, int bits)
{
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (value & 1u);
        value >>= 1;
    }
    return r;
}

struct CrcTable
{
    uint32_t Entries[256];

    CrcTable()
    {
        std::printf("ZefHelp::Crc::sCrc == %p\n", static_cast<const void*>(Entries));
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t a = Reflect(i, 8) << 24;
            for (int k = 0; k < 8; ++k)
                a = (a & 0x80000000u) ? (a << 1) ^ 0x04C11DB7u : (a << 1);
            Entries[i] = Reflect(a, 32);
        }
    }
};

// Built, with its line on standard output, at the first construction of a Crc in the run; the
// local static makes that thread-safe. Update works through zlib and does not read it.
const CrcTable& Table()
{
    static const CrcTable sCrc;
    return sCrc;
}

} // namespace

Crc::Crc()
{
    (void)Table();
}

void Crc::SetData(const void* data, size_t length)
{
    m_pData = static_cast<const uint8_t*>(data);
    m_Length = length;
}

ZefResult Crc::Compute(uint32_t* out) const
{
    if (!m_pData || m_Length == 0 || !out)
        return E_FAIL;
    *out = Update(0, m_pData, m_Length);
    return S_OK;
}

uint32_t Crc::Update(uint32_t crc, const void* data, size_t length)
{
    // zlib's crc32 is this same CRC (the reflected 0x04C11DB7, all ones before and after, the
    // running value passed back in), worked several bytes at a time: the same value, a few times
    // faster than a byte at a time through the table. Nothing to add leaves the value as it is.
    if (length == 0)
        return crc;
    return uint32_t(crc32_z(crc, static_cast<const Bytef*>(data), length));
}

} // namespace ZefHelp
