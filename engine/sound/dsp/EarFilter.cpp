/*
 * Mixes 16-bit input through a 57-tap filter into 32-bit sums, four outputs at a time.
 * BuildEarCoefficients bakes gain and phase into a block; the mixing forms then take that block
 * with a matching input pointer and add onto what their outputs already hold. All share one scale:
 * taps summing to 16384 at full gain pass the input at about unity, whether plain, split or
 * ramped.
 */
#include "engine/sound/dsp/EarFilter.h"

#include <cstring>

namespace {

// acc for output n = 4q + k: sum over the 64 words of slot k, products exact, sum modulo 2^32.
inline int32_t EarAcc(const int16_t* P, const EarCoefficientBlock& block, int q, int k)
{
    const int16_t* w = block.words + 64 * k;
    // All four slots read this same window; output k is reached by where its taps sit in the slot,
    // not by moving the input.
    const int16_t* x = P + 4 * q - 64;
    uint32_t sum = 0;
    for (int t = 0; t < 64; ++t)
        sum += static_cast<uint32_t>(int32_t(w[t]) * int32_t(x[t]));
    return static_cast<int32_t>(sum);
}

inline int32_t EarWrapAdd(int32_t a, int32_t b)
{
    // Unsigned addition wraps, where signed overflow would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t EarSat16(int32_t v)
{
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

// The four lane gains of a ramp: g0 + k * s as signed 16-bit; each group adds 4s, saturating.
struct EarRamp
{
    int32_t lane[4];
    int32_t step4;

    // With g0 32767 and s 0xff00 (-256) the lanes start at 32767, 32511, 32255 and 31999, and
    // step4 is -1024.
    EarRamp(uint16_t g0, uint16_t s)
    {
        for (int k = 0; k < 4; ++k)
            lane[k] = int16_t(uint16_t(g0 + k * s));
        step4 = int16_t(uint16_t(4 * s));
    }
    void Next()
    {
        for (int32_t& g : lane)
            g = EarSat16(g + step4);
    }
};

} // namespace

bool EarFilter::Read(const uint8_t* bytes, uint32_t size)
{
    if (!bytes || size < 116)
        return false;
    // Taps fill bytes 0 to 113, the delay 114 and 115; a refused record leaves the filter
    // unchanged.
    for (int j = 0; j < 57; ++j)
        taps[j] = int16_t(uint16_t(bytes[2 * j] | (bytes[2 * j + 1] << 8)));
    delay = uint16_t(bytes[114] | (bytes[115] << 8));
    return true;
}

void BuildEarCoefficients(const EarFilter& filter, int phase, uint32_t gain, EarCoefficientBlock& block)
{
    // Words around the taps must be zero to add nothing; a refused phase leaves the whole block
    // silent.
    std::memset(block.words, 0, sizeof(block.words));
    if (phase < 0 || phase > 3)
        return;
    const int32_t g = int32_t(gain > 32767 ? 32767 : gain);
    for (int i = 0; i <= 56; ++i) {
        // Division truncates toward zero, as the scaled taps are defined.
        const int16_t c = int16_t((int32_t(filter.taps[56 - i]) * g) / 32768);
        // Words used run from 1 (k 0, phase 3, i 0) to 63 (k 3, phase 0, i 56), so each copy stays
        // inside its 64-word slot.
        for (int k = 0; k < 4; ++k)
            block.words[64 * k + 4 + k - phase + i] = c;
    }
}

void FirEar(const int16_t* P, const EarCoefficientBlock& block, int phase, int groups, int32_t* out)
{
    if (phase < 0 || phase > 3 || groups <= 0)
        return;
    for (int q = 0; q < groups; ++q)
        for (int k = 0; k < 4; ++k)
            out[4 * q + k] = EarWrapAdd(out[4 * q + k], EarAcc(P, block, q, k) >> 14);
}

void FirEarFrontRear(const int16_t* P, const EarCoefficientBlock& block, int phase, int groups, int32_t* outFull,
                     int32_t* outScaled, int16_t ratio)
{
    if (phase < 0 || phase > 3 || groups <= 0)
        return;
    for (int q = 0; q < groups; ++q) {
        for (int k = 0; k < 4; ++k) {
            const int32_t acc = EarAcc(P, block, q, k);
            const int n = 4 * q + k;
            outFull[n] = EarWrapAdd(outFull[n], acc >> 14);
            // Narrowing to 16 bits lets the product fit 32; the shifts by 15 and 14 give the full
            // output times ratio / 32768.
            const int32_t w = int16_t(uint16_t(uint32_t(acc >> 15)));
            outScaled[n] = EarWrapAdd(outScaled[n], (w * int32_t(ratio)) >> 14);
        }
    }
}

void FirEarRamp(const int16_t* P, const EarCoefficientBlock& block, int phase, int groups, int32_t* out, uint16_t g0,
                uint16_t step)
{
    if (phase < 0 || phase > 3 || groups <= 0)
        return;
    EarRamp ramp(g0, step);
    for (int q = 0; q < groups; ++q, ramp.Next()) {
        for (int k = 0; k < 4; ++k) {
            const int32_t y = EarSat16(EarAcc(P, block, q, k) >> 15);
            // The later factor 4 restores the scale: a lane of 32767 gives nearly FirEar's level.
            const int32_t p = (y * ramp.lane[k]) >> 16;
            out[4 * q + k] = EarWrapAdd(out[4 * q + k], 4 * p);
        }
    }
}

void FirEarFrontRearRamp(const int16_t* P, const EarCoefficientBlock& block, int phase, int groups, int32_t* outFull,
                         int32_t* outScaled, int16_t ratio, uint16_t g0, uint16_t step)
{
    if (phase < 0 || phase > 3 || groups <= 0)
        return;
    EarRamp ramp(g0, step);
    for (int q = 0; q < groups; ++q, ramp.Next()) {
        for (int k = 0; k < 4; ++k) {
            const int32_t y = EarSat16(EarAcc(P, block, q, k) >> 15);
            const int32_t p = (y * ramp.lane[k]) >> 16;
            const int n = 4 * q + k;
            outFull[n] = EarWrapAdd(outFull[n], 4 * p);
            outScaled[n] = EarWrapAdd(outScaled[n], (2 * p * int32_t(ratio)) >> 14);
        }
    }
}
