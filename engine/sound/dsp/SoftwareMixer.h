#pragma once
// The software mix bus: six 32-bit accumulators of one 128-frame block (front left, front right,
// rear left, rear right, centre, low frequency), the routines that add a voice's block into them,
// the routing of 1-, 2-, 4- and 6-channel sources onto the output channels, and the conversion of
// each accumulator into interleaved 16-bit samples. SoftwareMixerBase only saturates on output;
// SoftwareMixer passes each channel through its OutputLimiter; SoftwareMixerMmx and
// SoftwareMixerSse replace adding routines by four- and eight-lane forms.
#include "engine/sound/dsp/OutputLimiter.h"

#include <cstdint>

constexpr int kMixBlock = 128;
constexpr int kMixChannels = 6;

class SoftwareMixerBase
{
public:
    SoftwareMixerBase();
    virtual ~SoftwareMixerBase() = default;
    SoftwareMixerBase(const SoftwareMixerBase&) = delete;
    SoftwareMixerBase& operator=(const SoftwareMixerBase&) = delete;

    virtual void ResetLimiters() {}
    // Zeroes the accumulators of the output channels in use.
    virtual void Clear();
    // Gains are Q15 (32767 just under unity), steps signed 16-bit per sample; every routine adds
    // exactly 128 values.
    virtual void AddPcm16(const int16_t* src, int32_t* dst, uint32_t gain);
    virtual void AddInt32Scaled(const int32_t* src, int32_t* dst, uint32_t gain);
    virtual void AddInt32(const int32_t* src, int32_t* dst);
    virtual void AddFloatScaled(const float* src, int32_t* dst, float gain);
    virtual void AddFloatQ15(const float* src, int32_t* dst, uint32_t gain);
    virtual void AddFloat(const float* src, int32_t* dst);
    virtual void AddPcm16Ramp(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step);
    // Converts accumulator index into every (channel count)-th sample of out.
    virtual void WriteChannel(int16_t* out, int index);

    // 1, 2, 4 or 6; anything else is refused and leaves the count unchanged.
    bool SetChannelCount(int channels);
    int GetChannelCount() const { return m_Channels; }
    void SetOutputShift(int shift) { m_Shift = shift < 0 ? 0 : (shift > 31 ? 31 : shift); }
    int GetOutputShift() const { return m_Shift; }
    int32_t* Accumulator(int index) { return m_Acc[index]; }

    // Routing of a source block (one 128-sample plane per source channel, back to back). Gains
    // per output slot in accumulator order; the ramped forms take a step per slot.
    void MixMono(const int16_t* planes, const uint32_t gains[kMixChannels]);
    void MixStereo(const int16_t* planes, const uint32_t gains[kMixChannels]);
    void MixQuad(const int16_t* planes, const uint32_t gains[kMixChannels]);
    void Mix51(const int16_t* planes, const uint32_t gains[kMixChannels]);
    void MixMonoRamp(const int16_t* planes, const uint32_t gains[kMixChannels], const int32_t steps[kMixChannels]);
    void MixStereoRamp(const int16_t* planes, const uint32_t gains[kMixChannels], const int32_t steps[kMixChannels]);
    void MixQuadRamp(const int16_t* planes, const uint32_t gains[kMixChannels], const int32_t steps[kMixChannels]);
    void Mix51Ramp(const int16_t* planes, const uint32_t gains[kMixChannels], const int32_t steps[kMixChannels]);
    // The reverb's four float planes of 128: mono 0.25 each, stereo 0.5 per pair, else one per channel.
    void AddReverbOutput(const float* const planes[4]);

protected:
    int32_t* m_Acc[kMixChannels];
    int m_Shift = 1;
    int m_Channels = 0;
    alignas(16) int32_t m_Area[kMixChannels][kMixBlock];

private:
    // One route: plane p of the source with a fixed gain (divided by div) into channel c.
    void Route(const int16_t* planes, int p, int c, uint32_t gain, uint32_t div);
    void RouteRamp(const int16_t* planes, int p, int c, uint32_t gain, int32_t step, uint32_t div);
};

class SoftwareMixer : public SoftwareMixerBase
{
public:
    void ResetLimiters() override;
    void WriteChannel(int16_t* out, int index) override;
    const OutputLimiter& GetLimiter(int index) const { return m_Limiters[index]; }

private:
    OutputLimiter m_Limiters[kMixChannels];
};

// The vector forms: 16-bit products taken as the high half of the signed product, doubled (which
// may differ from the plain form in the lowest bit), and ramps that advance four lanes at a time
// with signed 16-bit saturation.
class SoftwareMixerMmx : public SoftwareMixer
{
public:
    void AddPcm16(const int16_t* src, int32_t* dst, uint32_t gain) override;
    void AddPcm16Ramp(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step) override;
};

class SoftwareMixerSse : public SoftwareMixerMmx
{
public:
    void AddPcm16(const int16_t* src, int32_t* dst, uint32_t gain) override;
    void AddInt32(const int32_t* src, int32_t* dst) override;
    void AddFloat(const float* src, int32_t* dst) override;
    // Eight lanes g, g + s, ..., g + 7s, each adding 8s per step with signed 16-bit saturation.
    void AddPcm16Ramp(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step) override;
};

// The vector ramped add: four lanes starting at gain, gain + step, ..., each adding 4 x step after
// every group of four with signed 16-bit saturation.
void AddPcm16RampVector(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step);

// Makes the mixer variant the processor suits (the SSE one on x86), or the plain one when asked.
SoftwareMixer* CreateSoftwareMixer(bool plain);
