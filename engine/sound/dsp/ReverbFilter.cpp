/*
 * Runs the reverb's recursive filter sections and designs their coefficients. A section forms t =
 * x + a1*s1 + a2*s2 and outputs b0*t + b1*s1 + b2*s2, so feedback coefficients are added, not
 * subtracted. ReverbFilter keeps state A for the set in use and state B for the set being faded
 * in. The design functions leave the set's gain untouched.
 */
#include "engine/sound/dsp/ReverbFilter.h"

#include "engine/sound/dsp/DspConvert.h"

#include <cmath>
#include <cstring>

namespace {
const DspKernel& ReverbFilterKernel()
{
    // The using-declaration makes Kernel reachable from free functions such as RunFilterSection.
    struct Access : DspKernelUser
    {
        using DspKernelUser::Kernel;
    };
    return Access::Kernel();
}
} // namespace

void RunFilterSection(const ReverbCoefficientSet& set, float state[2], const float* src, float* dst, bool hasInput,
                      uint32_t n)
{
    const float a[3] = {set.a0, set.a1, set.a2};
    const float b[3] = {set.b0, set.b1, set.b2};
    if (set.a2 != 0.0f || set.b2 != 0.0f) {
        if (hasInput) {
            ReverbFilterKernel().Biquad(dst, src, a, b, state, n);
            return;
        }
        // p and q take the 1.0 offset of the state words out again. With both states at 1.0, t = p
        // + a1 + a2 = 1 and the output is q + b0 + b1 + b2 = 0, which is silence.
        const float p = 1.0f - (a[1] + a[2]);
        const float q = -(b[0] + b[1] + b[2]);
        float s1 = state[0], s2 = state[1];
        for (uint32_t i = 0; i < n; ++i) {
            const float t = p + (a[2] * s2 + a[1] * s1);
            dst[i] = q + (b[2] * s2 + b[1] * s1 + b[0] * t);
            s2 = s1;
            s1 = t;
        }
        state[0] = s1;
        state[1] = s2;
        return;
    }
    // Without feedback or a delayed term the section is a plain gain, and an in-place run with b0
    // at 1 needs no copy.
    if (hasInput && set.a1 == 0.0f && set.b1 == 0.0f) {
        if (set.b0 != 1.0f)
            ReverbFilterKernel().ScaleCopy(dst, src, set.b0, n);
        else if (dst != src)
            std::memmove(dst, src, n * sizeof(float));
        if (n)
            state[0] = dst[n - 1];
        return;
    }
    float s1 = state[0];
    const float p = 1.0f - set.a1;
    const float q = set.b0 + set.b1;
    for (uint32_t i = 0; i < n; ++i) {
        const float x = hasInput ? src[i] : 0.0f;
        const float t = p + (set.a1 * s1 + x);
        dst[i] = (set.b0 * t + set.b1 * s1) - q;
        s1 = t;
    }
    state[0] = s1;
}

void ReverbFilter::ResetState()
{
    // 1.0 is the stored form of a true state of 0.
    m_A[0] = m_A[1] = m_B[0] = m_B[1] = 1.0f;
}

void ReverbFilter::Run(const ReverbCoefficientSet& set, const float* src, float* dst, bool hasInput, uint32_t n)
{
    RunFilterSection(set, m_A, src, dst, hasInput, n);
    if (set.gain != 1.0f)
        Kernel().ScaleInPlace(dst, set.gain, n);
}

void ReverbFilter::RunCrossfade(ReverbCoefficientSet& oldSet, const ReverbCoefficientSet& newSet, const float* src,
                                float* dst, bool hasInput, uint32_t n, uint32_t remaining)
{
    if (n > kReverbMaxBlock)
        n = kReverbMaxBlock;
    // At the start of a stage the new set begins from silence; later blocks of the stage carry
    // state B on.
    if (remaining == kReverbStageLength)
        m_B[0] = m_B[1] = 1.0f;
    alignas(16) float scratch[kReverbMaxBlock];
    // The new set runs first, into scratch: dst may be src, and the old set's run would overwrite
    // the input.
    RunFilterSection(newSet, m_B, src, scratch, hasInput, n);
    RunFilterSection(oldSet, m_A, src, dst, hasInput, n);
    // With 384 samples remaining the old set starts at 0.75 and the new at 0.25, each moving by
    // 1/512 per sample, so the next block continues at 0.5.
    const float d = float(remaining) / float(kReverbStageLength);
    Kernel().RampScaleInPlace(dst, d * oldSet.gain, -oldSet.gain / float(kReverbStageLength), n);
    Kernel().RampScaleInPlace(scratch, (1.0f - d) * newSet.gain, newSet.gain / float(kReverbStageLength), n);
    Kernel().Add(dst, scratch, n);
    if (n >= remaining) {
        oldSet = newSet;
        // Taking over state B lets the next Run continue the new filter without a jump.
        m_A[0] = m_B[0];
        m_A[1] = m_B[1];
    }
}

void DesignHighCut(ReverbCoefficientSet& set, int32_t level, float fRef, float rate)
{
    set.a0 = 1.0f;
    if (level == 0) {
        set.a1 = set.a2 = 0.0f;
        set.b0 = 1.0f;
        set.b1 = set.b2 = 0.0f;
        return;
    }
    const double log2of10 = 0.30102999566398120; // log10(2)
    // Levels beyond +-100 dB and cut-offs under 1 Hz would only push the section to its limits.
    level = level < -10000 ? -10000 : (level > 10000 ? 10000 : level);
    // This is fRef * 2^((level + 300) / 1200), with level in hundredths of a decibel: -300 puts
    // the cut-off at fRef, and -1500 an octave below it.
    double fc = double(DspFinite(fRef, 1000.0f)) * std::pow(10.0, (double(level) + 300.0) * log2of10 / 1200.0);
    // Written as a negated test so that NaN is caught too; the cap keeps tan below its pole at
    // half the rate.
    if (!(fc <= 0.495 * rate))
        fc = 0.495 * rate;
    if (fc < 1.0)
        fc = 1.0;
    const double k = std::tan(3.14159265358979 * fc / rate);
    const double g = k * k + std::sqrt(2.0) * k + 1.0;
    const double p = float((1.0 - k * k) / g);
    const double q = 2.0 * k * k / (g * g);
    set.a1 = float(2.0 * p);
    set.a2 = float(-(p * p + q));
    // b0 is chosen for a gain of 1 at zero frequency. At fc = rate / 4, k is 1, p is 0 and q about
    // 0.172, which gives a2 = -0.172 and b0 = 0.293.
    set.b0 = set.b2 = float(((1.0 - p) * (1.0 - p) + q) / 4.0);
    set.b1 = 2.0f * set.b0;
}

void DesignLowCut(ReverbCoefficientSet& set, int32_t level, float fRef, float rate)
{
    set.a0 = 1.0f;
    set.a2 = set.b2 = 0.0f;
    if (level == 0) {
        set.a1 = 0.0f;
        set.b0 = 1.0f;
        set.b1 = 0.0f;
        return;
    }
    const double log2of10 = 0.30102999566398120;
    level = level < -10000 ? -10000 : (level > 10000 ? 10000 : level);
    // One octave per 600 here, upwards as the level falls: -300 gives fRef and -900 twice fRef.
    double fc = double(DspFinite(fRef, 200.0f)) * std::pow(10.0, -(double(level) + 300.0) * log2of10 / 600.0);
    if (!(fc <= 0.495 * rate))
        fc = 0.495 * rate;
    if (fc < 1.0)
        fc = 1.0;
    const double c = std::cos(2.0 * 3.14159265358979 * fc / rate);
    const double m = (1.0 - c / 2.0) / (c - 0.5);
    const double r = std::sqrt(m * m > 1.0 ? m * m - 1.0 : 0.0);
    // The two roots m - r and m + r multiply to 1, so the one inside the unit circle is taken: m =
    // 1.25 gives r = 0.75 and p = 0.5.
    double p = m - r;
    if (p > 1.0 || float(p) < -1.0f)
        p = m + r;
    double b0 = 2.0 / (p + 1.0);
    if (!(b0 <= 10.0))
        b0 = 10.0;
    set.b0 = float(b0);
    // Opposite b0 and b1 cancel a constant input.
    set.b1 = -set.b0;
    set.a1 = float(p);
}

void DesignDecayShelves(ReverbCoefficientSet& set, float gLF, float fLF, float gHF, float fHF, float rate)
{
    gLF = DspClamp(gLF, 0.00001f, 50.0f);
    gHF = DspClamp(gHF, 0.00001f, 50.0f);
    // The shelf centres are geometric means: 250 and 4000 Hz give fm = 1000, u1 = 500 and u2 =
    // 2000.
    const double fm = std::sqrt(double(fLF) * fHF);
    const double u1 = std::sqrt(fm * fLF);
    const double u2 = std::sqrt(fm * fHF);
    const auto E = [rate](double x) { return float(std::exp(-3.14159265358979 * x / rate)); };
    float p1, z1, p2, z2, k = 1.0f;
    if (gLF == 1.0f) {
        // At a gain of 1 the pole and the zero coincide and cancel, so this shelf has no effect.
        p1 = z1 = E(u1);
    } else {
        p1 = E(u1 / std::sqrt(double(gLF)));
        z1 = E(u1 * std::sqrt(double(gLF)));
    }
    if (gHF == 1.0f) {
        p2 = z2 = E(u2);
    } else {
        p2 = E(u2 * std::sqrt(double(gHF)));
        z2 = E(u2 / std::sqrt(double(gHF)));
        // k holds the high shelf at a gain of 1 at zero frequency, leaving the low end to the
        // other shelf.
        k = (1.0f - p2) / (1.0f - z2);
    }
    set.a0 = 1.0f;
    set.a1 = p1 + p2;
    set.a2 = -p1 * p2;
    set.b0 = k;
    set.b1 = -(z1 + z2) * k;
    set.b2 = z1 * z2 * k;
}

void RunFourSections(float* blocks, float* const states[4], const ReverbCoefficientSet* const sets[4], uint32_t n)
{
    for (int l = 0; l < 4; ++l) {
        const ReverbCoefficientSet& s = *sets[l];
        float* x = blocks + l * kReverbMaxBlock;
        const float p = 1.0f - (s.a1 + s.a2);
        const float q = -(s.b0 + s.b1 + s.b2);
        float s1 = states[l][0], s2 = states[l][1];
        for (uint32_t i = 0; i < n; ++i) {
            const float t = p + (s.a2 * s2 + s.a1 * s1 + x[i]);
            // The gain scales only the output, never the feedback state. Results replace the input
            // in place, so n may not exceed the 128-float spacing.
            x[i] = (q + (s.b2 * s2 + s.b1 * s1 + s.b0 * t)) * s.gain;
            s2 = s1;
            s1 = t;
        }
        states[l][0] = s1;
        states[l][1] = s2;
    }
}
