/*
 * Filters 16-bit samples in place with a two-state filter whose low output gives the low-pass and
 * whose high output, scaled and added to the input, gives the shelf. The setters turn hertz,
 * resonance and gain into target coefficients, and Process moves the working coefficients to them
 * while it runs the samples. The band and low states carry over from block to block, so one filter
 * must serve one continuous stream.
 */
#include "engine/sound/dsp/StateVariableFilter.h"

#include "engine/sound/dsp/DspConvert.h"

#include <cmath>

namespace {
int16_t SvfOutput(float y)
{
    // Saturates, since a resonant peak can exceed 16 bits and a plain cast would wrap it.
    const int32_t v = DspFastToInt(y);
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// States below this are flushed: a decaying filter must not crawl through denormal numbers.
constexpr float kSvfTiny = 1e-20f;
} // namespace

void StateVariableFilter::Clear()
{
    *this = StateVariableFilter();
}

// Ends a glide at its targets and forgets the signal history.
void StateVariableFilter::Snap()
{
    m_F = m_TargetF;
    m_Q = m_TargetQ;
    m_G = m_TargetG;
    m_Band = 0.0f;
    m_Low = 0.0f;
    m_Glide = 0;
}

void StateVariableFilter::SetTargets(uint32_t frequency, float scale, float resonance)
{
    // A hostile scale or resonance is clamped: the filter must stay finite.
    float hz = float(frequency) * DspFinite(scale, 1.0f);
    hz = DspClamp(hz, 200.0f, 8000.0f);
    // 1000 Hz gives f of about 0.142; from about 7350 Hz the result would pass 1 and is held
    // there.
    float f = 2.0f * std::sin(hz * 7.123793e-05f);
    if (f > 1.0f)
        f = 1.0f;
    const float q = DspClamp(DspFinite(resonance, 0.001f), 0.001f, 1000.0f);
    float damping = 1.0f / q;
    // Keeps damping times f at 1 or below: resonance 0.5 asks for damping 2, but with f at 1 it
    // becomes 1.
    if (damping * f > 1.0f)
        damping = 1.0f / f;
    m_TargetF = f;
    m_TargetQ = damping;
}

void StateVariableFilter::SetLowpass(const LowpassParams& params, float scale)
{
    SetTargets(params.frequency, scale, params.resonance);
    // With no signal in the states there is nothing to click, so the glide is skipped.
    if (m_Band == 0.0f && m_Low == 0.0f) {
        m_F = m_TargetF;
        m_Q = m_TargetQ;
        m_G = m_TargetG;
    }
}

void StateVariableFilter::SetShelf(const ShelfParams& params, float scale)
{
    SetTargets(params.frequency, scale, params.resonance);
    const float b = DspClamp(DspFinite(params.gain, 1.0f), 0.0f, 100.0f);
    // Gain 1 gives 0, which leaves the input unchanged, and gain 2 gives 1.1. The floor meets the
    // line at 0.09, where 1.1 * (0.09 - 1) is -1.001.
    m_TargetG = b < 0.09f ? -1.001f : 1.1f * (b - 1.0f);
    if (m_Band == 0.0f && m_Low == 0.0f) {
        m_F = m_TargetF;
        m_Q = m_TargetQ;
        m_G = m_TargetG;
    }
}

void StateVariableFilter::Process(int16_t* samples, uint32_t count, bool shelf)
{
    uint32_t i = 0;
    if (m_F != m_TargetF || m_Q != m_TargetQ || m_G != m_TargetG) {
        const uint32_t left = kGlideLength - m_Glide;
        const uint32_t glide = count < left ? count : left;
        for (; i < glide; ++i) {
            // m_F, m_Q and m_G hold the start values during the glide. m_Glide carries the
            // position across calls: after a block of 64 samples the next one resumes at e = 0.5.
            const float e = float(i + m_Glide) / float(kGlideLength);
            const float f = m_F * (1.0f - e) + m_TargetF * e;
            const float q = m_Q * (1.0f - e) + m_TargetQ * e;
            const float g = m_G * (1.0f - e) + m_TargetG * e;
            const float x = samples[i];
            const float high = x - m_Low - q * m_Band;
            // The order matters: high uses both old states, and low uses the band just updated.
            m_Band = m_Band + f * high;
            m_Low = m_Low + f * m_Band;
            samples[i] = SvfOutput(shelf ? x + g * q * high : m_Low);
        }
        m_Glide += glide;
        if (m_Glide >= kGlideLength) {
            m_F = m_TargetF;
            m_Q = m_TargetQ;
            m_G = m_TargetG;
            m_Glide = 0;
        }
    }
    for (; i < count; ++i) {
        const float x = samples[i];
        const float high = x - m_Low - m_Q * m_Band;
        m_Band = m_Band + m_F * high;
        m_Low = m_Low + m_F * m_Band;
        samples[i] = SvfOutput(shelf ? x + m_G * m_Q * high : m_Low);
    }
    // An exact zero also lets the setters see the filter as at rest.
    if (std::fabs(m_Band) < kSvfTiny)
        m_Band = 0.0f;
    if (std::fabs(m_Low) < kSvfTiny)
        m_Low = 0.0f;
    // A non-finite state would feed itself into all later samples, so the history is dropped.
    if (!std::isfinite(m_Band) || !std::isfinite(m_Low)) {
        m_Band = 0.0f;
        m_Low = 0.0f;
    }
}

void StateVariableFilter::ProcessLowpass(int16_t* samples, uint32_t count)
{
    Process(samples, count, false);
}

void StateVariableFilter::ProcessShelf(int16_t* samples, uint32_t count)
{
    Process(samples, count, true);
}
