/*
 * Shared arithmetic of the positioners and the factory that picks one. A placement becomes float
 * ear volumes, MakeGain turns those into 16-bit gains where 32767 is full scale, and AddSteady or
 * AddRamp adds the scaled block into 32-bit mix buffers.
 */
#include "engine/sound/dsp/VoicePositioner.h"

#include "engine/sound/dsp/CentrePositioner.h"
#include "engine/sound/dsp/DelayPanPositioner.h"
#include "engine/sound/dsp/DspConvert.h"
#include "engine/sound/dsp/FilterPositioner.h"
#include "engine/sound/dsp/GainPanPositioner.h"

#include <cmath>

namespace {
// Adding as unsigned makes an overflow wrap; the same overflow on signed integers would be
// undefined.
inline int32_t PositionerWrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
} // namespace

VoicePositioner::VoicePositioner(int channels) : m_Channels(channels) {}

void VoicePositioner::Reset()
{
    const float zeros[2] = {0.0f, 0.0f};
    SetPosition(0.0f, 0.0f, 0.0f, 0.0f, zeros, false, true);
}

void VoicePositioner::ComputeSpread(float azimuth, float elevation, float distance, float spread, float out[2])
{
    constexpr float kRadians = 0.017453292f;
    const float s = DspClamp(DspFinite(spread, 1.0f), 0.0f, 1.0f);
    const float d = DspFinite(distance, 1.0f);
    const float closeness = d <= 1.0f ? 1.0f : 1.0f / d;
    const float a = DspClamp(DspFinite(azimuth, 0.0f), -180.0f, 180.0f) * kRadians;
    const float e = DspClamp(DspFinite(elevation, 0.0f), -90.0f, 90.0f) * kRadians;
    // How far to the right the source is: -1 left, 0 ahead, behind or overhead, 1 right.
    const float side = std::sin(a) * std::cos(e);
    // A source at azimuth 90, elevation 0, distance 2 and spread 0 has side 1 and closeness 0.5,
    // so shift is 0.25 and the ears get 1.25 and 0.75. The two sum to 2 whatever the shift.
    const float shift = 0.5f * (1.0f - s) * closeness * side;
    out[0] = 1.0f + shift;
    out[1] = 1.0f - shift;
}

uint16_t VoicePositioner::MakeGain(float weight, float volume)
{
    const float v = weight * volume * 32767.0f;
    if (!(v == v))
        return 0;
    // Out-of-range values count as large, as an unsigned compare of the converted value would.
    if (v >= 32767.5f || v <= -0.5f)
        return 32767;
    const uint32_t g = uint32_t(int32_t(std::nearbyint(v)));
    return uint16_t(g >= 32768u ? 32767u : g);
}

void VoicePositioner::AddSteady(const int16_t* x, int32_t* out, uint16_t gain)
{
    // A sample of 1000 at gain 32767 gives 32767000 >> 16 = 499, doubled to 998: full gain falls
    // slightly short of unity and what is added is even.
    const int32_t g = int32_t(int16_t(gain));
    for (int n = 0; n < kBlock; ++n)
        out[n] = PositionerWrapAdd(out[n], ((int32_t(x[n]) * g) >> 16) * 2);
}

void VoicePositioner::AddRamp(const int16_t* x, int32_t* out, int32_t g0, int32_t step)
{
    int32_t lane[4];
    for (int k = 0; k < 4; ++k)
        lane[k] = int16_t(uint16_t(uint32_t(g0 + k * step)));
    // Sample n gets g0 + n x step: from 1000 with step 8 the last of the 128 uses 2016, one step
    // short of 2024.
    const int32_t step4 = int16_t(uint16_t(uint32_t(4 * step)));
    for (int n = 0; n < kBlock; n += 4) {
        for (int k = 0; k < 4; ++k) {
            out[n + k] = PositionerWrapAdd(out[n + k], ((int32_t(x[n + k]) * lane[k]) >> 16) * 2);
            const int32_t g = lane[k] + step4;
            lane[k] = g > 32767 ? 32767 : (g < -32768 ? -32768 : g);
        }
    }
}

// The caller owns the returned positioner.
VoicePositioner* CreateVoicePositioner(uint32_t mode, int channels, int speakerMode)
{
    switch (mode) {
    case 0x100000:
        return new FilterPositioner(channels, speakerMode);
    case 0x200000:
        return new DelayPanPositioner(channels);
    case 0x400000:
        return new GainPanPositioner(channels);
    default:
        return new CentrePositioner(channels);
    }
}
