/*
 * Pans one voice block into up to four integer mix buffers, with a gain and an optional delay for
 * each channel. SetPosition and SetVolume keep the weights, volume and ear delays, and Apply turns
 * them into a set of gains under m_Lock, which MixBlock also takes. A hard change is written
 * straight into m_Current. A soft one waits in m_Next until the next MixBlock fades the old set
 * out and the new one in.
 */
#include "engine/sound/dsp/PanPositioner.h"

#include "engine/sound/dsp/DirectionFilters.h"
#include "engine/sound/dsp/DspConvert.h"
#include "engine/sound/dsp/EarFilter.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {
// The stereo direction set's speaker mode.
constexpr int kPanStereoMode = 4;
} // namespace

PanPositioner::PanPositioner(int channels, float centre, float spread, bool delays)
    : VoicePositioner(channels), m_Centre(centre), m_Spread(spread), m_Delays(delays)
{
}

void PanPositioner::ResetHistory()
{
    std::memset(m_Buffer, 0, sizeof(int16_t) * kHistory);
}

void PanPositioner::Apply(bool soft)
{
    std::lock_guard<ZefLock> hold(m_Lock);
    // A hard change also cancels a pending soft one. Nothing is lost, because either set is built
    // from all the kept weights, delays and the volume.
    m_Soft = soft;
    Setting* set = soft ? m_Next : m_Current;
    for (int c = 0; c < 4; ++c) {
        set[c].gain = MakeGain(m_Weights[c], m_Volume);
        // The step is 1/128 of the gain, rounded down: 16384 gives 128, and a gain under 128 gives
        // 0, which MixBlock does not fade in.
        set[c].step = uint16_t(set[c].gain >> 7);
        set[c].delay = m_Delays ? m_EarDelays[c & 1] : 0;
    }
}

void PanPositioner::SetVolume(float volume, const float*, bool soft)
{
    volume = SaneVolume(volume);
    if (volume == m_Volume)
        return;
    m_Volume = volume;
    Apply(soft);
}

void PanPositioner::SetPosition(float azimuth, float elevation, float, float volume, const float*, bool soft,
                                bool force)
{
    const float a = DspFinite(azimuth, 0.0f) * 0.017453292f;
    const float s = std::sin(a);
    // L + R stays at twice the centre. With centre and spread both 0.5, an azimuth of 90 degrees
    // gives L = 0 and R = 1.
    const float L = m_Centre - m_Spread * s;
    const float R = m_Centre + m_Spread * s;
    float w[4] = {L, R, 0.0f, 0.0f};
    if (m_Channels >= 4) {
        const float c = std::cos(a);
        const float F = m_Centre + m_Spread * c;
        const float B = m_Centre - m_Spread * c;
        w[0] = F * L;
        w[1] = F * R;
        w[2] = B * L;
        w[3] = B * R;
    }
    int32_t delays[2] = {0, 0};
    if (m_Delays) {
        const EarFilter* left = nullptr;
        const EarFilter* right = nullptr;
        if (DspFindDirectionFilters(kPanStereoMode, DspFinite(azimuth, 0.0f), DspFinite(elevation, 0.0f), &left,
                                    &right)) {
            // The history holds 32 samples: a longer delay would read before it.
            delays[0] = left ? (left->delay > kHistory ? kHistory : left->delay) : 0;
            delays[1] = right ? (right->delay > kHistory ? kHistory : right->delay) : 0;
        }
    }
    volume = SaneVolume(volume);
    bool changed = force || volume != m_Volume;
    for (int c = 0; c < 4; ++c)
        changed = changed || w[c] != m_Weights[c];
    // An unchanged position must stop here, since a soft Apply would make MixBlock fade out and in
    // again between equal sets.
    changed = changed || delays[0] != m_EarDelays[0] || delays[1] != m_EarDelays[1];
    if (!changed)
        return;
    m_Volume = volume;
    std::memcpy(m_Weights, w, sizeof(w));
    m_EarDelays[0] = delays[0];
    m_EarDelays[1] = delays[1];
    Apply(soft);
}

// mode: 0 steady, 1 falling from the gain, 2 rising from 0.
void PanPositioner::AddChannel(const int16_t* history, int32_t* out, const Setting& s, int mode)
{
    // Delay 0 starts at the block itself and delay 32 at the oldest history sample.
    const int16_t* x = history + kHistory - s.delay;
    if (mode == 0)
        AddSteady(x, out, s.gain);
    else if (mode == 1)
        AddRamp(x, out, s.gain, -int32_t(s.step));
    else
        AddRamp(x, out, 0, s.step);
}

void PanPositioner::MixBlock(const int16_t* block, int32_t* const buffers[4])
{
    std::memcpy(m_Buffer + kHistory, block, sizeof(int16_t) * kBlock);
    {
        std::lock_guard<ZefLock> hold(m_Lock);
        const int used = UsedChannels();
        if (m_Soft) {
            m_Soft = false;
            for (int c = 0; c < used; ++c)
                if (buffers[c] && m_Current[c].gain)
                    AddChannel(m_Buffer, buffers[c], m_Current[c], 1);
            // Each set is mixed with its own delay, so a changed delay is crossfaded instead of
            // jumping.
            std::memcpy(m_Current, m_Next, sizeof(m_Current));
            for (int c = 0; c < used; ++c)
                if (buffers[c] && m_Current[c].step)
                    AddChannel(m_Buffer, buffers[c], m_Current[c], 2);
        } else {
            for (int c = 0; c < used; ++c)
                if (buffers[c] && m_Current[c].gain)
                    AddChannel(m_Buffer, buffers[c], m_Current[c], 0);
        }
    }
    // The last 32 samples of this block become the history that the next block's delayed reads
    // reach into.
    std::memmove(m_Buffer, m_Buffer + kBlock, sizeof(int16_t) * kHistory);
}
