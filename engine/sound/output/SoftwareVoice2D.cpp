/*
 * Turns a 2-D source's pitch, gains and room level into a resampling step and mixer gains, then
 * adds each block to the reverb send and through those gains to the mixer.
 */
#include "engine/sound/output/SoftwareVoice2D.h"

void SoftwareVoice2D::UpdateVoice(VoiceSource& source, uint32_t flags, bool firstPass)
{
    if (flags & 0x74)
        UpdateStep(source.Pitch);
    m_gains.Update(flags, source.TableA, source.CountA, source.TableB, source.CountB, source.Pan, source.Gain,
                   m_context->SpeakerMode == 2);
    m_gains.Commit(flags, m_mod.VolumeFactor(), firstPass);
    m_sends = SendsToReverb(source);
    // A first pass sets the level even with its flag clear.
    if ((flags & kVoiceDirtyRoomSend) || firstPass)
        m_send.SetRoomLevel(source.RoomLevel, firstPass);
}

void SoftwareVoice2D::MixPlanes(const int16_t* planes, uint32_t channels)
{
    SendBlock(planes, channels);
    if (m_context->Mixer)
        m_gains.Mix(*m_context->Mixer, planes, int(channels));
}
