#pragma once
// The software voice of a 3-D source: its mono block is placed by a positioner (chosen by the
// source's output kind) from the direction angles, the distance and the direct gain; it runs one
// block more after its data ends so the positioner's delays and filters empty out.
#include "engine/sound/dsp/VoicePositioner.h"
#include "engine/sound/output/SoftwareVoice.h"

class SoftwareVoice3D : public SoftwareVoice
{
public:
    using SoftwareVoice::SoftwareVoice;
    ~SoftwareVoice3D() override;

    // -5 (out of memory) when the positioner cannot be made.
    int32_t Init(VoiceSource& source) override;
    bool Is3D() const override { return true; }

    float Azimuth() const { return m_azimuth; }
    float Elevation() const { return m_elevation; }
    const VoicePositioner* Positioner() const { return m_positioner; }
    // The ear volumes the panner gets: (1, 1) unless the source passes its spread value on.
    const float* SpreadValues() const { return m_spread; }

protected:
    void UpdateVoice(VoiceSource& source, uint32_t flags, bool firstPass) override;
    void MixPlanes(const int16_t* planes, uint32_t channels) override;
    int32_t TailBlocks() const override { return 1; }

private:
    VoicePositioner* m_positioner = nullptr;
    float m_azimuth = 0.0f;
    float m_elevation = 0.0f;
    float m_spread[2] = {1.0f, 1.0f};
};
