#include "engine/sound/output/SoftwareVoice3D.h"

#include "engine/sound/dsp/EarGains.h"
#include "engine/sound/dsp/ReverbSettings.h"
#include "engine/sound/support/SoundResult.h"

#include <cmath>
#include <new>

namespace {
// How strongly the near-field gains apply: as the tables give them.
constexpr float kNearFieldExponent = 1.0f;
} // namespace

SoftwareVoice3D::~SoftwareVoice3D()
{
    delete m_positioner;
}

int32_t SoftwareVoice3D::Init(VoiceSource& source)
{
    delete m_positioner;
    m_positioner = nullptr;
    int32_t code = SoftwareVoice::Init(source);
    if (code != 0)
        return code;
    m_positioner = CreateVoicePositioner(source.OutputKind, m_context->Channels, m_context->SpeakerMode);
    if (!m_positioner)
        return kSoundSampleMemory;
    m_positioner->Reset();
    m_directHF.Clear();
    m_roomHF.Clear();
    m_directTuned = m_roomTuned = 0;
    m_directReference = m_roomReference = 0;
    m_azimuth = m_elevation = 0.0f;
    m_spread[0] = m_spread[1] = 1.0f;
    m_nearField[0] = m_nearField[1] = 1.0f;
    return 0;
}

void SoftwareVoice3D::UpdateVoice(VoiceSource& source, uint32_t flags, bool firstPass)
{
    if (flags & 0x10074)
        UpdateStep(source.Pitch * source.DopplerRatio);
    const bool mono = m_context->SpeakerMode == 2;
    if ((flags & kVoiceDirtyPosition) || firstPass)
        ModDirectionAngles(source.Direction[0], source.Direction[1], source.Direction[2], mono, &m_azimuth,
                           &m_elevation);
    TuneFilter(m_directHF, &m_directTuned, source.DirectHF, source.HFReference, &m_directReference);
    TuneFilter(m_roomHF, &m_roomTuned, source.RoomHF, source.HFReference, &m_roomReference);
    m_sends = SendsToReverb(source);
    if (m_context->Reverb)
        m_send.SetRoom3D(source.RoomLevel, m_mod.VolumeFactor(), source.Gain, firstPass);
    if (!m_positioner)
        return;
    // Only a source made to pass its spread value on has one; the others are points.
    const bool spreads = (source.Flags & kVoiceSpreadPassedOn) != 0;
    if (firstPass && !spreads) {
        m_spread[0] = m_spread[1] = 1.0f;
        flags &= ~uint32_t(kVoiceDirtySpread);
    }
    const float distance = source.Distance * source.DistanceScale;
    if (firstPass && spreads)
        flags |= kVoiceDirtySpread;
    if ((flags & kVoiceDirtySpread) && (m_playFlags & 0x3c00u) != 0x2000u)
        VoicePositioner::ComputeSpread(m_azimuth, m_elevation, distance, source.Spread * source.SpreadScale, m_spread);
    // Within a unit of the listener the ear on the source's side is louder than the other, the
    // more so the nearer (only the ear-filter positioner hears the two ears apart). A source at the
    // listener's own place has no side.
    m_nearField[0] = m_nearField[1] = 1.0f;
    if (distance > 0.0f && std::isfinite(distance) && std::isfinite(m_azimuth) && std::isfinite(m_elevation))
        EarGains(m_azimuth, m_elevation, distance, kNearFieldExponent, m_nearField);
    const float ears[2] = {m_spread[0] * m_nearField[0], m_spread[1] * m_nearField[1]};
    const float volume = DspMillibelsToGain(source.DirectLevel) * m_mod.VolumeFactor() * source.DistanceGain *
                         source.ConeGain * source.Gain;
    m_positioner->SetPosition(m_azimuth, m_elevation, distance, volume, ears, !firstPass, firstPass);
}

void SoftwareVoice3D::TuneFilter(OnePoleFilter& filter, int32_t* tuned, int32_t level, uint32_t reference,
                                 uint32_t* tunedReference)
{
    const int32_t held = level < -10000 ? -10000 : (level > 0 ? 0 : level);
    if (held == *tuned && (held == 0 || reference == *tunedReference))
        return;
    *tuned = held;
    *tunedReference = reference;
    filter.Set(held, reference);
}

void SoftwareVoice3D::MixPlanes(const int16_t* planes, uint32_t)
{
    // Each filter keeps its state from block to block, so it runs on every block it has a level for.
    if (m_roomHF.GetPole() != 0) {
        m_roomHF.ProcessCopy(m_filtered, planes);
        SendBlock(m_filtered, 1);
    } else {
        SendBlock(planes, 1);
    }
    SoftwareMixerBase* mixer = m_context->Mixer;
    if (!m_positioner || !mixer)
        return;
    const int16_t* direct = planes;
    if (m_directHF.GetPole() != 0) {
        m_directHF.ProcessCopy(m_filtered, planes);
        direct = m_filtered;
    }
    int32_t* const buffers[4] = {mixer->Accumulator(0), mixer->Accumulator(1), mixer->Accumulator(2),
                                 mixer->Accumulator(3)};
    m_positioner->MixBlock(direct, buffers);
}
