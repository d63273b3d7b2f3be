#pragma once
// PanPositioner: the common frame of the gain panner and the delay panner: a gain and step per
// channel (and a delay in samples, read from a 32-sample history), in a current and a next set,
// recomputed from the kept pan weights whenever the position or the volume changes.
#include "engine/sound/dsp/VoicePositioner.h"

class PanPositioner : public VoicePositioner
{
public:
    static constexpr int kHistory = 32;

    void ResetHistory() override;
    void MixBlock(const int16_t* block, int32_t* const buffers[4]) override;
    void SetVolume(float volume, const float earVolumes[2], bool soft) override;
    void SetPosition(float azimuth, float elevation, float distance, float volume, const float earVolumes[2], bool soft,
                     bool force) override;

    uint16_t GetGain(int channel) const { return m_Current[channel].gain; }
    int32_t GetDelay(int channel) const { return m_Current[channel].delay; }

protected:
    PanPositioner(int channels, float centre, float spread, bool delays);

private:
    struct Setting
    {
        int32_t delay = 0;
        uint16_t gain = 0;
        uint16_t step = 0;
    };
    void Apply(bool soft);
    void AddChannel(const int16_t* history, int32_t* out, const Setting& s, int mode);

    const float m_Centre;
    const float m_Spread;
    const bool m_Delays;
    float m_Weights[4] = {};
    int32_t m_EarDelays[2] = {};
    Setting m_Current[4];
    Setting m_Next[4];
    alignas(16) int16_t m_Buffer[kHistory + kBlock] = {};
};
