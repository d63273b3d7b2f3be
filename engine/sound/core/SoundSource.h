#pragma once
// A source the core hands out from its pools: the device-independent playing voice a sample
// channel owns. It holds one buffer, a play state, volume, pitch, pan or position, and reports
// every change of play state to its owner. On a device that lends voices (the software mixer) the
// source borrows one when it starts and drives it once per mixed block: its buffer, gain, pitch,
// pan and listener-relative position become what the voice mixes. On a device without voices (the
// null output) the source keeps its own time instead: each mixed block moves its play cursor on by
// the block's frames at its rate and pitch, so sounds end when they would have ended on a real
// output.
#include "engine/sound/core/SoundListenerRecord.h"
#include "engine/sound/output/DeviceVoice.h"
#include "engine/sound/support/SoundPoolList.h"

#include <cstdint>

class SoundCore;
class SoundDevice;
class SoundEaxContext;
class SoundSourceEnvironment;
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
    kSoundSourceHeadRelative = 0x40000,  // the position is already the listener's
    kSoundSourceMuteBeyondMax = 0x80000, // silent at or beyond the maximum distance
    kSoundSourceActiveMask = 0x217,      // states in which a source has changes to push
};

enum SoundSourceDirty : uint32_t
{
    kSoundSourceDirtyPlayFlags = 0x1,
    kSoundSourceDirtyVolume = 0x2,
    kSoundSourceDirtyPitch = 0x4,
    kSoundSourceDirtyVolumeEnvelope = 0x8,
    kSoundSourceDirtyPitchEnvelope = 0x10,
    kSoundSourceDirtyVibrato = 0x20,
    kSoundSourceDirtyTremolo = 0x40,
    kSoundSourceDirtyLowpass = 0x80,
    kSoundSourceDirtyShelf = 0x100,
    kSoundSourceDirtyPan = 0x200,
    kSoundSourceDirtyRoomSend = 0x4000,
    kSoundSourceDirtyPosition = 0x8000,
    kSoundSourceDirtyVelocity = 0x10000,
    kSoundSourceDirtyDistances = 0x40000,
    kSoundSourceDirtyDirectLevels = 0x400000,
    kSoundSourceDirtySpread = 0x800000,
    kSoundSourceDirty3D = 0x1FF8000, // every 3-D group
};

// The deepest pitch or filter swing a modulator may ask for (octaves either way).
constexpr float kSoundMaxModDepth = 10.0f;

// Creation flag: the source takes pitch changes.
constexpr uint32_t kSoundSourceTakesPitch = 0x2;
// Creation flags of a 2-D source: it has a level table of linear gains per speaker, or of
// millibels per speaker, which then sets its speakers' levels instead of its pan.
constexpr uint32_t kSoundSourceMillibelTable = 0x20000;
constexpr uint32_t kSoundSourceGainTable = 0x40000;

// Creation flag: the source carries a room-effect record.
constexpr uint32_t kSoundSourceHasEnvironment = 0x2000;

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

// What the queue looked like when it gave buffers back: its capacity, the buffers still queued,
// the read index and the buffer released last (none when the queue was emptied as a whole).
struct SoundSourceQueueSnapshot
{
    uint32_t Capacity = 0;
    uint32_t Queued = 0;
    uint32_t ReadIndex = 0;
    const SoundSourceBuffer* LastReleased = nullptr;
};

// Called whenever queued buffers are released: one played to its end, or the whole queue.
using SoundSourceQueueCallback = void (*)(SoundSource* source, const SoundSourceQueueSnapshot& queue, void* user);

// A ring of buffers a streamed source plays back to back. Each slot keeps the buffer's shape,
// what the voice reads of it and the two words queued with it (a 64-bit start time, low first).
struct SoundSourceQueue
{
    struct Slot
    {
        SoundSourceBuffer Shape;
        VoiceBufferFormat Voice;
        uint32_t WordA = 0;
        uint32_t WordB = 0;
        bool Used = false;
    };
    Slot* Slots = nullptr;
    // The voice's view: the buffers still to play, oldest first.
    VoiceQueuedBuffer* Pending = nullptr;
    uint32_t Capacity = 0;
    uint32_t Write = 0;
    uint32_t Read = 0;
    uint32_t Queued = 0;
    SoundSourceBuffer LastReleased;
    bool HasLastReleased = false;
    // The format and channel count of the first buffer queued since the queue was last emptied.
    uint32_t FirstFormat = 0;
    uint32_t FirstChannels = 0;
    bool HasFirst = false;
    SoundSourceQueueCallback Callback = nullptr;
    void* User = nullptr;
};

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
    SoundVector Velocity;
    float MinDistance = 1.0f;
    float MaxDistance = 3.402823466e+38f;
    float ReferenceDistance = 1.0f;
    float RolloffFactor = 1.0f;
    // The cone the source sounds into: full level inside the inner angle, the outer gain beyond
    // the outer one (whole angles in degrees), linear between.
    SoundVector ConeOrientation{0.0f, 0.0f, 1.0f};
    uint32_t ConeInside = 360;
    uint32_t ConeOutside = 360;
    float ConeOutsideGain = 1.0f;
    double Cursor = 0.0; // frames played of the buffer (without a device voice)

    // The device the source was made on and the voice it has borrowed from it (none while stopped).
    SoundDevice* Device = nullptr;
    DeviceVoice* Voice = nullptr;
    // What the voice reads, refreshed before each of its calls.
    VoiceSource Voicing;
    VoiceBufferFormat VoiceBuffer;
    SoundSourceStateCallback StateCallback = nullptr;
    void* StateUser = nullptr;
    // The 2-D level tables (with their creation flags): one entry per output channel of the
    // device, speaker bits in rising order, at full level.
    SpeakerLevel MillibelLevels[8] = {};
    SpeakerLevel GainLevels[8] = {};
    // The room-effect record (owned; only with kSoundSourceHasEnvironment once attached).
    SoundSourceEnvironment* Environment = nullptr;
    // The filter records' own copies, which Voicing points to while they are set.
    LowpassParams LowpassRecord{};
    ShelfParams ShelfRecord{};

    // False refuses the flags.
    bool Initialise(uint32_t flags);
    // Frees the room-effect record too.
    void Shutdown();
    // Gives a source made with kSoundSourceHasEnvironment its room-effect record, heard through
    // the context. False for a source made without the flag, one that has a record, or no memory.
    bool AttachEnvironment(SoundEaxContext& context);
    // Recomputes the listener-relative values (direction, distance, distance and Doppler gains)
    // against the nearest listener of the core, for the source's changes and the mask of global ones.
    void Update3D(const SoundCore& core, uint32_t mask);
    // The cone's gain for a listener at -offset from the source.
    float ConeGain(const SoundVector& offset) const;
    // Before a mixed block at time now: hands the changes to the device voice, which starts,
    // mixes its block and answers the new play state. Without a voice the changes are dropped.
    void Update(uint64_t now);

    // A buffer (none: drops it) stops the source first. False for a buffer without frames. A
    // queue the source had is emptied and freed.
    bool SetBuffer(const SoundSourceBuffer* buffer);
    // Makes the source a queued one with room for capacity buffers: an earlier queue and the
    // static buffer go, the source stops. False (-1 recorded) without memory or room.
    bool InitQueue(uint32_t capacity, SoundSourceQueueCallback callback, void* user);
    // Queues a buffer with its two words (a start time on the runtime clock, low word first;
    // 0 = straight after the one before). False with -14 recorded for a buffer the source cannot
    // take or whose format and channels differ from the first queued, -15 when the ring is full.
    bool QueueBuffer(const SoundSourceBuffer& buffer, uint32_t wordA, uint32_t wordB);
    // Drops what the source plays: the queue (emptied and freed) or the static buffer.
    void Detach();
    bool HasQueue() const { return Queue.Capacity != 0; }
    uint32_t QueuedCount() const { return Queue.Queued; }
    void SetVolume(int32_t millibels);
    // Only a source made to take pitch changes takes them.
    void SetPitch(float ratio);
    void SetPan(float pan);
    void SetPosition(const SoundVector& position);
    void SetVelocity(const SoundVector& velocity);
    // Minimum, maximum and reference distance of the distance rule.
    void SetDistances(float minimum, float maximum, float reference);
    // The cone: orientation, inner and outer whole angles (degrees), outer level (millibels).
    void SetCone(const SoundVector& orientation, uint32_t inside, uint32_t outside, int32_t outsideLevel);
    // Modulator records (not owned: the caller keeps them while the source plays), heard from
    // the source's next start; none drops one. False, with kSoundBadParameter recorded and the
    // source's record left as it was, for a time, rate or depth that is not a finite number, a
    // negative time or rate, a sustain outside 0..1, a depth beyond kSoundMaxModDepth octaves or
    // a tremolo volume depth beyond 10000 millibels.
    bool SetVolumeEnvelope(const VolumeEnvelope* record);
    bool SetPitchEnvelope(const PitchEnvelope* record);
    bool SetVibrato(const VibratoLfo* record);
    bool SetTremolo(const TremoloLfo* record);
    // Filter records (copied; none drops one): the low-pass (cut-off in hertz, resonance Q) and the
    // high-frequency shelf (frequency, linear gain, Q) the voice filters the source's data through.
    // A 3-D source keeps one of the two at a time: setting either drops the other. Filters work on
    // one channel: while one is set the source takes no data of more than one channel. False, with
    // the record left as it was, for a Q that is not a positive finite number or a gain that is
    // negative or not finite (kSoundBadParameter recorded), or for a source that holds data of
    // more than one channel (kSoundBufferMismatch).
    bool SetLowpass(const LowpassParams* record);
    bool SetShelf(const ShelfParams* record);
    bool HasFilter() const { return Voicing.Lowpass || Voicing.Shelf; }
    // From that runtime time on (a playing source only) the envelopes fade out by their release
    // times; a source without envelopes plays on.
    void SetReleaseTime(uint64_t time);
    void SetHeadRelative(bool on);
    void SetMuteBeyondMax(bool on);
    // The spread value the 3-D voice gets, held to 0..1; what is not a number keeps the default 1.
    void SetSpread(float spread);
    // False without a buffer or a queued one (-7 recorded), or when the device lends voices but
    // has none left. An ended source restarts where it stopped.
    bool Play(bool loop);
    // Only an active source stops: a starting one goes to stopped, any other to ended.
    void Stop();
    bool IsActive() const { return (State & kSoundSourceActiveMask) != 0; }
    uint32_t PlayState() const { return State & kSoundSourcePlayMask; }
    void SetState(uint32_t state);
    // Back to stopped: a borrowed voice goes back to the device.
    void Reset();
    // One mixed block of frames at the output's rate: starting sources begin, playing ones move on
    // and, past their end, wrap when looping or stop. A queued source moves on to its next buffer,
    // and stops when none is left.
    void AdvanceBlock(int32_t frames, int32_t mixRate);

    SoundSourceQueue Queue;

private:
    void BuildLevelTables();
    // False (kSoundBufferMismatch set) while the source holds data of more than one channel.
    bool TakesOneChannelOnly() const;
    // Empties the queue: every buffer released, the callback told; frees the ring when asked.
    void ReleaseQueue(bool freeRing);
    // The oldest queued buffer has been played: it leaves the ring and the callback is told.
    void ReleaseOldestQueued();
    void RebuildPendingView();
    void AdvanceQueued(int32_t frames, int32_t mixRate);
    static void OnVoiceBufferDone(VoiceSource& voicing, const VoiceBufferFormat* buffer);
};
