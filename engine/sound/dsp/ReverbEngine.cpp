/*
 * Lays out the software reverb's memory and runs its signal path, one block of at most 128 samples
 * at a time. SetFormat must succeed before Process does anything: it runs Layout once to measure
 * and once to carve the single allocation. Process then takes the block through input filters,
 * combs, modulation, echo and all-passes to the late networks. While a settings change is fading,
 * the part whose stage number equals m_Stage blends m_Current towards m_Next by m_Countdown, and
 * the others run on m_Current.
 */
#include "engine/sound/dsp/ReverbEngine.h"

#include "engine/sound/dsp/DspConvert.h"
#include "engine/sound/dsp/DspMemory.h"

#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define REVERB_HAS_MXCSR 1
#endif

namespace {

// Decaying feedback lines would otherwise crawl through denormal numbers: the engine runs with
// flush-to-zero and denormals-are-zero set, and restores the caller's control word.
class ReverbDenormalGuard
{
public:
#ifdef REVERB_HAS_MXCSR
    ReverbDenormalGuard() : m_Saved(_mm_getcsr())
    {
        // 0x8000 is flush-to-zero and 0x0040 denormals-are-zero. They are or-ed in so that the
        // caller's rounding mode and exception masks stay in force.
        _mm_setcsr(m_Saved | 0x8040u);
    }
    ~ReverbDenormalGuard()
    {
        _mm_setcsr(m_Saved);
    }

private:
    unsigned int m_Saved;
#endif
};

bool ReverbFormatUsable(const ReverbFormat& f)
{
    if (f.channels < 1 || f.channels > 4 || f.rate < 8000 || f.rate > 192000)
        return false;
    // With the rate held to 192000 the limit is at most 768000, so the sums of lengths made in
    // Layout cannot overflow.
    const uint32_t limit = 4 * f.rate;
    if (f.inputLength > limit || f.lateLengthB > limit || f.lateLengthC > limit || f.lengthD > limit)
        return false;
    for (uint32_t e : f.lineLengths)
        if (e > limit)
            return false;
    return true;
}

} // namespace

ReverbEngine::~ReverbEngine()
{
    Free();
}

void ReverbEngine::Free()
{
    m_Allpass.Detach();
    DspFree(m_Memory);
    m_Memory = nullptr;
    // The combs, networks, modulation and echo are not detached here. The cleared m_Ready stops
    // Process, and the null m_Memory stops Clear, from running them until the next Layout.
    m_Ready = false;
    m_Input = DspRing();
    m_Late = DspRing();
    m_LateFeed = nullptr;
}

void ReverbEngine::Layout(DspCarver& carver)
{
    // Both passes must ask for the same amounts in the same order, so sizes may depend on m_Format
    // alone. Pointers set by the measuring pass are replaced by the carving pass.
    const ReverbFormat& f = m_Format;
    m_Input.size = DspUp4(f.inputLength < 4 ? 4 : f.inputLength);
    m_Input.data = carver.Take(m_Input.size);
    m_Input.position = 0;
    m_Late.size = DspUp4(f.lateLengthB + f.lateLengthC < 4 ? 4 : f.lateLengthB + f.lateLengthC);
    m_Late.data = carver.Take(m_Late.size);
    m_Late.position = 0;
    m_LateFeed = carver.Take(kReverbMaxBlock);
    m_InputFilters[0].ResetState();
    m_InputFilters[1].ResetState();
    // Stage 0 belongs to the two input filters, so numbering starts at 1 and the four combs take 1
    // to 4.
    int stage = 1;
    // A fifth of a second plus one 128-sample block, rounded up to a multiple of 4: 48000 gives
    // (9600 + 131) & ~3 = 9728.
    const uint32_t combSize = (uint32_t(double(f.rate) * 0.2) + 131u) & ~3u;
    for (TapComb& comb : m_Combs)
        comb.Setup(combSize, carver, stage++);
    m_LateReverb.Setup(f.channels, f.lineLengths, carver, stage);
    m_Reflections.Setup(f, carver, stage);
    m_Echo.Setup(f.rate, carver, stage++);
    m_Modulation.Setup(f.rate, carver, stage++);
    m_Allpass.Setup(f.rate, carver);
    m_StageCount = uint32_t(stage);
}

bool ReverbEngine::SetFormat(const ReverbFormat& format)
{
    // The m_Memory test matters after a failed allocation: m_Format already holds the new values
    // then, and a second call would otherwise report success without any rings.
    if (m_Memory && format.channels == m_Format.channels && format.rate == m_Format.rate &&
        format.inputLength == m_Format.inputLength && format.lateLengthB == m_Format.lateLengthB &&
        format.lateLengthC == m_Format.lateLengthC && format.lengthD == m_Format.lengthD)
        return true;
    m_Ready = false;
    Free();
    if (!ReverbFormatUsable(format))
        return false;
    m_Format = format;
    // The settings stay across a new format; they are made once.
    if (!m_Current && !Allocate())
        return false;
    DspCarver measure;
    Layout(measure);
    void* block = DspAlloc(measure.total + 15);
    if (!block)
        return false;
    m_Memory = block;
    DspCarver carve;
    // The 15 spare bytes allow rounding up to a 16-byte boundary: an address ending in 8 moves on
    // by 8. m_Memory keeps the unrounded pointer, which is the one to free.
    carve.cursor = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
    Layout(carve);
    m_Fading = false;
    // No part has stage -1, so a fade begun under the old layout cannot go on in the new one.
    m_Stage = -1;
    m_Countdown = -1;
    m_PreviousActive = false;
    m_Ready = true;
    return true;
}

void ReverbEngine::Clear()
{
    if (!m_Memory)
        return;
    m_InputFilters[0].ResetState();
    m_InputFilters[1].ResetState();
    std::memset(m_Input.data, 0, m_Input.size * sizeof(float));
    std::memset(m_Late.data, 0, m_Late.size * sizeof(float));
    std::memset(m_LateFeed, 0, kReverbMaxBlock * sizeof(float));
    m_Echo.Clear();
    m_Modulation.Clear();
    for (TapComb& comb : m_Combs)
        comb.Clear();
    m_LateReverb.Reset();
    m_Reflections.Reset();
    m_Allpass.Clear();
}

bool ReverbEngine::Process(const float* input, bool inputActive, float* const outputs[4], uint32_t n)
{
    if (!m_Ready || !m_Current || n == 0 || n > kReverbMaxBlock)
        return false;
    // Without input the filters must not read the null pointer.
    if (!input)
        inputActive = false;
    for (uint32_t c = 0; c < m_Format.channels; ++c)
        if (!outputs[c])
            return false;
    ReverbDenormalGuard guard;
    const DspKernel& k = Kernel();
    ReverbSettings& cur = *m_Current;
    const ReverbSettings& next = *m_Next;
    // The write index is kept from before Advance, because the combs locate their taps from the
    // start of this block.
    const uint32_t w = m_Input.position;
    alignas(16) float block[kReverbMaxBlock];

    if (!inputActive && m_PreviousActive) {
        // Input has just stopped: the last d samples in the ring are ramped from full level
        // towards 0 to avoid a step. A tap of 0 skips this, as the slope would divide by zero.
        uint32_t d = cur.earlyTaps[0].tapA < n ? cur.earlyTaps[0].tapA : n;
        if (d > m_Input.size)
            d = m_Input.size;
        if (d) {
            const uint32_t from = m_Input.Back(w, d);
            k.ReadRingRamped(block, m_Input, from, 1.0f, -1.0f / float(d), d);
            k.WriteRing(m_Input, from, block, d);
        }
        m_InputFilters[0].ResetState();
        m_InputFilters[1].ResetState();
    }
    if (Fades(0)) {
        m_InputFilters[0].RunCrossfade(cur.inputHighCut, next.inputHighCut, input, block, inputActive, n,
                                       uint32_t(m_Countdown));
        m_InputFilters[1].RunCrossfade(cur.inputLowCut, next.inputLowCut, block, block, inputActive, n,
                                       uint32_t(m_Countdown));
    } else {
        m_InputFilters[0].Run(cur.inputHighCut, input, block, inputActive, n);
        m_InputFilters[1].Run(cur.inputLowCut, block, block, inputActive, n);
    }
    // Input has just started, so the block rises from 0 to (n - 1) / n.
    if (inputActive && !m_PreviousActive)
        k.RampScaleInPlace(block, 0.0f, 1.0f / float(n), n);
    k.WriteRing(m_Input, w, block, n);
    m_Input.Advance(n);

    alignas(16) float tapSum[kReverbMaxBlock];
    std::memset(tapSum, 0, sizeof(float) * n);
    const uint32_t nc = m_Format.channels;
    for (int c = 0; c < 4; ++c) {
        // With two channels combs 0 and 2 feed output 0 and combs 1 and 3 output 1; with one
        // channel all four share it.
        float* out = outputs[uint32_t(c) % nc];
        if (Fades(m_Combs[c].GetStage()))
            m_Combs[c].ProcessCrossfade(cur.earlyTaps[c], next.earlyTaps[c], m_Input, w, tapSum, out, n,
                                        uint32_t(m_Countdown));
        else
            m_Combs[c].Process(cur.earlyTaps[c], m_Input, w, tapSum, out, n);
    }

    alignas(16) float lateIn[kReverbMaxBlock];
    ModulationSettings modCur{cur.modulationPeriod, cur.modulationDepth};
    if (Fades(m_Modulation.GetStage())) {
        const ModulationSettings modNext{next.modulationPeriod, next.modulationDepth};
        m_Modulation.ProcessCrossfade(modCur, modNext, tapSum, lateIn, n, uint32_t(m_Countdown));
        // ProcessCrossfade puts the new values into the local copy when the stage ends. Without
        // writing them back, the next block would return to the old settings; the echo below does
        // the same.
        cur.modulationPeriod = modCur.period;
        cur.modulationDepth = modCur.depth;
    } else {
        m_Modulation.Process(modCur, tapSum, lateIn, n);
    }
    EchoSettings echoCur{cur.echoDelay, cur.echoFeedback, cur.echoGain};
    if (Fades(m_Echo.GetStage())) {
        const EchoSettings echoNext{next.echoDelay, next.echoFeedback, next.echoGain};
        m_Echo.ProcessCrossfade(echoCur, echoNext, lateIn, lateIn, n, uint32_t(m_Countdown));
        cur.echoDelay = echoCur.delay;
        cur.echoFeedback = echoCur.feedback;
        cur.echoGain = echoCur.gain;
    } else {
        m_Echo.Process(echoCur, lateIn, lateIn, n);
    }
    m_Allpass.Process(lateIn, n);
    const uint32_t L = m_Late.position;
    // The networks read from L, so the block has to be in the ring before either of them runs.
    k.WriteRing(m_Late, L, lateIn, n);
    m_Late.Advance(n);

    if (m_Fading && m_LateReverb.OwnsStage(m_Stage))
        m_LateReverb.ProcessCrossfade(cur, next, m_Late, L, m_LateFeed, outputs, m_Stage, n, uint32_t(m_Countdown));
    else
        m_LateReverb.Process(cur, m_Late, L, m_LateFeed, outputs, n);
    if (m_Fading && m_Reflections.OwnsStage(m_Stage))
        m_Reflections.ProcessCrossfade(cur, next, m_Late, L, m_LateFeed, outputs, m_Stage, n, uint32_t(m_Countdown));
    else
        m_Reflections.Process(cur, m_Late, L, m_LateFeed, outputs, n);

    m_PreviousActive = inputActive;
    return true;
}
