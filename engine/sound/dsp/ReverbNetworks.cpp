/*
 * Renders a reverb's early taps, later reflections and tail block by block, adding into the
 * caller's output buffers. The tap combs read the input ring and also sum into tapSum; the
 * reflection network filters the late ring in place, runs two comb lines from it and fills
 * lateFeed, which the four-line tail then takes in, so the network has to run before the tail. The
 * input and late rings are never advanced here. In a fade stage one part blends old and new
 * settings over 512 samples and then stores the new ones in the old, while the other parts run on
 * the old settings.
 */
#include "engine/sound/dsp/ReverbNetworks.h"

#include "engine/sound/dsp/DspConvert.h"

#include <cstring>

namespace {
constexpr float kNetStage = float(kReverbStageLength);

// The weight of the old settings at the start of a block, falling 1/512 a sample.
inline float NetOldWeight(uint32_t remaining)
{
    return float(remaining) / kNetStage;
}
} // namespace

// ---- TapComb

void TapComb::Setup(uint32_t size, DspCarver& carver, int stage)
{
    // The floor of 4 keeps the size nonzero for the modulo in ProcessCrossfade.
    m_Ring.size = size < 4 ? 4 : size;
    m_Ring.data = carver.Take(m_Ring.size);
    m_Ring.position = 0;
    m_Stage = stage;
}

// Only the samples are zeroed; the position may stay, since a ring of zeros reads the same from
// any point.
void TapComb::Clear()
{
    if (m_Ring.data)
        std::memset(m_Ring.data, 0, m_Ring.size * sizeof(float));
}

// Runs the feedback comb t = combFeedback * ring[combDelay back] + tapA + tapB a block at a time.
// The whole block is read from the ring before any of it is written, so combDelay must be at least
// n, and n must fit in kReverbMaxBlock.
void TapComb::Process(const EarlyTapSettings& e, const DspRing& input, uint32_t s, float* tapSum, float* output,
                      uint32_t n)
{
    if (!m_Ring.data)
        return;
    alignas(16) float x[kReverbMaxBlock];
    alignas(16) float t[kReverbMaxBlock];
    const DspKernel& k = Kernel();
    k.ReadRing(x, input, input.Back(s, e.tapA), n);
    // tapSum receives the tapA signal alone, before tapB and the comb's feedback join it.
    k.Add(tapSum, x, n);
    k.ReadRingScaled(t, m_Ring, m_Ring.Back(m_Ring.position, e.combDelay), e.combFeedback, n);
    k.Add(t, x, n);
    k.AddFromRing(t, input, input.Back(s, e.tapB), n);
    k.WriteRing(m_Ring, m_Ring.position, t, n);
    k.ScaleAdd(output, t, e.outputGain, n);
    m_Ring.Advance(n);
}

// Works sample by sample, so a value written here can be read back within the same block. Both
// settings read the one ring and their blend is stored in it, so no second ring is needed for the
// fade.
void TapComb::ProcessCrossfade(EarlyTapSettings& o, const EarlyTapSettings& w, const DspRing& input, uint32_t s,
                               float* tapSum, float* output, uint32_t n, uint32_t remaining)
{
    if (!m_Ring.data)
        return;
    alignas(16) float own[kReverbMaxBlock];
    // With 512 remaining the old weight starts at 1. A block of 256 ends on 257/512 and the next,
    // with 256 remaining, starts on 256/512, so the ramp runs evenly across blocks.
    float u = NetOldWeight(remaining);
    const uint32_t p = m_Ring.position;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = (s + i) % (input.size ? input.size : 1);
        const float inOldA = input.data[input.Back(at, o.tapA)];
        const float inNewA = input.data[input.Back(at, w.tapA)];
        const float inOldB = input.data[input.Back(at, o.tapB)];
        const float inNewB = input.data[input.Back(at, w.tapB)];
        const uint32_t q = (p + i) % m_Ring.size;
        tapSum[i] += u * inOldA + (1.0f - u) * inNewA;
        const float tOld = o.combFeedback * m_Ring.data[m_Ring.Back(q, o.combDelay)] + inOldA + inOldB;
        const float tNew = w.combFeedback * m_Ring.data[m_Ring.Back(q, w.combDelay)] + inNewA + inNewB;
        own[i] = u * tOld + (1.0f - u) * tNew;
        m_Ring.data[q] = own[i];
        output[i] += u * o.outputGain * tOld + (1.0f - u) * w.outputGain * tNew;
        u -= 1.0f / kNetStage;
        // Should the block outlast the fade, the old weight stays at 1/512 instead of turning
        // negative.
        if (u < 1.0f / kNetStage)
            u = 1.0f / kNetStage;
    }
    m_Ring.Advance(n);
    // Once the fade ends in this block the caller's old settings become the new ones, ready for
    // the plain form.
    if (n >= remaining)
        o = w;
}

// ---- LateReverb

void LateReverb::Setup(uint32_t channels, const uint32_t lengths[4], DspCarver& carver, int& stage)
{
    // At least 1, because Run takes the output index modulo this count.
    m_Channels = channels < 1 ? 1 : channels;
    m_FirstStage = stage;
    for (int k = 0; k < 4; ++k) {
        Line& l = m_Lines[k];
        // Adds 128 and rounds up to a multiple of 4: a length of 1000 gives 1128, and 1001 gives
        // 1132.
        l.ring.size = (lengths[k] + 131u) & ~3u;
        l.ring.data = carver.Take(l.ring.size);
        l.ring.position = 0;
        l.filter.ResetState();
        // One stage number per line, so the caller's counter comes back four higher, matching
        // OwnsStage.
        ++stage;
    }
}

void LateReverb::Reset()
{
    for (Line& l : m_Lines) {
        if (l.ring.data)
            std::memset(l.ring.data, 0, l.ring.size * sizeof(float));
        l.filter.ResetState();
    }
}

// Serves both forms: newSettings is read only for the line that equals fadingLine, so it may be
// null when that is -1. Each line is read, filtered, given its late taps and sent to an output;
// then all four are mixed and written back.
void LateReverb::Run(ReverbSettings& oldSettings, const ReverbSettings* newSettings, const DspRing& late, uint32_t s,
                     const float* lateFeed, float* const outputs[4], int fadingLine, uint32_t n, uint32_t remaining)
{
    if (!m_Lines[0].ring.data)
        return;
    const DspKernel& k = Kernel();
    alignas(16) float x[4][kReverbMaxBlock];
    // Reading at the write position yields the oldest samples, so a line's delay is its whole ring
    // size. The same slots take the new block at the end.
    for (int l = 0; l < 4; ++l)
        k.ReadRing(x[l], m_Lines[l].ring, m_Lines[l].ring.position, n);
    if (fadingLine < 0) {
        float* states[4] = {m_Lines[0].filter.StateA(), m_Lines[1].filter.StateA(), m_Lines[2].filter.StateA(),
                            m_Lines[3].filter.StateA()};
        const ReverbCoefficientSet* sets[4] = {&oldSettings.lateLines[0].decay, &oldSettings.lateLines[1].decay,
                                               &oldSettings.lateLines[2].decay, &oldSettings.lateLines[3].decay};
        RunFourSections(&x[0][0], states, sets, n);
    } else {
        // The lines not fading use oldSettings, which already holds the new values for every line
        // whose stage is over.
        for (int l = 0; l < 4; ++l) {
            if (l == fadingLine)
                m_Lines[l].filter.RunCrossfade(oldSettings.lateLines[l].decay, newSettings->lateLines[l].decay, x[l],
                                               x[l], true, n, remaining);
            else
                m_Lines[l].filter.Run(oldSettings.lateLines[l].decay, x[l], x[l], true, n);
        }
    }
    for (int l = 0; l < 4; ++l) {
        LateLineSettings& o = oldSettings.lateLines[l];
        float* out = outputs[uint32_t(l) % m_Channels];
        if (l != fadingLine) {
            // The late taps join after the decay filter but before the output and the mix, so they
            // are heard at once and also recirculate.
            k.AddFromRingScaled(x[l], late, late.Back(s, o.tapA), o.tapGainA, n);
            k.AddFromRingScaled(x[l], late, late.Back(s, o.tapB), o.tapGainB, n);
            k.ScaleAdd(out, x[l], o.outputGain, n);
            continue;
        }
        const LateLineSettings& w = newSettings->lateLines[l];
        const float d = NetOldWeight(remaining);
        // The old taps fade out while the new ones fade in, each with its own gain. Start values
        // come from remaining, so a fade split over several blocks stays continuous.
        k.AddFromRingRamped(x[l], late, late.Back(s, o.tapA), d * o.tapGainA, -o.tapGainA / kNetStage, n);
        k.AddFromRingRamped(x[l], late, late.Back(s, w.tapA), (1.0f - d) * w.tapGainA, w.tapGainA / kNetStage, n);
        k.AddFromRingRamped(x[l], late, late.Back(s, o.tapB), d * o.tapGainB, -o.tapGainB / kNetStage, n);
        k.AddFromRingRamped(x[l], late, late.Back(s, w.tapB), (1.0f - d) * w.tapGainB, w.tapGainB / kNetStage, n);
        const float slope = (w.outputGain - o.outputGain) / kNetStage;
        // Going from 0.2 to 0.6 with 256 samples remaining, the gain starts at 0.2 + 256 * 0.4 /
        // 512 = 0.4.
        k.RampScaleAdd(out, x[l], o.outputGain + float(kReverbStageLength - remaining) * slope, slope, n);
        if (n >= remaining) {
            // The decay set was handed over by the filter's own cross-fade.
            const ReverbCoefficientSet decay = o.decay;
            o = w;
            o.decay = decay;
        }
    }
    // own_k = feed + 0.5 x_k - 0.5 (sum of the others) = feed + x_k - 0.5 (sum of all).
    alignas(16) float half[kReverbMaxBlock];
    // For x = (1, 0, 0, 0) this is -0.5, and the lines become (0.5, -0.5, -0.5, -0.5). The energy
    // is still 1, so the mix neither builds up nor drains the tail; the filters' decay does that.
    for (uint32_t i = 0; i < n; ++i)
        half[i] = -0.5f * (x[0][i] + x[1][i] + x[2][i] + x[3][i]);
    for (int l = 0; l < 4; ++l) {
        k.Add(x[l], half, n);
        k.Add(x[l], lateFeed, n);
        k.WriteRing(m_Lines[l].ring, m_Lines[l].ring.position, x[l], n);
        m_Lines[l].ring.Advance(n);
    }
}

void LateReverb::Process(ReverbSettings& settings, const DspRing& late, uint32_t s, const float* lateFeed,
                         float* const outputs[4], uint32_t n)
{
    Run(settings, nullptr, late, s, lateFeed, outputs, -1, n, 0);
}

void LateReverb::ProcessCrossfade(ReverbSettings& oldSettings, const ReverbSettings& newSettings, const DspRing& late,
                                  uint32_t s, const float* lateFeed, float* const outputs[4], int stage, uint32_t n,
                                  uint32_t remaining)
{
    // Turns the stage into a line index, 0 to 3 for the stages OwnsStage accepts.
    Run(oldSettings, &newSettings, late, s, lateFeed, outputs, stage - m_FirstStage, n, remaining);
}

// ---- ReflectionNetwork

void ReflectionNetwork::Setup(const ReverbFormat& format, DspCarver& carver, int& stage)
{
    m_B = format.lateLengthB;
    m_C = format.lateLengthC;
    m_Channels = format.channels < 1 ? 1 : format.channels;
    for (ReverbFilter& f : m_Segments)
        f.ResetState();
    // The three segment filters share one stage and each line takes its own, which gives parts 0,
    // 1 and 2 in Run.
    m_SegmentStage = stage++;
    for (Line& l : m_Lines) {
        // At a rate of 48000 this is 48128: room for a line of one second, the longest the mapper
        // sets, plus 128 samples.
        l.ring.size = (format.rate + 131u) & ~3u;
        l.ring.data = carver.Take(l.ring.size);
        l.ring.position = 0;
        l.filter.ResetState();
        ++stage;
    }
}

void ReflectionNetwork::Reset()
{
    for (ReverbFilter& f : m_Segments)
        f.ResetState();
    for (Line& l : m_Lines) {
        l.filter.ResetState();
        if (l.ring.data)
            std::memset(l.ring.data, 0, l.ring.size * sizeof(float));
    }
}

// fadingPart: -1 none, 0 the segment filters, 1 and 2 the two lines.
void ReflectionNetwork::Run(ReverbSettings& oldSettings, const ReverbSettings* newSettings, DspRing& late, uint32_t s,
                            float* lateFeed, float* const outputs[4], int fadingPart, uint32_t n, uint32_t remaining)
{
    // Without memory or a late ring nothing is rendered, and lateFeed keeps what the caller had in
    // it.
    if (!m_Lines[0].ring.data || !late.size)
        return;
    const DspKernel& k = Kernel();
    alignas(16) float buf[kReverbMaxBlock];
    const float d = NetOldWeight(remaining);
    for (int a = 0; a < 3; ++a) {
        // Each pass reads the late ring at a segment tap, filters the block and writes it back G
        // samples behind s, so older samples have passed through more filters. With m_B = 100 and
        // m_C = 4000, G is 1100, 2100 and 3100.
        const uint32_t G = DspUp4(uint32_t(a + 1) * m_C / 4 + m_B);
        if (fadingPart == 0) {
            k.ReadRingRamped(buf, late, late.Back(s, oldSettings.segmentTaps[a]), d, -1.0f / kNetStage, n);
            k.AddFromRingRamped(buf, late, late.Back(s, newSettings->segmentTaps[a]), 1.0f - d, 1.0f / kNetStage, n);
            m_Segments[a].RunCrossfade(oldSettings.segmentSets[a], newSettings->segmentSets[a], buf, buf, true, n,
                                       remaining);
        } else {
            k.ReadRing(buf, late, late.Back(s, oldSettings.segmentTaps[a]), n);
            m_Segments[a].Run(oldSettings.segmentSets[a], buf, buf, true, n);
        }
        k.WriteRing(late, late.Back(s, G), buf, n);
    }
    // Only the taps are copied, after the loop has used both sets for all three segments; the
    // coefficient sets are left to the filters' cross-fades.
    if (fadingPart == 0 && n >= remaining)
        std::memcpy(oldSettings.segmentTaps, newSettings->segmentTaps, sizeof(oldSettings.segmentTaps));
    // Cleared here because both lines add into it below.
    std::memset(lateFeed, 0, n * sizeof(float));
    for (int j = 0; j < 2; ++j) {
        Line& line = m_Lines[j];
        ReflectionLineSettings& o = oldSettings.reflectionLines[j];
        float* out = outputs[uint32_t(j) % m_Channels];
        alignas(16) float q[kReverbMaxBlock];
        alignas(16) float dd[kReverbMaxBlock];
        const uint32_t p = line.ring.position;
        if (fadingPart != j + 1) {
            k.ReadRing(q, late, late.Back(s, o.taps[0]), n);
            for (int t = 1; t < 4; ++t)
                k.AddFromRing(q, late, late.Back(s, o.taps[t]), n);
            // The two lines' feeds add into the one late feed block.
            k.ScaleAdd(lateFeed, q, o.feedGain, n);
            // The comb reads the block before writing it, so the line length must be at least n.
            k.ReadRing(dd, line.ring, line.ring.Back(p, o.length), n);
            k.ScaleAdd(dd, q, o.inputGain, n);
            line.filter.Run(o.decay, dd, buf, true, n);
            k.WriteRing(line.ring, p, buf, n);
            // The output takes dd, the signal ahead of the decay filter; the filtered buf only
            // goes back into the ring.
            k.ScaleAdd(out, dd, o.outputGain, n);
        } else {
            const ReflectionLineSettings& w = newSettings->reflectionLines[j];
            const float up = 1.0f / kNetStage;
            // Samples of the fade already rendered, from which each gain ramp below finds its
            // start.
            const float done = float(kReverbStageLength - remaining);
            k.ReadRingRamped(q, late, late.Back(s, o.taps[0]), d, -up, n);
            k.AddFromRingRamped(q, late, late.Back(s, w.taps[0]), 1.0f - d, up, n);
            for (int t = 1; t < 4; ++t) {
                k.AddFromRingRamped(q, late, late.Back(s, o.taps[t]), d, -up, n);
                k.AddFromRingRamped(q, late, late.Back(s, w.taps[t]), 1.0f - d, up, n);
            }
            const float feedSlope = (w.feedGain - o.feedGain) / kNetStage;
            k.RampScaleAdd(lateFeed, q, o.feedGain + done * feedSlope, feedSlope, n);
            // A change of length fades between two read points in the same ring, so the delay does
            // not jump.
            k.ReadRingRamped(dd, line.ring, line.ring.Back(p, o.length), d, -up, n);
            k.AddFromRingRamped(dd, line.ring, line.ring.Back(p, w.length), 1.0f - d, up, n);
            const float inSlope = (w.inputGain - o.inputGain) / kNetStage;
            k.RampScaleAdd(dd, q, o.inputGain + done * inSlope, inSlope, n);
            line.filter.RunCrossfade(o.decay, w.decay, dd, buf, true, n, remaining);
            k.WriteRing(line.ring, p, buf, n);
            const float outSlope = (w.outputGain - o.outputGain) / kNetStage;
            k.RampScaleAdd(out, dd, o.outputGain + done * outSlope, outSlope, n);
            if (n >= remaining) {
                const ReverbCoefficientSet decay = o.decay;
                o = w;
                o.decay = decay;
            }
        }
        line.ring.Advance(n);
    }
}

void ReflectionNetwork::Process(ReverbSettings& settings, DspRing& late, uint32_t s, float* lateFeed,
                                float* const outputs[4], uint32_t n)
{
    Run(settings, nullptr, late, s, lateFeed, outputs, -1, n, 0);
}

void ReflectionNetwork::ProcessCrossfade(ReverbSettings& oldSettings, const ReverbSettings& newSettings, DspRing& late,
                                         uint32_t s, float* lateFeed, float* const outputs[4], int stage, uint32_t n,
                                         uint32_t remaining)
{
    Run(oldSettings, &newSettings, late, s, lateFeed, outputs, stage - m_SegmentStage, n, remaining);
}
