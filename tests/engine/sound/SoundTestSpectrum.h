#pragma once
// The power spectrum of a rendered buffer, for tests that ask what a filter did to the sound
// rather than how loud it is: a radix-2 FFT over a power-of-two window of one channel, with the
// energy summed over frequency bands.
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

// The energy between low and high hertz of frames of one channel of an interleaved buffer, read
// from first on; frames must be a power of two. A Hann window keeps one band's energy out of the
// next.
template <class Sample>
double SoundTestBandEnergy(const std::vector<Sample>& interleaved, size_t channels, size_t channel, size_t first,
                           size_t frames, double rate, double low, double high)
{
    constexpr double kPi = 3.14159265358979323846;
    std::vector<std::complex<double>> x(frames);
    for (size_t n = 0; n < frames; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * double(n) / double(frames));
        x[n] = double(interleaved[(first + n) * channels + channel]) * window;
    }
    // Bit-reversed order, then the butterflies.
    for (size_t i = 1, j = 0; i < frames; ++i) {
        size_t bit = frames >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= frames; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi / double(len));
        for (size_t i = 0; i < frames; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    double energy = 0.0;
    for (size_t k = 1; k < frames / 2; ++k) {
        const double hertz = double(k) * rate / double(frames);
        if (hertz >= low && hertz < high)
            energy += std::norm(x[k]);
    }
    return energy;
}
