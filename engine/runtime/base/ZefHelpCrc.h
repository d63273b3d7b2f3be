#pragma once
// CRC-32 as the game uses it to check data: reflected, polynomial 0x04C11DB7,
// initial value and final XOR 0xFFFFFFFF ("123456789" gives 0xCBF43926).
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>
#include <cstdint>

namespace ZefHelp {

class Crc
{
public:
    // The first construction in the run builds the program-wide table.
    Crc();

    void SetData(const void* data, size_t length);
    // E_FAIL without data (null pointer or length 0); otherwise S_OK with the CRC in *out.
    ZefResult Compute(uint32_t* out) const;

    // Continues a running CRC over more bytes; start with 0 (the finished value of nothing).
    static uint32_t Update(uint32_t crc, const void* data, size_t length);

private:
    const uint8_t* m_pData = nullptr;
    size_t m_Length = 0;
};

} // namespace ZefHelp
