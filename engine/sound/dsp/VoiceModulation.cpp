/*
 * Advances a voice's volume envelope, pitch envelope, vibrato and tremolo one block at a time, and
 * supplies the conversions from gains, pitch and direction to mixer values. SetRecords comes
 * before Start, which loads the delays; then Step runs once per block, and Release moves the
 * envelopes into their release stage. Stage bits in m_State choose the branch, while counters hold
 * the blocks left in a timed stage. Times become block counts through ModBlocks, and changes in
 * pitch become per-block multipliers, so a step costs a multiplication instead of a power.
 */
#include "engine/sound/dsp/VoiceModulation.h"

#include "engine/sound/dsp/DspConvert.h"

#include <cmath>

namespace {
// Equals 2^-15, the level at which a volume envelope counts as silent and to which ModDecayFactor
// falls over its full time.
constexpr float kModQuiet = 1.0f / 32768.0f;
// One day in blocks of 128 samples, 29767500; the product before the division exceeds 32 bits,
// hence the LL.
constexpr int32_t kModMaxBlocks = int32_t(44100LL * 86400 / 128);

// 2^x held to a finite float (a hostile depth must not make the pitch infinite).
float ModExp2(float x)
{
    return std::exp2(DspClamp(DspFinite(x, 0.0f), -60.0f, 60.0f));
}
} // namespace

int32_t ModBlocks(float t, uint32_t blockLength)
{
    // Written as a negated comparison so that a not-a-number also gives 0 blocks.
    if (!(t > 0.0f) || blockLength == 0)
        return 0;
    const double b = double(t) * 44100.0 / double(blockLength);
    // The limit is tested before the cast, since converting an infinite or huge double to int32_t
    // is undefined. One second in blocks of 128 gives 344.53, cut to 344.
    return b >= double(kModMaxBlocks) ? kModMaxBlocks : int32_t(b);
}

float ModLinearStep(float a, float b, float t)
{
    const int32_t n = ModBlocks(t);
    // A time shorter than one block makes the whole change in a single step.
    return n ? (b - a) / float(n) : b - a;
}

// The per-block factor that takes level 1 down to 2^-15 in n blocks. With no blocks it is 0, which
// silences the level at the next multiplication.
float ModDecayFactor(float t)
{
    const int32_t n = ModBlocks(t);
    return n ? std::exp2(-15.0f / float(n)) : 0.0f;
}

// The per-block multiplier that moves an exponent from a to b: one octave over 100 blocks gives
// 2^0.01, about 1.007.
float ModOctaveStep(float a, float b, float t)
{
    const int32_t n = ModBlocks(t);
    return n ? ModExp2((b - a) / float(n)) : ModExp2(b - a);
}

// Keeps the pointers without copying, so the records must outlive their use here. Null switches
// that modulation off.
void VoiceModulator::SetRecords(const VolumeEnvelope* volume, const PitchEnvelope* pitch, const VibratoLfo* vibrato,
                                const TremoloLfo* tremolo)
{
    m_Vol = volume;
    m_Pitch = pitch;
    m_Vib = vibrato;
    m_Trem = tremolo;
}

// Overwrites all stage bits, so a reused voice begins again in its delays. With a volume envelope
// the level starts at 0 for the attack, without one at 1.
void VoiceModulator::Start()
{
    m_State = kModFirstPass;
    m_Level = m_Vol ? 0.0f : 1.0f;
    m_VolStep = 0.0f;
    m_VolCounter = m_Vol ? ModBlocks(m_Vol->delay) : 0;
    m_PitchMul = m_FilterMul = 1.0f;
    m_PitchStep = m_FilterStep = 1.0f;
    m_PitchCounter = m_Pitch ? ModBlocks(m_Pitch->delay) : 0;
    SetupVibrato();
    SetupTremolo();
}

void VoiceModulator::Release()
{
    // Clears the current stages but not the level or the multipliers, so the release begins from
    // wherever the envelopes stand.
    m_State &= ~(kModVolumeMask | kModPitchMask | kModReleasing);
    if (m_Vol) {
        m_State |= kModReleasing;
        m_VolStep = ModDecayFactor(m_Vol->release);
    }
    if (m_Pitch) {
        m_State |= kModPitchReleasing;
        const PitchEnvelope& e = *m_Pitch;
        if (e.pitchDepth != 0.0f)
            m_PitchStep = ModOctaveStep(e.pitchDepth, 0.0f, e.release);
        if (e.filterDepth != 0.0f)
            m_FilterStep = ModOctaveStep(e.filterDepth, 0.0f, e.release);
        // One counter serves both multipliers; the pitch sets it, or the filter when the pitch has
        // no depth.
        const float mul = e.pitchDepth != 0.0f ? m_PitchMul : m_FilterMul;
        const float step = e.pitchDepth != 0.0f ? m_PitchStep : m_FilterStep;
        // Blocks until the multiplier is back at 1; a flat step or multiplier ends at once.
        const double blocks = -std::log10(double(mul)) / std::log10(double(step));
        // A multiplier of 2 with a step of 2^-0.01 needs 100 blocks, one of 2^0.5 just 50, so a
        // release from part depth is shorter. The cap keeps the cast within int32_t.
        m_PitchCounter = std::isfinite(blocks) && blocks > 0.0 ? int32_t(blocks < 1e9 ? blocks : 1e9) : 0;
    }
}

// Returns true when the level has to be applied again. Several stages can pass in one call: a
// delay or hold that has run out falls through into the next stage, so no block is lost between
// them.
bool VoiceModulator::StepVolumeEnvelope(bool recompute)
{
    if (!m_Vol) {
        if (recompute) {
            m_Level = 1.0f;
            return true;
        }
        return false;
    }
    const VolumeEnvelope& e = *m_Vol;
    if (m_State & kModReleasing) {
        if (recompute)
            m_VolStep = ModDecayFactor(e.release);
        // A falling product would stay above 0 for very long, so it is cut at the quiet level and
        // the envelope marked as finished.
        if (m_Level < kModQuiet) {
            m_Level = 0.0f;
            m_State = (m_State & ~kModReleasing) | kModVolFinished;
        } else {
            m_Level *= m_VolStep;
        }
        return true;
    }
    if ((m_State & kModVolumeMask) == 0) {
        // No stage bit set means the delay is still running; a count of 3 waits for three calls
        // and starts the attack on the fourth.
        if (m_VolCounter-- > 0)
            return false;
        m_VolStep = ModLinearStep(0.0f, 1.0f, e.attack);
        m_State |= kModVolAttack;
    }
    if (m_State & kModVolAttack) {
        if (recompute)
            m_VolStep = ModLinearStep(0.0f, 1.0f, e.attack);
        m_Level += m_VolStep;
        if (m_Level >= 1.0f) {
            m_Level = 1.0f;
            m_VolCounter = ModBlocks(e.hold);
            m_State = (m_State & ~kModVolAttack) | kModVolHold;
        }
        return true;
    }
    if (m_State & kModVolHold) {
        if (m_VolCounter-- > 0)
            return false;
        m_VolStep = ModDecayFactor(e.decay);
        m_State = (m_State & ~kModVolHold) | kModVolDecay;
    }
    const float sustain = DspClamp(e.sustain, 0.0f, 1.0f);
    if (m_State & kModVolDecay) {
        if (recompute)
            m_VolStep = ModDecayFactor(e.decay);
        // The margin lets a sustain of 0 be reached. The slope does not depend on the sustain
        // level, so 0.5 is reached after about a fifteenth of the decay time.
        if (sustain + kModQuiet > m_Level) {
            m_Level = sustain;
            m_State = (m_State & ~kModVolDecay) | kModVolSustain;
        } else {
            m_Level *= m_VolStep;
        }
        return true;
    }
    if (m_State & kModVolSustain) {
        // The level stands still here, so it needs applying again just when the record's sustain
        // has changed.
        if (recompute && m_Level != sustain) {
            m_Level = sustain;
            return true;
        }
    }
    return false;
}

// Runs the same stages as the volume envelope, but on multipliers around 1 and by counted blocks
// instead of by level. Pitch and filter share the stage and the counter and differ in depth.
bool VoiceModulator::StepPitchEnvelope(bool recompute)
{
    if (!m_Pitch) {
        if (recompute) {
            m_PitchMul = m_FilterMul = 1.0f;
            return true;
        }
        return false;
    }
    const PitchEnvelope& e = *m_Pitch;
    const float d1 = DspFinite(e.pitchDepth, 0.0f), d2 = DspFinite(e.filterDepth, 0.0f);
    const float s = DspClamp(e.sustain, 0.0f, 1.0f);
    const auto stepBoth = [&] {
        if (d1 != 0.0f)
            m_PitchMul *= m_PitchStep;
        if (d2 != 0.0f)
            m_FilterMul *= m_FilterStep;
    };
    if (m_State & kModPitchReleasing) {
        if (m_PitchCounter-- < 1) {
            // Set exactly, since the repeated multiplications leave a rounding error.
            m_PitchMul = m_FilterMul = 1.0f;
            m_State = (m_State & ~kModPitchReleasing) | kModPitchFinished;
        } else {
            stepBoth();
        }
        return true;
    }
    if ((m_State & kModPitchMask) == 0) {
        if (m_PitchCounter-- >= 1)
            return false;
        m_PitchStep = ModOctaveStep(0.0f, d1, e.attack);
        m_FilterStep = ModOctaveStep(0.0f, d2, e.attack);
        m_PitchCounter = ModBlocks(e.attack);
        m_State |= kModPitchAttack;
    }
    if (m_State & kModPitchAttack) {
        if (m_PitchCounter-- >= 1) {
            stepBoth();
            return true;
        }
        m_State = (m_State & ~kModPitchAttack) | kModPitchHold;
        // Makes the hold branch below run its setup in this same call: it replaces the stepped
        // multipliers by the exact 2^depth and loads the hold count. A recompute during the hold
        // takes the same path and so starts the count anew.
        recompute = true;
    }
    if (m_State & kModPitchHold) {
        if (recompute) {
            m_PitchMul = ModExp2(d1);
            m_FilterMul = ModExp2(d2);
            m_PitchCounter = ModBlocks(e.hold);
            return true;
        }
        if (m_PitchCounter-- > 0)
            return false;
        m_PitchStep = ModOctaveStep(d1, 0.0f, e.decay);
        m_FilterStep = ModOctaveStep(d2, 0.0f, e.decay);
        // The step is sized for a fall from full depth to none, but runs for just the part above
        // the sustain. With depth 1, sustain 0.25 and a decay of 100 blocks, 75 steps of 2^-0.01
        // end at 2^0.25.
        m_PitchCounter = ModBlocks((1.0f - s) * e.decay);
        m_State = (m_State & ~kModPitchHold) | kModPitchDecay;
    }
    if (m_State & kModPitchDecay) {
        if (m_PitchCounter-- < 1) {
            m_PitchMul = ModExp2(d1 * s);
            m_FilterMul = ModExp2(d2 * s);
            m_State = (m_State & ~kModPitchDecay) | kModPitchSustain;
        } else {
            stepBoth();
        }
        return true;
    }
    if ((m_State & kModPitchSustain) && recompute) {
        m_PitchMul = ModExp2(d1 * s);
        m_FilterMul = ModExp2(d2 * s);
        return true;
    }
    return false;
}

// Restarts the vibrato from its centre and its delay. Without a usable rate the half period is 0
// and both multipliers stay 1, so stepping has no effect.
void VoiceModulator::SetupVibrato()
{
    m_State &= ~(kModVibRising | kModVibFalling);
    m_Vibrato = 1.0f;
    m_VibUp = m_VibDown = 1.0f;
    m_VibHalf = 0;
    m_VibCounter = 0;
    if (!m_Vib)
        return;
    const float rate = DspFinite(m_Vib->rate, 0.0f);
    m_VibHalf = rate > 0.0f ? ModBlocks(0.5f / rate) : 0;
    if (m_VibHalf) {
        const float depth = DspFinite(m_Vib->depth, 0.0f);
        // A half period spans twice the depth, from one extreme to the other. Depth 0.5 over 34
        // blocks gives 2^(1/34) per block.
        m_VibUp = ModExp2(2.0f * depth / float(m_VibHalf));
        m_VibDown = ModExp2(-2.0f * depth / float(m_VibHalf));
    }
    m_VibCounter = ModBlocks(m_Vib->delay);
}

void VoiceModulator::StepVibrato()
{
    if (!m_Vib)
        return;
    if ((m_State & (kModVibRising | kModVibFalling)) == 0) {
        if (m_VibCounter-- > 0)
            return;
        // The first rise starts at the centre, so it gets half of a half period.
        m_VibCounter = m_VibHalf / 2;
        m_State |= kModVibRising;
        return;
    }
    if (m_Vib->depth == 0.0f)
        return;
    if (m_VibCounter-- < 1) {
        m_VibCounter = m_VibHalf;
        // Exactly one of the two bits is set here, so the exclusive or swaps them.
        m_State ^= kModVibRising | kModVibFalling;
    }
    m_Vibrato *= (m_State & kModVibRising) ? m_VibUp : m_VibDown;
}

// Works like SetupVibrato with three outputs, pitch, filter and volume, on one shared counter.
void VoiceModulator::SetupTremolo()
{
    m_State &= ~(kModTremRising | kModTremFalling);
    m_TremPitch = m_TremVolume = m_TremFilter = 1.0f;
    m_TremPitchUp = m_TremPitchDown = m_TremVolumeUp = m_TremVolumeDown = m_TremFilterUp = m_TremFilterDown = 1.0f;
    m_TremHalf = 0;
    m_TremCounter = 0;
    if (!m_Trem)
        return;
    const float rate = DspFinite(m_Trem->rate, 0.0f);
    m_TremHalf = rate > 0.0f ? ModBlocks(0.5f / rate) : 0;
    if (m_TremHalf) {
        const float n = float(m_TremHalf);
        const float p = DspFinite(m_Trem->pitchDepth, 0.0f), f = DspFinite(m_Trem->filterDepth, 0.0f);
        m_TremPitchUp = ModExp2(2.0f * p / n);
        m_TremPitchDown = ModExp2(-2.0f * p / n);
        m_TremFilterUp = ModExp2(2.0f * f / n);
        m_TremFilterDown = ModExp2(-2.0f * f / n);
        // 10^(depth x 0.001 / n) as a power of two.
        const float v = float(m_Trem->volumeDepth) * 0.001f / n * 3.321928f;
        // Over a half period the volume changes by a factor of 10^(depth x 0.001): depth 600 gives
        // about 3.98 between trough and peak.
        m_TremVolumeUp = ModExp2(v);
        m_TremVolumeDown = ModExp2(-v);
    }
    m_TremCounter = ModBlocks(m_Trem->delay);
}

void VoiceModulator::StepTremolo()
{
    if (!m_Trem)
        return;
    if ((m_State & (kModTremRising | kModTremFalling)) == 0) {
        if (m_TremCounter-- > 0)
            return;
        m_TremCounter = m_TremHalf / 2;
        m_State |= kModTremRising;
        return;
    }
    // The direction turns before the multipliers are applied, so this block already moves the new
    // way.
    if (m_TremCounter-- < 1) {
        m_TremCounter = m_TremHalf;
        m_State ^= kModTremRising | kModTremFalling;
    }
    const bool up = (m_State & kModTremRising) != 0;
    if (m_Trem->pitchDepth != 0.0f)
        m_TremPitch *= up ? m_TremPitchUp : m_TremPitchDown;
    if (m_Trem->filterDepth != 0.0f)
        m_TremFilter *= up ? m_TremFilterUp : m_TremFilterDown;
    if (m_Trem->volumeDepth != 0)
        m_TremVolume *= up ? m_TremVolumeUp : m_TremVolumeDown;
}

// Takes the bits of records that changed and returns the bits of modulations to apply again.
// Vibrato and tremolo report on every call while they have a record, even during their delay; a
// finished envelope is skipped whatever the flags say.
uint32_t VoiceModulator::Step(uint32_t recomputeFlags)
{
    const bool firstPass = (m_State & kModFirstPass) != 0;
    uint32_t added = 0;
    if (!(m_State & kModVolFinished) && StepVolumeEnvelope((recomputeFlags & 0x8) != 0))
        added |= 0x8;
    if (!(m_State & kModPitchFinished) && StepPitchEnvelope((recomputeFlags & 0x10) != 0))
        added |= 0x10;
    // On the first pass Start has already done this setup.
    if ((recomputeFlags & 0x20) && !firstPass)
        SetupVibrato();
    if (m_Vib) {
        StepVibrato();
        added |= 0x20;
    }
    if ((recomputeFlags & 0x40) && !firstPass)
        SetupTremolo();
    if (m_Trem) {
        StepTremolo();
        added |= 0x40;
    }
    m_State &= ~kModFirstPass;
    return added;
}

// Multiplies the pitch parts of the active modulations; the filter and volume parts are not
// included.
float VoiceModulator::PitchFactor() const
{
    float r = 1.0f;
    if (m_Pitch)
        r *= m_PitchMul;
    if (m_Vib)
        r *= m_Vibrato;
    if (m_Trem)
        r *= m_TremPitch;
    return r;
}

// Gives the source step per output sample with 4096 as 1.0: ratio 1 at 22050 Hz gives 2048. The
// result stays between 41 and 61440, which is 15.0, and a not-a-number takes the minimum, so the
// step cannot be 0.
int32_t ModResamplingStep(float ratio, uint32_t sampleRate)
{
    float r = DspFinite(ratio, 0.0f) * float(sampleRate) / 44100.0f;
    if (!(r > 0.01f))
        r = 0.01f;
    const float step = std::nearbyint(r * 4096.0f);
    return step >= 61440.0f ? 61440 : int32_t(step);
}

// The side panned away from fades linearly while the other stays at 1: pan 0.5 gives left 0.5 and
// right 1.
void ModPanGains(float pan, bool monoSpeakers, float* left, float* right)
{
    const float p = DspClamp(DspFinite(pan, 0.0f), -1.0f, 1.0f);
    if (monoSpeakers) {
        *left = *right = 1.0f;
    } else if (p > 0.0f) {
        *left = 1.0f - p;
        *right = 1.0f;
    } else {
        *left = 1.0f;
        *right = 1.0f + p;
    }
}

// The mask order differs from the slot order: bits 4 and 8 go to the last two slots, and 16 and 32
// to slots 2 and 3.
int ModSpeakerSlot(uint32_t bit)
{
    switch (bit) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 4;
    case 8:
        return 5;
    case 16:
        return 2;
    case 32:
        return 3;
    default:
        return -1;
    }
}

uint32_t ModQ15Gain(float volumeFactor, float gain)
{
    const float q = volumeFactor * gain * 32767.0f;
    // A not-a-number fails the comparison too and gives silence. Fractions are cut, so a product
    // of 0.5 gives 16383.
    if (!(q > 0.0f))
        return 0;
    return q >= 32767.0f ? 32767u : uint32_t(q);
}

void ModRampSteps(const uint32_t target[6], const uint32_t current[6], int32_t steps[6])
{
    for (int k = 0; k < 6; ++k)
        steps[k] = (int32_t(target[k]) - int32_t(current[k])) / 128;
}

// Azimuth is 0 along positive z and grows toward positive x; elevation follows y.
void ModDirectionAngles(float x, float y, float z, bool monoSpeakers, float* azimuth, float* elevation)
{
    constexpr float kDeg = 57.29577951f;
    x = DspFinite(x, 0.0f);
    y = DspFinite(y, 0.0f);
    z = DspFinite(z, 1.0f);
    const float h = std::sqrt(x * x + z * z);
    const float ay = std::fabs(y);
    // Dividing the smaller side by the larger keeps the ratio at 1 or below, and the other half is
    // taken from 90 degrees.
    float el = ay < h ? std::atan2(ay, h) * kDeg : 90.0f - std::atan2(h, ay) * kDeg;
    if (y < 0.0f)
        el = -el;
    const float a = std::fabs(x), c = std::fabs(z);
    float az;
    if (a < c)
        az = std::atan2(a, c) * kDeg;
    else if (a != 0.0f)
        az = 90.0f - std::atan2(c, a) * kDeg;
    else
        az = 0.0f;
    // Mirrors to the rear, then to the negative side: x = -1, z = -1 goes from 45 to 135 to -135.
    if (z < 0.0f)
        az = 180.0f - az;
    if (x < 0.0f)
        az = -az;
    // Straight behind has one value, 180, so that the two ends of the range do not both occur.
    if (az <= -180.0f)
        az = 180.0f;
    *azimuth = monoSpeakers ? 0.0f : az;
    *elevation = el;
}

// Returns an index into a grid of azimuth columns with 31 elevations in each, 0 to 3750, or -1 for
// other speaker modes.
int32_t ModHrtfPosition(float azimuth, float elevation, int speakerMode)
{
    if (speakerMode != 1 && speakerMode != 4 && speakerMode != 8 && speakerMode != 64)
        return -1;
    float az = DspClamp(DspFinite(azimuth, 0.0f), -180.0f, 180.0f);
    const float el = DspClamp(DspFinite(elevation, 0.0f), -90.0f, 90.0f);
    // Folds the rear onto the front for these modes: 120 becomes 60 and -120 becomes -60.
    if (speakerMode == 8 || speakerMode == 64) {
        if (az > 90.0f)
            az = 180.0f - az;
        else if (az < -90.0f)
            az = -az - 180.0f;
    }
    const float a = az + 180.0f;
    int32_t ai;
    // Columns are 3 degrees apart, and steeper elevations use just every second or fourth one.
    // Azimuth 10 at elevation 40 gives 193 / 6, cut to 32, so column 64.
    if (std::fabs(el) >= 63.0f)
        ai = 4 * int32_t((a + 6.0f) / 12.0f);
    else if (std::fabs(el) >= 33.0f)
        ai = 2 * int32_t((a + 3.0f) / 6.0f);
    else
        ai = int32_t((a + 1.5f) / 3.0f);
    if (ai > 120)
        ai = 120;
    // Adding 93 rounds to the nearest 6-degree row counted from -90: elevation 40 gives row 22,
    // and with column 64 the index is 2006.
    int32_t ei = int32_t((el + 93.0f) / 6.0f);
    if (ei > 30)
        ei = 30;
    return ai * 31 + ei;
}
