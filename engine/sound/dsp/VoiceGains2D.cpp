/*
 * Works out six speaker gains for a voice, turns them into Q15 integers and mixes the voice's
 * block with them. For one block the calls go Update, Commit, Mix: Update fills the float gains by
 * a rule, Commit scales them by the volume into targets, and Mix uses the current gains or ramps
 * to the targets. The flags passed to Update and Commit should be the same, as Commit's mask is
 * the union of those Update tests.
 */
#include "engine/sound/dsp/VoiceGains2D.h"

#include "engine/sound/dsp/DspConvert.h"
#include "engine/sound/dsp/ReverbSettings.h"
#include "engine/sound/dsp/VoiceModulation.h"

#include <cmath>

void VoiceGains2D::Update(uint32_t flags, const SpeakerLevel* tableA, uint32_t countA, const SpeakerLevel* tableB,
                          uint32_t countB, float pan, float sourceGain, bool monoSpeakers)
{
    const bool repeat = (flags & 0x48) != 0;
    // The rules run in order and m_Last changes on the way, so a fresh table A together with a
    // repeat flag does not bring an older table B back. A null table changes no gain but still
    // becomes the last rule, and slots a table does not name keep their gains.
    if ((flags & 0x400) || (repeat && m_Last == Rule::TableA)) {
        for (uint32_t i = 0; tableA && i < countA; ++i) {
            const int slot = ModSpeakerSlot(tableA[i].speakerBit);
            if (slot >= 0)
                m_Gain[slot] = DspMillibelsToGain(int32_t(DspClamp(tableA[i].level, -10000.0f, 2000.0f)));
        }
        m_Last = Rule::TableA;
    }
    if ((flags & 0x800) || (repeat && m_Last == Rule::TableB)) {
        for (uint32_t i = 0; tableB && i < countB; ++i) {
            const int slot = ModSpeakerSlot(tableB[i].speakerBit);
            if (slot >= 0)
                m_Gain[slot] = DspClamp(tableB[i].level, 0.0f, 100.0f);
        }
        m_Last = Rule::TableB;
    }
    if ((flags & 0x202) || (repeat && m_Last == Rule::Pan)) {
        float l, r;
        ModPanGains(pan, monoSpeakers, &l, &r);
        const float g = DspClamp(sourceGain, 0.0f, 100.0f);
        // Pan 0.5 with source gain 0.8 gives left 0.4 and right 0.8. The rear pair copies the
        // front, and slots 4 and 5 keep their earlier gains.
        m_Gain[0] = l * g;
        m_Gain[1] = r * g;
        m_Gain[2] = l * g;
        m_Gain[3] = r * g;
        m_Last = Rule::Pan;
    }
}

void VoiceGains2D::Commit(uint32_t flags, float volumeFactor, bool firstPass)
{
    if (!(flags & 0xe4a))
        return;
    for (int i = 0; i < 6; ++i) {
        const uint32_t q = ModQ15Gain(volumeFactor, m_Gain[i]);
        // A new voice has no earlier level to glide from, so it starts at its target.
        if (firstPass) {
            m_Current[i] = q;
            m_Target[i] = q;
        } else {
            m_Target[i] = q;
            if (q != m_Current[i])
                m_Ramp = true;
        }
    }
}

void VoiceGains2D::Mix(SoftwareMixerBase& mixer, const int16_t* planes, int sourceChannels)
{
    if (!m_Ramp) {
        switch (sourceChannels) {
        case 1:
            mixer.MixMono(planes, m_Current);
            break;
        case 2:
            mixer.MixStereo(planes, m_Current);
            break;
        case 4:
            mixer.MixQuad(planes, m_Current);
            break;
        default:
            mixer.Mix51(planes, m_Current);
            break;
        }
        return;
    }
    // Cleared first because a ramp lasts just this one block.
    m_Ramp = false;
    int32_t steps[6];
    ModRampSteps(m_Target, m_Current, steps);
    switch (sourceChannels) {
    case 1:
        mixer.MixMonoRamp(planes, m_Current, steps);
        break;
    case 2:
        mixer.MixStereoRamp(planes, m_Current, steps);
        break;
    case 4:
        mixer.MixQuadRamp(planes, m_Current, steps);
        break;
    default:
        mixer.Mix51Ramp(planes, m_Current, steps);
        break;
    }
    // The integer steps fall short: 0 to 1000 steps by 7 and reaches 896 after 128 samples.
    // Setting the target here closes the gap and stops the error from building up.
    for (int i = 0; i < 6; ++i)
        m_Current[i] = m_Target[i];
}
