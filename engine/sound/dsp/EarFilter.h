#pragma once
// 3-D positioning filters: one 57-tap integer FIR filter and a delay per ear (EarFilter), the
// coefficient block built from it for one phase and gain (four shifted, reversed copies of the
// scaled taps, one per output position in a group of four), and the four filtering forms.
// All arithmetic is integer: 16-bit samples and taps, 32-bit sums.
#include <cstdint>

struct EarFilter
{
    int16_t taps[57]; // taps[0] weights the newest input sample
    uint16_t delay;   // samples

    // Reads the 116-byte little-endian record; false when fewer bytes are given.
    bool Read(const uint8_t* bytes, uint32_t size);
};

struct alignas(16) EarCoefficientBlock
{
    int16_t words[256];
};

void BuildEarCoefficients(const EarFilter& filter, int phase, uint32_t gain, EarCoefficientBlock& block);

// P is the aligned input position: the block's first sample minus (delay - phase); each call
// reads P[-64] .. P[4 groups - 5]. Phase above 3 or no groups: nothing is written.
void FirEar(const int16_t* P, const EarCoefficientBlock& block, int phase, int groups, int32_t* out);
void FirEarFrontRear(const int16_t* P, const EarCoefficientBlock& block, int phase, int groups, int32_t* outFull,
                     int32_t* outScaled, int16_t ratio);
void FirEarRamp(const int16_t* P, const EarCoefficientBlock& block, int phase, int groups, int32_t* out, uint16_t g0,
                uint16_t step);
void FirEarFrontRearRamp(const int16_t* P, const EarCoefficientBlock& block, int phase, int groups, int32_t* outFull,
                         int32_t* outScaled, int16_t ratio, uint16_t g0, uint16_t step);
