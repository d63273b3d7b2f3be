#include "engine/runtime/base/ZefHelpCrc.h"

#include <cstdio>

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

// Built on first use; the local static makes the first construction thread-safe.
const CrcTable& Table()
{
    static const CrcTable sCrc;
    return sCrc;
}

constexpr size_t kPieceSize = 8192;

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
    const uint32_t* table = Table().Entries;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    crc ^= 0xFFFFFFFFu;
    while (length > 0) {
        size_t piece = length < kPieceSize ? length : kPieceSize;
        for (size_t i = 0; i < piece; ++i)
            crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFFu];
        p += piece;
        length -= piece;
    }
    return crc ^ 0xFFFFFFFFu;
}

} // namespace ZefHelp
