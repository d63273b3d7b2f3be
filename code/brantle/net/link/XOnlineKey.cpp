/*
 * Does arithmetic on 256-bit numbers modulo 2^256 and uses such a number as the key of a byte
 * stream. Generate makes a number from text and a seed, Combine raises one to another, and Encode
 * and Decode mix data with the key bytes. Both directions step the generator once per byte, so a
 * caller has to pass the returned state to its next call.
 */
#include "code/brantle/net/link/XOnlineKey.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XOnlineKey, ZefNoParent)

namespace {
using XOnlineKeyBytes = uint8_t[XOnlineKey::kByteCount];

// out = a * b modulo 2^256, schoolbook with carries; out may be a or b.
void XOnlineKeyMultiply(const uint8_t* a, const uint8_t* b, uint8_t* out)
{
    uint32_t sum[XOnlineKey::kByteCount] = {};
    // Products landing at byte 32 or above are multiples of 2^256 and drop out. A column sums to
    // at most 32 * 255 * 255 = 2080800, well inside 32 bits; out is written only afterwards, which
    // is why it may be an input.
    for (size_t i = 0; i < XOnlineKey::kByteCount; ++i)
        for (size_t j = 0; i + j < XOnlineKey::kByteCount; ++j)
            sum[i + j] += uint32_t(a[i]) * uint32_t(b[j]);
    uint32_t carry = 0;
    for (size_t i = 0; i < XOnlineKey::kByteCount; ++i) {
        const uint32_t v = sum[i] + carry;
        out[i] = uint8_t(v);
        carry = v >> 8;
    }
}

bool XOnlineKeyIsZero(const uint8_t* bytes)
{
    for (size_t i = 0; i < XOnlineKey::kByteCount; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}
} // namespace

XOnlineKey* XOnlineKey::Create()
{
    return static_cast<XOnlineKey*>(ZefCreateObject<XOnlineKey>(sClass));
}

void XOnlineKey::Clear()
{
    std::memset(m_Bytes, 0, sizeof m_Bytes);
}

void XOnlineKey::Generate(const char* text, uint32_t seed)
{
    static const char kEmpty[1] = {0};
    if (text == nullptr || text[0] == 0)
        text = kEmpty;
    const size_t length = text[0] == 0 ? 1 : std::strlen(text);
    uint32_t state = seed;
    for (size_t i = 0; i < kByteCount; ++i) {
        m_Bytes[i] = uint8_t(uint8_t(text[i % length]) * uint8_t(state));
        state = StepGenerator(state);
    }
    for (uint8_t& byte : m_Bytes)
        byte = uint8_t(byte * uint8_t(state));
    // 96 passes go round the 32 bytes three times. An odd byte is mixed in 7 places up, an even
    // one 7 places down, both wrapping: byte 0 goes to byte 7 or 25.
    for (int pass = 0; pass < kStirPasses; ++pass) {
        const size_t at = size_t(pass) % kByteCount;
        const uint8_t taken = m_Bytes[at];
        const size_t to =
            (taken & 1) != 0 ? (at + kStirDistance) % kByteCount : (at + kByteCount - kStirDistance) % kByteCount;
        m_Bytes[to] ^= taken;
    }
    m_Bytes[0] |= 1;
}

void XOnlineKey::Set(const uint8_t bytes[kByteCount])
{
    std::memcpy(m_Bytes, bytes, kByteCount);
}

int XOnlineKey::Compare(const XOnlineKey& other) const
{
    for (size_t i = kByteCount; i-- > 0;) {
        if (m_Bytes[i] != other.m_Bytes[i])
            return m_Bytes[i] < other.m_Bytes[i] ? -1 : 1;
    }
    return 0;
}

void XOnlineKey::Combine(const XOnlineKey& base, const XOnlineKey& exponent)
{
    XOnlineKeyBytes result = {1};
    XOnlineKeyBytes power;
    XOnlineKeyBytes factor;
    std::memcpy(power, exponent.m_Bytes, kByteCount);
    std::memcpy(factor, base.m_Bytes, kByteCount); // base may be this key
    // Exponent 11 (binary 1011) is read as 1101: the result runs b, b^2, b^3, b^6, b^12, b^13. A
    // zero exponent gives 1.
    while (!XOnlineKeyIsZero(power)) {
        if ((power[0] & 1) != 0) {
            XOnlineKeyMultiply(result, factor, result);
            power[0] &= 0xFE;
        } else {
            XOnlineKeyMultiply(result, result, result);
            // Going upwards reads power[i + 1] before it is shifted itself.
            for (size_t i = 0; i < kByteCount; ++i)
                power[i] = uint8_t((power[i] >> 1) | (i + 1 < kByteCount ? power[i + 1] << 7 : 0));
        }
    }
    std::memcpy(m_Bytes, result, kByteCount);
}

uint32_t XOnlineKey::Encode(uint8_t* out, const uint8_t* in, size_t length, uint32_t state) const
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t k = m_Bytes[state % kByteCount];
        out[i] = uint8_t(in[i] + k * uint8_t(state));
        state = StepGenerator(state);
    }
    return state;
}

uint32_t XOnlineKey::Decode(uint8_t* out, const uint8_t* in, size_t length, uint32_t state) const
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t k = m_Bytes[state % kByteCount];
        // Undoes Encode modulo 256, as long as both ends are at the same state.
        out[i] = uint8_t(in[i] - k * uint8_t(state));
        state = StepGenerator(state);
    }
    return state;
}

uint32_t XOnlineKey::GetTransformStart() const
{
    return uint32_t(m_Bytes[0]) | uint32_t(m_Bytes[1]) << 8 | uint32_t(m_Bytes[2]) << 16 | uint32_t(m_Bytes[3]) << 24;
}
