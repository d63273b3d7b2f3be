/*
 * Implements the delay units that shape the late reverb's input: a swept delay, a feedback echo
 * and two all-passes in series. Their buffers are carved from memory owned by the caller, so Setup
 * comes first, and Process does nothing while there is no buffer. The delay and the echo write and
 * read relative to the block's start and advance their ring once at the end. Their crossfade forms
 * blend old and new settings and copy the new over the old when the stage ends.
 */
#include "engine/sound/dsp/ReverbLines.h"

#include "engine/sound/dsp/DspConvert.h"
#include "engine/sound/dsp/ReverbFilter.h"

#include <cmath>
#include <cstring>

namespace {
uint32_t LinesRingSize(float samples)
{
    const int32_t v = DspFastToInt(samples);
    return DspUp4(v < 4 ? 4u : uint32_t(v));
}
} // namespace

// ---- ModulatedDelay

void ModulatedDelay::Setup(uint32_t rate, DspCarver& carver, int stage)
{
    // Half a second of samples: 24000 at a rate of 48000.
    m_Ring.size = LinesRingSize(float(rate) * 0.5f);
    m_Ring.data = carver.Take(m_Ring.size);
    m_Ring.position = 0;
    m_Phase = 0.0f;
    m_Stage = stage;
}

void ModulatedDelay::Clear()
{
    if (m_Ring.data)
        std::memset(m_Ring.data, 0, m_Ring.size * sizeof(float));
}

void ModulatedDelay::Write(const float* src, uint32_t n)
{
    // The position is not advanced here, so that position + i still names sample i of the block
    // while it is read.
    Kernel().WriteRing(m_Ring, m_Ring.position, src, n);
}

float ModulatedDelay::Sweep() const
{
    const float p = m_Phase;
    // The phase runs from -0.25 to 0.75 and two parabolas form a smooth sweep between 0 and 1: 0
    // at phase 0, 0.5 at 0.25, 1 at 0.5 and 0.5 again at 0.75.
    return p < 0.25f ? 8.0f * p * p : p * (8.0f - 8.0f * p) - 1.0f;
}

// The sample written at index `written`, delayed by 1 + delay samples with linear interpolation.
float ModulatedDelay::Read(uint32_t written, float delay) const
{
    const float size = float(m_Ring.size);
    float g = float(written) - delay;
    if (g < 0.0f)
        g += size;
    // Adding size to a tiny negative g can round to size itself, which is outside the ring.
    if (!(g >= 0.0f && g < size))
        g = 0.0f;
    const uint32_t j = uint32_t(g) % m_Ring.size;
    const float f = g - float(uint32_t(g));
    const uint32_t before = j == 0 ? m_Ring.size - 1 : j - 1;
    // With written = 10 and delay = 2.25, g is 7.75, so the result is 0.75 * data[7] + 0.25 *
    // data[6], the value at 6.75.
    return f * m_Ring.data[j] + (1.0f - f) * m_Ring.data[before];
}

void ModulatedDelay::Process(const ModulationSettings& settings, const float* src, float* dst, uint32_t n)
{
    if (!m_Ring.data)
        return;
    Write(src, n);
    const float c = settings.period > 1.0f ? 1.0f / settings.period : 1.0f;
    // The total delay of 1 + depth then stays at most size - 1, less than one lap of the ring.
    const float depth = DspClamp(settings.depth, 0.0f, float(m_Ring.size - 2));
    for (uint32_t i = 0; i < n; ++i) {
        dst[i] = Read((m_Ring.position + i) % m_Ring.size, Sweep() * depth);
        m_Phase += c;
        // One subtraction is enough because c is at most 1. The sweep is 0.5 at both ends of the
        // phase range, so the wrap makes no jump.
        if (m_Phase >= 0.75f)
            m_Phase -= 1.0f;
    }
    m_Ring.Advance(n);
}

void ModulatedDelay::ProcessCrossfade(ModulationSettings& oldSettings, const ModulationSettings& newSettings,
                                      const float* src, float* dst, uint32_t n, uint32_t remaining)
{
    if (!m_Ring.data)
        return;
    Write(src, n);
    const float maxDepth = float(m_Ring.size - 2);
    const float dOld = DspClamp(oldSettings.depth, 0.0f, maxDepth);
    const float dNew = DspClamp(newSettings.depth, 0.0f, maxDepth);
    float d = float(remaining) / float(kReverbStageLength);
    float e = 1.0f - d;
    const auto stepFor = [&](float dd, float ee) {
        // The period itself is blended, so both reads share one phase and the sweep speed changes
        // gradually.
        const float period = oldSettings.period * dd + newSettings.period * ee;
        return period > 1.0f ? 1.0f / period : 1.0f;
    };
    float c = stepFor(d, e);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t w = (m_Ring.position + i) % m_Ring.size;
        const float s = Sweep();
        dst[i] = e * Read(w, s * dNew) + d * Read(w, s * dOld);
        m_Phase += c;
        if (m_Phase >= 0.75f)
            m_Phase -= 1.0f;
        // If the stage ends inside the block, d stays at 0 and the remaining samples use the new
        // settings alone.
        if (d > 0.0f) {
            d -= 1.0f / float(kReverbStageLength);
            e = 1.0f - d;
            c = stepFor(d, e);
        }
    }
    m_Ring.Advance(n);
    if (n >= remaining)
        oldSettings = newSettings;
}

// ---- EchoLine

void EchoLine::Setup(uint32_t rate, DspCarver& carver, int stage)
{
    m_Ring.size = LinesRingSize(float(rate) * 0.25f);
    m_Ring.data = carver.Take(m_Ring.size);
    m_Ring.position = 0;
    m_Stage = stage;
}

void EchoLine::Clear()
{
    if (m_Ring.data)
        std::memset(m_Ring.data, 0, m_Ring.size * sizeof(float));
}

void EchoLine::Process(const EchoSettings& settings, const float* src, float* dst, uint32_t n)
{
    if (!m_Ring.data)
        return;
    alignas(16) float t[kReverbMaxBlock];
    const uint32_t p = m_Ring.position;
    // The echo is read before the block is written, so a delay shorter than n would reach samples
    // of the ring's previous lap.
    Kernel().ReadRingScaled(t, m_Ring, m_Ring.Back(p, settings.delay), settings.feedback, n);
    // src is stored before dst changes because ReverbEngine passes one buffer as both; the output
    // gain thus stays out of the feedback loop.
    Kernel().WriteRing(m_Ring, p, src, n);
    Kernel().AddIntoRing(m_Ring, p, t, n);
    // At gain 0 the ring is still fed, so an echo turned up later already has its past.
    if (settings.gain != 0.0f)
        Kernel().ScaleAdd(dst, t, settings.gain, n);
    m_Ring.Advance(n);
}

void EchoLine::ProcessCrossfade(EchoSettings& oldSettings, const EchoSettings& newSettings, const float* src,
                                float* dst, uint32_t n, uint32_t remaining)
{
    if (!m_Ring.data)
        return;
    alignas(16) float t[kReverbMaxBlock];
    const uint32_t p = m_Ring.position;
    const float L = float(kReverbStageLength);
    const float h = float(remaining) / L;
    // Both delays feed one loop during the fade, the old fading out and the new fading in.
    Kernel().ReadRingRamped(t, m_Ring, m_Ring.Back(p, oldSettings.delay), h * oldSettings.feedback,
                            -oldSettings.feedback / L, n);
    Kernel().AddFromRingRamped(t, m_Ring, m_Ring.Back(p, newSettings.delay), (1.0f - h) * newSettings.feedback,
                               newSettings.feedback / L, n);
    Kernel().WriteRing(m_Ring, p, src, n);
    Kernel().AddIntoRing(m_Ring, p, t, n);
    const float slope = (newSettings.gain - oldSettings.gain) / L;
    // The gain resumes where the stage stands: from 0.2 to 0.6 with 384 samples remaining, it
    // starts at 0.2 + 128 * 0.4 / 512 = 0.3.
    Kernel().RampScaleAdd(dst, t, oldSettings.gain + float(kReverbStageLength - remaining) * slope, slope, n);
    m_Ring.Advance(n);
    if (n >= remaining)
        oldSettings = newSettings;
}

// ---- AllpassPair

uint32_t AllpassPair::OddPrimeAtLeast(uint32_t k)
{
    // Only odd candidates and odd divisors up to the root are tried. A k of 965 is 5 * 193, so 967
    // is returned; a k of 0 or 1 gives 1.
    uint32_t v = k | 1u;
    for (;; v += 2) {
        if (v <= 3)
            return v;
        bool prime = true;
        const uint32_t root = uint32_t(std::sqrt(double(v)));
        for (uint32_t d = 3; d <= root; d += 2) {
            if (v % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime)
            return v;
    }
}

void AllpassPair::Setup(uint32_t rate, DspCarver& carver)
{
    // Prime lengths share no divisor, so the two lines' repeats rarely coincide. A rate of 44100
    // gives 967 and 311.
    m_Lines[0].length = OddPrimeAtLeast(uint32_t(uint64_t(rate) * 1051 / 48000));
    m_Lines[1].length = OddPrimeAtLeast(uint32_t(uint64_t(rate) * 337 / 48000));
    for (Line& l : m_Lines) {
        l.data = carver.Take(l.length);
        l.position = 0;
    }
}

void AllpassPair::Detach()
{
    for (Line& l : m_Lines)
        l = Line();
}

void AllpassPair::Clear()
{
    for (Line& l : m_Lines) {
        if (l.data)
            std::memset(l.data, 0, l.length * sizeof(float));
        l.position = 0;
    }
}

void AllpassPair::Process(float* buffer, uint32_t n)
{
    Line& a = m_Lines[0];
    Line& b = m_Lines[1];
    if (!a.data || !b.data)
        return;
    for (uint32_t i = 0; i < n; ++i) {
        // The slot at the position holds the oldest sample and must be read before it is
        // overwritten. An impulse of 1 leaves the first line as -0.7 at once and 0.51 one length
        // later.
        const float q1 = a.data[a.position];
        const float u1 = buffer[i] + 0.7f * q1;
        a.data[a.position] = u1;
        const float y1 = q1 - 0.7f * u1;
        const float q2 = b.data[b.position];
        const float u2 = y1 + 0.7f * q2;
        b.data[b.position] = u2;
        buffer[i] = q2 - 0.7f * u2;
        if (++a.position == a.length)
            a.position = 0;
        if (++b.position == b.length)
            b.position = 0;
    }
}
