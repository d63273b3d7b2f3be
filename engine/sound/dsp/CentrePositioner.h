/*
 * Declares a positioner that ignores direction and distance and keeps two settings, the one in use
 * and the one a soft change fades to.
 */
#pragma once
// CentrePositioner: the same gain in every used channel, half the voice volume.
#include "engine/sound/dsp/VoicePositioner.h"

class CentrePositioner : public VoicePositioner
{
public:
    using VoicePositioner::VoicePositioner;

    void MixBlock(const int16_t* block, int32_t* const buffers[4]) override;
    void SetVolume(float volume, const float earVolumes[2], bool soft) override;
    void SetPosition(float azimuth, float elevation, float distance, float volume, const float earVolumes[2], bool soft,
                     bool force) override;
    uint16_t GetGain() const { return m_Current.gain; }

private:
    struct Setting
    {
        uint16_t gain = 0;
        // Gain change per sample during a fade.
        uint16_t step = 0;
    };
    void Apply(bool soft);

    Setting m_Current;
    // Read by MixBlock only while a soft change is pending.
    Setting m_Next;
};
