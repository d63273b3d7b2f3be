#pragma once
// The software voice of a 3-D source: its mono block is placed by a positioner (chosen by the
// source's output kind) from the direction angles, the distance and the direct gain, after a
// high-frequency filter takes what the direct path loses above the reference frequency (occlusion
// and obstruction muffle, not only quieten); the reverb send has its own such filter. Close to the
// listener each ear takes a near-field gain (EarGains). It runs one
// block more after its data ends so the positioner's delays and filters empty out.
#include "engine/sound/dsp/OnePoleFilter.h"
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
    // The source's spread over the ears: (1, 1) unless the source passes its spread value on.
    const float* SpreadValues() const { return m_spread; }
    // The near-field gains of the ears (left, right): (1, 1) a unit or more from the listener.
    // The positioner's ear volumes are these times the spread values.
    const float* NearFieldGains() const { return m_nearField; }
    const OnePoleFilter& DirectFilter() const { return m_directHF; }
    const OnePoleFilter& RoomFilter() const { return m_roomHF; }

protected:
    void UpdateVoice(VoiceSource& source, uint32_t flags, bool firstPass) override;
    void MixPlanes(const int16_t* planes, uint32_t channels) override;
    int32_t TailBlocks() const override { return 1; }

private:
    // Sets a filter for a high-frequency level when the level or the reference changed.
    static void TuneFilter(OnePoleFilter& filter, int32_t* tuned, int32_t level, uint32_t reference,
                           uint32_t* tunedReference);

    VoicePositioner* m_positioner = nullptr;
    OnePoleFilter m_directHF;
    OnePoleFilter m_roomHF;
    int32_t m_directTuned = 0;
    int32_t m_roomTuned = 0;
    uint32_t m_directReference = 0;
    uint32_t m_roomReference = 0;
    alignas(16) int16_t m_filtered[kMixBlock] = {};
    float m_azimuth = 0.0f;
    float m_elevation = 0.0f;
    float m_spread[2] = {1.0f, 1.0f};
    float m_nearField[2] = {1.0f, 1.0f};
};
