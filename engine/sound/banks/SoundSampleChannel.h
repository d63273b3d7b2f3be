#pragma once
// The unit that plays one sample on one source for a sound instance: its own random volume
// offset, pitch factor and pan or position offset, the sample it queued, and the source it owns
// (a 2-D or 3-D source of the core). A streamed sample plays through a two-slot queue on the
// source: while one block plays the next waits behind it, and each block played goes back to the
// stream for the one after. A stream not ready yet starts once its first block is there.
#include "engine/sound/core/SoundSource.h"

#include <cstdint>

struct SoundObject3DParams;

class SoundInstance;
class SoundSample;
class SoundSampleBuffer;

class SoundSampleChannel
{
public:
    // A channel with a source of the system's default flags for its kind; none (the code
    // recorded) when no source is to be had.
    static SoundSampleChannel* Create(SoundInstance* owner, bool is3D, float pitchFactor, int32_t volumeOffset,
                                      float panOffset, const SoundVector& positionOffset);
    // Releases the sample and gives the source back to the core.
    static void Destroy(SoundSampleChannel* channel);

    // Remembers the sample and hands its first buffer to the source: an in-memory sample as the
    // source's one buffer, a stream's first block into the source's queue once it is there.
    bool QueueSample(SoundSample* sample, int32_t bankId, int32_t index);
    // Starts the source (at once, or once a stream's first block is there).
    bool Start(bool loop);
    // Every update: a waiting stream starts, the block after the one playing is queued when the
    // stream has it, and a stream that ran dry before its next block plays on.
    void Service();
    void ReleaseSample();
    void Stop();
    // True once the channel has nothing more to play.
    bool IsDone() const;

    // Source volume: mB plus the channel's offset, clamped to -10000..0.
    void SetVolume(int32_t millibels);
    // The instance's pitch times the channel's factor, clamped to 0.01..10.
    void SetPitchRatio(float ratio);
    void SetPan(float pan);
    // The source's low-pass at that cut-off in hertz (0 = none), set once the source has its
    // first data; data of more than one channel is not filtered.
    void SetLowpass(uint32_t hertz);
    void SetPosition(const SoundVector& position);
    void SetVelocity(const SoundVector& velocity);
    // The shape of a 3-D sound from its object: the distance rule (full level within minimum,
    // falling as reference / distance up to maximum), the cone, head-relative and muting beyond
    // the maximum.
    void SetShape(const SoundObject3DParams& shape);
    void Pause(bool on);

    SoundSource* Source() const { return m_source; }
    SoundSample* Sample() const { return m_sample; }
    int32_t SampleBankId() const { return m_bankId; }
    int32_t SampleIndex() const { return m_index; }
    int32_t VolumeOffset() const { return m_volumeOffset; }
    float PanOffset() const { return m_panOffset; }
    // The entry of its object the channel plays (-1: none in particular).
    int32_t Entry() const { return m_entry; }
    void SetEntry(int32_t entry) { m_entry = entry; }
    const SoundVector& PositionOffset() const { return m_positionOffset; }

    SoundSampleChannel() = default;
    ~SoundSampleChannel() = default;

private:
public:
    enum class State
    {
        Idle,         // nothing to queue: an in-memory sample, or a stream with its next block queued
        Waiting,      // a stream's first block is not there yet
        StartWaiting, // started while waiting
        Streaming,    // a stream's next block is still to be queued
    };
    State ChannelState() const { return m_state; }

private:
    static void OnSourceState(SoundSource* source, uint32_t state, void* user);
    static void OnBufferDone(SoundSource* source, const SoundSourceQueueSnapshot& queue, void* user);
    bool AttachBuffer(SoundSampleBuffer* buffer);
    void ApplyLowpass();
    bool QueueBlock(SoundSampleBuffer* buffer);

    SoundInstance* m_owner = nullptr;
    SoundSource* m_source = nullptr;
    bool m_is3D = false;
    SoundSample* m_sample = nullptr;
    SoundSampleBuffer* m_buffer = nullptr;
    int32_t m_bankId = -1;
    int32_t m_index = -1;
    int32_t m_volumeOffset = 0;
    float m_pitchFactor = 1.0f;
    float m_panOffset = 0.0f;
    int32_t m_entry = -1;
    SoundVector m_positionOffset;
    State m_state = State::Idle;
    uint32_t m_lowpass = 0;
    bool m_loop = false;
    bool m_started = false; // between Start and Stop: a paused source resumes
    bool m_paused = false;
    bool m_interrupted = false; // the pause stopped a source that was playing or about to
};
