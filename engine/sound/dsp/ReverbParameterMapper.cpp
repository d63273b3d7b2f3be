/*
 * Translates changed reverb properties into the gains, sample delays and filter coefficients that
 * the audio components read. Apply works through the dirty bits in one pass from top to bottom,
 * and a step whose result feeds later ones sets their bits as well, so the order of the blocks
 * matters. Pan weights are kept in the mapper between calls, so a level change alone can reuse the
 * last pan.
 */
#include "engine/sound/dsp/ReverbParameterMapper.h"

#include "engine/sound/dsp/DspConvert.h"

#include <cmath>

namespace {

const float kEarlyGainMultiplier[4] = {1.05f, 1.14f, 0.84f, 0.93f};
const float kCombFeedback[4] = {-0.4f, 0.4f, -0.4f, -0.4f};
const float kCombDelayMs[4] = {3.651f, 3.515f, 3.795f, 3.946f};
const float kTapSpacing[4] = {0.1052f, 0.0673f, 0.1737f, 0.2404f};
// Seconds added to reverbDelay, one pair for each late line.
const float kLateOffsetA[4] = {0.0f, 0.000839f, 0.004864f, 0.005624f};
const float kLateOffsetB[4] = {0.002449f, 0.002299f, 0.009637f, 0.009170f};
const float kLateSignA[4] = {1.0f, -1.0f, 1.0f, -1.0f};
const float kLateSignB[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
// One row per reflection line and one column per tap, in seconds before the environment scale is
// applied.
const float kSegmentOffsets[2][4] = {{0.0388f, 0.3684f, 0.5717f, 0.9417f}, {0.0206f, 0.3166f, 0.6408f, 0.8517f}};

// A sample count from a float expression; negative counts are 0.
uint32_t MapperSamples(float x)
{
    const int32_t v = DspFastToInt(x);
    return v < 0 ? 0u : uint32_t(v);
}

} // namespace

// Fills weights with pair or four-point panning; a count other than 2 or 4 can leave the table
// untouched. With four entries and two channels the pair repeats, matching lines that take outputs
// in turn: pan.x = 0.5 gives 0.25, 0.75, 0.25, 0.75.
void ComputePanWeights(const ReverbVector& pan, float* weights, int count, int channels)
{
    const int m = count < channels ? count : channels;
    if (m == 2 || (m == 1 && count == 2)) {
        // One output channel: the pair formula serves the two-entry table (its entries sum to 1).
        for (int k = 0; k + 1 < count; k += 2) {
            weights[k] = (1.0f - pan.x) / 2.0f;
            weights[k + 1] = (1.0f + pan.x) / 2.0f;
        }
        return;
    }
    if (count != 4)
        return;
    static const float kPoints[4][2] = {{-0.707f, 0.707f}, {0.707f, 0.707f}, {-0.707f, -0.707f}, {0.707f, -0.707f}};
    float q[4];
    for (int k = 0; k < 4; ++k) {
        const float dx = pan.x - kPoints[k][0], dz = pan.z - kPoints[k][1];
        q[k] = dx * dx + dz * dz;
    }
    for (int k = 0; k < 4; ++k) {
        // A pan exactly on a point gets all the weight there, as the inverse below would divide by
        // zero.
        if (q[k] == 0.0f) {
            for (int j = 0; j < 4; ++j)
                weights[j] = j == k ? 1.0f : 0.0f;
            return;
        }
    }
    float sum = 0.0f;
    // Weights follow the inverse squared distance and sum to 1. For x = 0, z = 0.707 the two near
    // points get about 0.417 each and the far ones 0.083.
    for (float v : q)
        sum += 1.0f / v;
    for (int k = 0; k < 4; ++k)
        weights[k] = (1.0f / q[k]) / sum;
}

void ReverbParameterMapper::Apply(ReverbSettings& s, ReverbProperties& properties)
{
    if (!m_Format || properties.dirty == 0)
        return;
    // The record's fields are open to writes that bypass the setters: the maths works on a copy
    // held to the setters' ranges, so no division by zero or overflow reaches the settings.
    ReverbProperties p = properties;
    p.SetDecayTime(properties.decayTime);
    p.SetDecayLFRatio(properties.decayLFRatio);
    p.SetDecayHFRatio(properties.decayHFRatio);
    p.SetLFReference(properties.lfReference);
    p.SetHFReference(properties.hfReference);
    p.SetReflections(properties.reflections);
    p.SetReflectionsDelay(properties.reflectionsDelay);
    p.SetReverb(properties.reverb);
    p.SetReverbDelay(properties.reverbDelay);
    p.SetDiffusion(properties.diffusion);
    p.SetDensity(properties.density);
    p.SetEchoTime(properties.echoTime);
    p.SetEchoDepth(properties.echoDepth);
    p.SetModulationTime(properties.modulationTime);
    p.SetModulationDepth(properties.modulationDepth);
    p.SetReflectionsPan(properties.reflectionsPan);
    p.SetReverbPan(properties.reverbPan);
    p.SetEnvironmentSize(properties.environmentSize);
    // Puts back the caller's bits, whatever the setters did to the copy's. Bits added below stay
    // in the copy, while the caller's record is cleared.
    p.dirty = properties.dirty;
    properties.dirty = 0;
    const float R = float(m_Format->rate);
    const int nc = int(m_Format->channels);
    const uint32_t B = m_Format->lateLengthB;
    const uint32_t C = m_Format->lateLengthC;
    const uint32_t C4 = C / 4;
    const float D = float(m_Format->lengthD);
    uint32_t& dirty = p.dirty;
    const auto T = [R](float t) { return MapperSamples(R * t); };

    if (dirty & 0x1) {
        const float e = p.environmentSize;
        // The branches meet at both ends: 0.9 gives 1/17 and 2.5 gives 1. A size of 1.65 gives
        // 0.5, or lines of half a second.
        const float a = e < 0.9f ? 1.0f / 17.0f : (e < 2.5f ? (e - 0.8f) * 10.0f / 17.0f : 1.0f);
        for (ReflectionLineSettings& line : s.reflectionLines)
            line.length = DspUp4(MapperSamples(R * a));
        float prev = 0.0f;
        uint32_t largest = 0;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 2; ++j) {
                int64_t k = DspFastToInt(R * (kSegmentOffsets[j][i] - prev) * a);
                // Distance from the further tap of the previous column. The cap keeps the tap 128
                // samples short of the point where ReflectionNetwork::Run writes this segment's
                // filtered block.
                const int64_t cap = int64_t(C4) - 128;
                if (k > cap)
                    k = cap;
                if (k < 0)
                    k = 0;
                const float b = i == 0 ? a : 1.0f;
                const uint32_t tap = DspUp4(MapperSamples(float(uint32_t(i) * C4) + float(k) + b * float(B)));
                s.reflectionLines[j].taps[i] = tap;
                // Taps grow with i, so segmentTaps[i] ends up as the further of the two lines'
                // taps in that column.
                if (i < 3 && tap > largest) {
                    s.segmentTaps[i] = tap;
                    largest = tap;
                }
            }
            prev = std::fmax(0.0f, std::fmax(kSegmentOffsets[0][i], kSegmentOffsets[1][i]));
        }
        // The decay gains depend on the lengths and taps just set, hence 0x100 among the bits.
        dirty |= 0x8000 | 0x1000 | 0x100 | 0x4 | 0x2;
    }
    if (dirty & 0x2)
        dirty |= 0x4;
    if (dirty & 0x4) {
        for (int k = 0; k < 4; ++k) {
            s.lateLines[k].tapGainA = kLateSignA[k] * p.diffusion;
            s.lateLines[k].tapGainB = kLateSignB[k] * p.density * p.diffusion;
        }
        // Diffusion moves signal out of the reflection lines: at 0.5 the inputs are 0.26 and 0.275
        // and the feed is at its peak of 0.5; at 1 all three are 0.
        const float b = 1.0f - p.diffusion;
        s.reflectionLines[0].inputGain = 0.52f * b;
        s.reflectionLines[1].inputGain = 0.55f * b;
        s.reflectionLines[0].feedGain = s.reflectionLines[1].feedGain = 2.0f * p.diffusion * b;
        dirty |= 0x8000 | 0x1000;
    }
    if (dirty & 0x48) {
        s.inputLowCut.gain = 1.0f;
        DesignLowCut(s.inputLowCut, p.roomLF, p.lfReference, R);
    }
    if (dirty & 0x90)
        DesignHighCut(s.inputHighCut, p.roomHF, p.hfReference, R);
    if (dirty & 0x20000) {
        s.echoDelay = DspUp4(T(p.echoTime));
        // The echo feedback is worked out from echoTime in the decay block.
        dirty |= 0x100;
    }
    if (dirty & 0x40000)
        dirty |= 0x8000;
    if (dirty & 0x718) {
        // With N = R * decayTime, the gain exp(-N / d) comes to about 0.001, whatever the rate.
        const float d = R * p.decayTime * 0.14476484f;
        const auto decaySet = [&](ReverbCoefficientSet& set, float N) {
            set.gain = std::exp(-N / d);
            // Multiplied by set.gain this leaves exp(-N / (d * ratio)), the decay for a time
            // scaled by the ratio. A ratio of 1 gives a shelf gain of 1.
            const float gLF = std::exp(N * (p.decayLFRatio - 1.0f) / (d * p.decayLFRatio));
            const float gHF = std::exp(N * (p.decayHFRatio - 1.0f) / (d * p.decayHFRatio));
            DesignDecayShelves(set, gLF, p.lfReference, gHF, p.hfReference, R);
        };
        for (int k = 0; k < 4; ++k)
            decaySet(s.lateLines[k].decay, float(m_Format->lineLengths[k]));
        for (ReflectionLineSettings& line : s.reflectionLines)
            decaySet(line.decay, float(line.length));
        for (int a = 0; a < 3; ++a) {
            // Mean distance from where a filtered segment is written to the next taps of the two
            // lines. With B = 100, C4 = 1000 and taps 1300 and 1200, N is 1250 - 1100 = 150.
            // Signed 64-bit maths keeps the subtraction from wrapping.
            const int64_t N = (int64_t(s.reflectionLines[0].taps[a + 1]) + s.reflectionLines[1].taps[a + 1]) / 2 -
                              int64_t(B) - int64_t(a + 1) * int64_t(C4);
            decaySet(s.segmentSets[a], float(N));
        }
        s.echoFeedback = std::exp(-R * p.echoTime / d);
    }
    if (dirty & 0x80000)
        s.modulationPeriod = R * p.modulationTime;
    if (dirty & 0x180000) {
        // Depth scales with modulationTime too, so a change of either property recomputes it.
        const float depth = R * p.modulationDepth * p.modulationTime * 0.035014085f;
        s.modulationDepth = depth > D ? D : depth;
    }
    const float sDelay = 20.0f * p.reverbDelay + 1.0f;
    const auto reverbDelayStep = [&] {
        for (int k = 0; k < 4; ++k) {
            s.earlyTaps[k].combFeedback = kCombFeedback[k];
            // At 48000 with reverbDelay 0.05, sDelay is 2 and the first comb delay is 350.5
            // samples, rounded up to 352.
            s.earlyTaps[k].combDelay = DspUp4(MapperSamples(R * kCombDelayMs[k] * sDelay * 0.001f));
            s.lateLines[k].tapA = DspUp4(T(p.reverbDelay + kLateOffsetA[k]));
            s.lateLines[k].tapB = DspUp4(T(p.reverbDelay + kLateOffsetB[k]));
        }
    };
    if (dirty & 0x10000)
        reverbDelayStep();
    if (dirty & 0x12000) {
        for (int k = 0; k < 4; ++k) {
            s.earlyTaps[k].tapA = DspUp4(T(p.reflectionsDelay));
            // The spacing grows with reverbDelay, which is why 0x10000 also brings control here.
            s.earlyTaps[k].tapB = DspUp4(s.earlyTaps[k].tapA + MapperSamples(R * sDelay * kTapSpacing[k] * 0.1f));
        }
        reverbDelayStep();
    }
    if (dirty & 0x800)
        ComputePanWeights(p.reflectionsPan, m_ReflectionsPanWeights, 4, nc);
    if (dirty & 0x1800)
        for (int k = 0; k < 4; ++k)
            s.earlyTaps[k].outputGain = p.reflections * 0.25f * m_ReflectionsPanWeights[k] * kEarlyGainMultiplier[k];
    if (dirty & 0x4000) {
        // The table of four serves the late lines and the pair serves the two reflection lines.
        ComputePanWeights(p.reverbPan, m_ReverbPanWeights, 4, nc);
        ComputePanWeights(p.reverbPan, m_ReverbPanPair, 2, nc);
    }
    if (dirty & 0xc000) {
        const float f = p.reverb * 0.1f;
        for (int k = 0; k < 4; ++k)
            s.lateLines[k].outputGain = f * m_ReverbPanWeights[k];
        for (int j = 0; j < 2; ++j)
            s.reflectionLines[j].outputGain = f * m_ReverbPanPair[j];
        // Limited to 1: diffusion 0.5 with depth 0.8 gives 1.2 and is cut to 1.
        const float echo = (2.0f - p.diffusion) * p.echoDepth;
        s.echoGain = echo > 1.0f ? 1.0f : echo;
    }
    // room did not go through a setter above, so its lower limit is applied here.
    if (dirty & 0x20)
        s.inputHighCut.gain = DspMillibelsToGain(p.room < -9999 ? -10000 : p.room);
}
