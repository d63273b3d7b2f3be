#pragma once
// A source the core hands out from its pools: the device-independent playing voice a sample
// channel owns. It holds one buffer, a play state, volume, pitch, pan or position, and reports
// every change of play state to its owner. Until a device voice plays it, the source keeps its own
// time: each mixed block moves its play cursor on by the block's frames at its rate and pitch, so
// sounds end when they would have ended on a real output.
#include "engine/sound/core/SoundListenerRecord.h"
#include "engine/sound/support/SoundPoolList.h"

#include <cstdint>

class SoundCore;
struct SoundSource;

enum SoundSourceState : uint32_t
{
    kSoundSourceStopped = 0,
    kSoundSourceStarting = 1,
    kSoundSourcePlaying = 2,
    kSoundSourceReleasing = 4,
    kSoundSourceEnded = 8,
    kSoundSourceRestarting = 16,
    kSoundSourcePlayMask = 0x7F,
    kSoundSourceLooping = 0x100,
    kSoundSourceActiveMask = 0x217, // states in which a source has changes to push
};

enum SoundSourceDirty : uint32_t
{
    kSoundSourceDirtyPlayFlags = 0x1,
    kSoundSourceDirtyVolume = 0x2,
    kSoundSourceDirtyPitch = 0x4,
    kSoundSourceDirtyPan = 0x200,
    kSoundSourceDirtyPosition = 0x8000,
};

// Creation flag: the source takes pitch changes.
constexpr uint32_t kSoundSourceTakesPitch = 0x2;

// What a source plays: the bytes and shape of one sample buffer (the buffer itself is the
// channel's; Owner names it for whoever handed it over).
struct SoundSourceBuffer
{
    const uint8_t* Data = nullptr;
    uint32_t Format = 0;
    uint32_t Channels = 0;
    uint32_t Rate = 0;
    uint32_t Length = 0; // bytes
    const void* Owner = nullptr;
};

// Frames in a buffer: 0 for an unknown format, no channels or no rate.
uint32_t SoundSourceBufferFrames(const SoundSourceBuffer& buffer);

// Called with the low 16 bits of the state word on every change of play state.
using SoundSourceStateCallback = void (*)(SoundSource* source, uint32_t state, void* user);

struct SoundSource
{
    SoundListNode Node;
    uint32_t Flags = 0;
    uint32_t State = 0;
    uint32_t Dirty = 0;
    bool Is3D = false;
    int32_t Updates3D = 0;
    int32_t Pushes = 0;
    uint64_t LastPush = 0;

    SoundSourceBuffer Buffer;
    bool HasBuffer = false;
    int32_t Volume = 0; // millibels
    float Gain = 1.0f;
    float Pitch = 1.0f;
    float Pan = 0.0f;
    SoundVector Position;
    double Cursor = 0.0; // frames played of the buffer
    SoundSourceStateCallback StateCallback = nullptr;
    void* StateUser = nullptr;

    // False refuses the flags.
    bool Initialise(uint32_t flags);
    void Shutdown();
    // Recomputes the 3-D parameters against the listeners of the core for the mask of changes.
    void Update3D(const SoundCore& core, uint32_t mask);
    // Hands the accumulated changes to the device voice at time now.
    void PushChanges(uint64_t now);

    // A buffer (none: drops it) stops the source first. False for a buffer without frames.
    bool SetBuffer(const SoundSourceBuffer* buffer);
    void SetVolume(int32_t millibels);
    // Only a source made to take pitch changes takes them.
    void SetPitch(float ratio);
    void SetPan(float pan);
    void SetPosition(const SoundVector& position);
    // False without a buffer. An ended source restarts where it stopped.
    bool Play(bool loop);
    // Only an active source stops: a starting one goes to stopped, any other to ended.
    void Stop();
    bool IsActive() const { return (State & kSoundSourceActiveMask) != 0; }
    uint32_t PlayState() const { return State & kSoundSourcePlayMask; }
    void SetState(uint32_t state);
    // One mixed block of frames at the output's rate: starting sources begin, playing ones move on
    // and, past their end, wrap when looping or stop.
    void AdvanceBlock(int32_t frames, int32_t mixRate);
};
