#pragma once
// Fast reciprocal square root: a table guess of 1 / sqrt(x) refined by Newton steps.
#include <array>
#include <bit>
#include <cstdint>

// 128 entries: the top eight mantissa bits of 1 / sqrt(v) for v in [0.5, 2), indexed by the
// lowest exponent bit and the top six mantissa bits of v. Built at compile time.
extern const std::array<uint8_t, 128> gZefInvSqrtTable;

// First guess: exponent (380 - biased exponent of x) / 2, mantissa from the table.
inline float ZefInvSqrtGuess(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t exponent = (380u - ((bits >> 23) & 0xFFu)) / 2u;
    return std::bit_cast<float>((exponent << 23) | (uint32_t(gZefInvSqrtTable[(bits >> 17) & 0x7Fu]) << 15));
}

// 1 / sqrt(x) with two Newton steps (relative error about 1e-7 for positive normal x).
// Zero, negative, denormal and non-finite x take the exact path (inf, NaN, ...).
float ZefInvSqrt(float x);

// Square root, correctly rounded.
float ZefSqrt(float x);
