#pragma once
// A device voice the software mixer plays: it reads the source's sample data (16-bit or 8-bit,
// up to six channels), resamples it to the mix rate by linear interpolation in 12-bit fixed point,
// steps the source's modulators once per block, runs mono data through the source's low-pass and
// shelf filters when it has filter records, and adds the block into the mixer; the 2-D and
// 3-D voices differ only in how that block reaches the mixer. Everything is done in blocks of
// 128 frames with no allocation per block: the scratch planes belong to the device and serve one
// voice block at a time.
#include "engine/sound/dsp/SoftwareMixer.h"
#include "engine/sound/dsp/VoiceModulation.h"
#include "engine/sound/dsp/VoiceSend.h"
#include "engine/sound/output/DeviceVoice.h"
#include "engine/sound/output/OutputBackEnd.h"

#include <cstdint>

class ReverbEffect;

// What the device lends its software voices: the mixer, the clock rate, the speaker layout and
// the shared scratch planes.
struct VoiceMixContext
{
    static constexpr int kFetchFrames = 160;

    SoftwareMixerBase* Mixer = nullptr;
    ReverbEffect* Reverb = nullptr; // none without a reverb
    uint64_t Frequency = 1000000;   // runtime-clock ticks per second
    int32_t SpeakerMode = 4;        // 1 headphones, 2 mono, 4 stereo, 8 quad, 64 5.1
    int32_t Channels = 2;
    alignas(16) int16_t Work[kMixChannels][kMixBlock] = {};
    alignas(16) int16_t Fetch[kFetchFrames] = {};
};

// A buffer seen as frames: the part still to play is count frames from read.
struct VoiceSampleRing
{
    const uint8_t* Data = nullptr;
    uint32_t Capacity = 0;
    uint32_t FrameSize = 0;
    uint32_t Channels = 0;
    uint32_t Read = 0;
    uint32_t Count = 0;

    void Consume(uint32_t n);
    void Rewind()
    {
        Read = 0;
        Count = Capacity;
    }
    void Empty() { *this = VoiceSampleRing{}; }
};

class SoftwareVoice : public DeviceVoice
{
public:
    static constexpr uint32_t kUnitStep = 4096;
    static constexpr int kCarryFrames = 32;

    explicit SoftwareVoice(VoiceMixContext* context) : m_context(context) {}

    int32_t Init(VoiceSource& source) override;
    void Reset() override;
    bool IsSoftware() const override { return true; }
    int32_t Start(VoiceSource& source) override;
    int32_t ProcessBlock(VoiceSource& source, uint64_t now) override;
    // 16 while now is before the scheduled start, else playing again (from a fresh parameter pass).
    int32_t Restart(uint64_t now) override;
    // A queued source before its first block: loads the buffer at the queue's read index when the
    // voice has none; 2 when it plays from the next block, 1 while it waits for its start time.
    int32_t Cue(VoiceSource& source, uint64_t now) override;

    // Byte offset of the read position in the buffer; 0 without one.
    uint32_t GetPosition() const;
    void SetPosition(uint32_t bytes);
    void SetBuffer(const VoiceBufferFormat* buffer, bool loop);
    void ResetState();
    // The source's loop flag changed during play: the data ends at the loop end or at the end.
    void UpdateLoopEnd(bool loop);

    uint32_t Step() const { return m_step; }
    uint32_t Phase() const { return m_phase; }
    const VoiceModulator& Modulator() const { return m_mod; }
    // True when the last block was mixed straight from the sample buffer.
    bool MixedInPlace() const { return m_inPlace; }
    // Whether the source's filter records have the voice filter its blocks.
    bool Filtering() const { return m_useLowpass || m_useShelf; }
    const StateVariableFilter& Lowpass() const { return m_lowpass; }
    const StateVariableFilter& Shelf() const { return m_shelf; }

protected:
    // The voice's part of a parameter update, by the flags of this block.
    virtual void UpdateVoice(VoiceSource& source, uint32_t flags, bool firstPass) = 0;
    virtual uint32_t StartFlags(VoiceSource& source, uint32_t dirty);
    // Adds one block (planes of 128 frames, back to back) into the mixer.
    virtual void MixPlanes(const int16_t* planes, uint32_t channels) = 0;
    // Blocks a voice runs after its data ended.
    virtual int32_t TailBlocks() const { return 0; }

    void UpdateParameters(VoiceSource& source, uint64_t now);
    // The resampling step from the source's pitch (and Doppler ratio) and the modulators.
    void UpdateStep(float ratio);
    // Whether the source feeds the reverb (flags 0x80 or 0x2000), from this block's update.
    static bool SendsToReverb(const VoiceSource& source) { return (source.Flags & (0x80 | 0x2000)) != 0; }
    // Adds the block into the reverb's send when the source feeds an enabled reverb.
    void SendBlock(const int16_t* planes, uint32_t channels);
    VoiceSend m_send;
    bool m_sends = false;
    VoiceMixContext* m_context;
    VoiceModulator m_mod;
    VoiceBufferFormat m_format;
    bool m_firstPass = false;

private:
    uint32_t BytesPerSample() const { return m_format.Format == 2 ? 1 : 2; }
    uint32_t Fetch(uint32_t n, uint32_t at);
    void ConvertInto(int16_t* out, uint32_t frames, uint32_t channel) const;
    void ZeroFrames(uint32_t n, uint32_t at);
    void AdvanceData(VoiceSource& source);
    // Binds the queue's entry at the read index; false when there is none.
    bool LoadQueued(VoiceSource& source);
    uint64_t FramesToTicks(uint64_t frames) const;
    // The filters from the source's records, their frequencies scaled by the modulators' filter
    // factor; a start clears their state.
    void ConfigureFilters(const VoiceSource& source, bool firstPass);

    VoiceSampleRing m_ring;
    int32_t m_tail = 0;
    bool m_drained = false;   // the data ended (the tail, if any, has begun)
    uint32_t m_ringStart = 0; // byte of the buffer where the ring begins
    alignas(16) int16_t m_carry[kMixChannels][kCarryFrames] = {};
    uint32_t m_carryCount = 0;
    uint32_t m_step = kUnitStep;
    uint32_t m_phase = 0;
    bool m_inPlace = false;
    StateVariableFilter m_lowpass;
    StateVariableFilter m_shelf;
    bool m_useLowpass = false;
    bool m_useShelf = false;
};
