#pragma once
// VoicePositioner: the last stage of a heard voice. It adds the voice's filtered mono block of
// 128 16-bit samples into the output's mix buffers (channels 0 and 1, and 2 and 3 on outputs of
// four or more channels) with the gains, delays or ear filters that place it. The runtime update
// changes the settings while the mixing pass uses them, so each positioner has its own lock; a soft
// change waits in the next set and is cross-faded over the next block.
#include "engine/runtime/system/ZefLock.h"

#include <cstdint>

class VoicePositioner
{
public:
    static constexpr int kBlock = 128;

    // channels: the output's channel count (1, 2, 4 or 6).
    explicit VoicePositioner(int channels);
    virtual ~VoicePositioner() = default;
    VoicePositioner(const VoicePositioner&) = delete;
    VoicePositioner& operator=(const VoicePositioner&) = delete;

    virtual void ResetHistory() {}
    // buffers: the mix buffers of channels 0 to 3 (2 and 3 used on four or more channels; a null
    // buffer is passed over).
    virtual void MixBlock(const int16_t* block, int32_t* const buffers[4]) = 0;
    virtual void SetVolume(float volume, const float earVolumes[2], bool soft) = 0;
    virtual void SetPosition(float azimuth, float elevation, float distance, float volume, const float earVolumes[2],
                             bool soft, bool force) = 0;
    // A forced all-zero position: silent until a real position or volume arrives.
    void Reset();

    // The two ear volumes (left, right) of a source with a spread value: spread 1 is a point heard
    // from its direction and gives (1, 1); below it, the share 1 - spread of the sound surrounds
    // the listener while the source is within one unit (fading as 1 / distance beyond), which
    // evens the ears out by how far to the side the source is. azimuth and elevation in degrees
    // (+azimuth right), distance already scaled; values from outside are held to their ranges.
    static void ComputeSpread(float azimuth, float elevation, float distance, float spread, float out[2]);
    // w x volume x 32767 rounded to nearest; 32768 or more (compared unsigned) gives 32767.
    static uint16_t MakeGain(float weight, float volume);
    float GetVolume() const { return m_Volume; }

protected:
    int UsedChannels() const { return m_Channels >= 4 ? 4 : 2; }
    // ((x x g) >> 16) x 2 per sample at a steady gain.
    static void AddSteady(const int16_t* x, int32_t* out, uint16_t gain);
    // Four lanes g0, g0 + s, ..., each adding 4s per group of four with 16-bit saturation.
    static void AddRamp(const int16_t* x, int32_t* out, int32_t g0, int32_t step);
    // A volume from outside: not-a-number and negatives are silence.
    static float SaneVolume(float v) { return v > 0.0f && v < 1e6f ? v : 0.0f; }

    ZefLock m_Lock;
    float m_Volume = 0.0f;
    bool m_Soft = false;
    int m_Channels;
};

// Makes the positioner an output's 3-D mode asks for: 0x100000 the filter positioner, 0x200000
// the delay panner, 0x400000 the gain panner, any other the centre positioner. speakerMode picks
// the filter positioner's direction set.
VoicePositioner* CreateVoicePositioner(uint32_t mode, int channels, int speakerMode);
