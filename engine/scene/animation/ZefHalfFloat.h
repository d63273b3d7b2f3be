#pragma once
// The 16-bit floating-point form of animation keys: bit 15 sign, bits 10-14 exponent (bias 15),
// bits 0-9 mantissa. Unlike IEEE half precision there are no denormals, infinities or
// not-a-numbers: every pattern but the two zeros is a normal number, exponent 0 included
// (2^-15 up) and exponent 31 included (2^16 up, to just below 2^17).
#include <cstdint>

// Low 15 bits zero: +0.0; otherwise the same sign, exponent + 112, mantissa shifted left by 13.
float ZefHalfToFloat(uint16_t half);

// Sign copied, exponent - 112, the top 10 mantissa bits (truncated, never rounded). Zero and
// magnitudes below 2^-15 encode as 0; magnitudes from 2^17 up (infinity too) are clamped to
// the largest pattern of their sign; a not-a-number encodes as 0.
uint16_t ZefFloatToHalf(float value);
