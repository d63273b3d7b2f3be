#pragma once
// What really plays a source: the source borrows a device voice from the device's pools and
// drives it once per mixed block. VoiceSource is the part of a source a voice reads; the source
// fills it (its dirty word says what changed since the last block) and the voice clears nothing
// there. Times are runtime-clock ticks since the device started.
#include "engine/sound/dsp/StateVariableFilter.h"
#include "engine/sound/dsp/VoiceGains2D.h"
#include "engine/sound/dsp/VoiceModulation.h"

#include <cstdint>

// The seven words of a sample buffer's format: 1 = signed 16-bit, 2 = unsigned 8-bit PCM.
struct VoiceBufferFormat
{
    uint32_t Format = 1;
    uint32_t Channels = 1;
    uint32_t Rate = 44100;
    uint32_t Length = 0; // bytes
    uint32_t LoopStart = 0;
    uint32_t LoopEnd = 0; // 0 = none
    const uint8_t* Data = nullptr;
};

// Source dirty bits a voice reads.
enum VoiceSourceDirty : uint32_t
{
    kVoiceDirtyPlay = 0x1,
    kVoiceDirtyVolume = 0x2,
    kVoiceDirtyPitch = 0x4,
    kVoiceDirtyVolumeEnvelope = 0x8,
    kVoiceDirtyPitchEnvelope = 0x10,
    kVoiceDirtyVibrato = 0x20,
    kVoiceDirtyTremolo = 0x40,
    kVoiceDirtyLowpass = 0x80,
    kVoiceDirtyShelf = 0x100,
    kVoiceDirtyPan = 0x200,
    kVoiceDirtyTableA = 0x400,
    kVoiceDirtyTableB = 0x800,
    kVoiceDirtyRoomSend = 0x4000,
    kVoiceDirtyPosition = 0x8000,
    kVoiceDirtyDoppler = 0x10000,
    kVoiceDirtySpread = 0x800000,
};

// The creation flag of a 3-D source whose spread value reaches the panner.
constexpr uint32_t kVoiceSpreadPassedOn = 0x800000;

struct VoiceSource;

// One buffer of a queued (streamed) source and when it is to start (0 = at once).
struct VoiceQueuedBuffer
{
    const VoiceBufferFormat* Buffer = nullptr;
    uint64_t StartTime = 0;
};

// Tells the source its queued buffer has been played (the source releases it and may queue more).
using VoiceBufferDone = void (*)(VoiceSource& source, const VoiceBufferFormat* buffer);

struct VoiceSource
{
    uint32_t Flags = 0; // creation flags
    uint32_t Dirty = 0;
    const VoiceBufferFormat* Buffer = nullptr; // the static buffer
    // A queued source: entries QueueRead to QueueCount - 1 are still to play (the voice advances
    // QueueRead, wrapping to the first entry only while the source loops).
    const VoiceQueuedBuffer* Queue = nullptr;
    uint32_t QueueCount = 0;
    uint32_t QueueRead = 0;
    VoiceBufferDone BufferDone = nullptr;
    void* Owner = nullptr;
    bool Loop = false;
    uint32_t StartOffset = 0; // bytes
    float Pitch = 1.0f;
    float Gain = 1.0f;
    float Pan = 0.0f;
    const SpeakerLevel* TableA = nullptr; // millibels
    uint32_t CountA = 0;
    const SpeakerLevel* TableB = nullptr; // linear gains
    uint32_t CountB = 0;
    const VolumeEnvelope* VolumeEnv = nullptr;
    const PitchEnvelope* PitchEnv = nullptr;
    const VibratoLfo* Vibrato = nullptr;
    const TremoloLfo* Tremolo = nullptr;
    // The source's filter records (none: no such filter); the modulators' filter factor scales
    // their frequencies.
    const LowpassParams* Lowpass = nullptr;
    const ShelfParams* Shelf = nullptr;
    // 3-D: the listener-relative unit direction (+z ahead), distance and the gains of distance and cone.
    float Direction[3] = {0.0f, 0.0f, 1.0f};
    float Distance = 1.0f;
    float DopplerRatio = 1.0f;
    int32_t DirectLevel = 0; // millibels
    float DistanceGain = 1.0f;
    float ConeGain = 1.0f;
    float Spread = 1.0f;
    // The system's scales of every 3-D source's distance and spread value, for the panner.
    float DistanceScale = 1.0f;
    float SpreadScale = 1.0f;
    // The reverb send: creation flag 0x80 or 0x2000 lets the voice feed the device's reverb.
    int32_t RoomLevel = 0;   // millibels
    uint32_t OutputKind = 0; // the 3-D positioner kind
    // What is lost above the reference frequency beyond the levels above (millibels, -10000..0):
    // the direct path's and the reverb send's, so an occluded or obstructed sound is muffled.
    int32_t DirectHF = 0;
    int32_t RoomHF = 0;
    uint32_t HFReference = 5000; // hertz
};

class DeviceVoice
{
public:
    enum PlayFlags : uint32_t
    {
        kStopTimeSet = 0x80,
        kEnded = 0x100,
        kReleaseTimeSet = 0x200,
        kIdle = 0x80000000u,
    };
    // ProcessBlock answers.
    enum Result : int32_t
    {
        kFinished = 0,
        kWaiting = 1,
        kPlaying = 2,
        kReleasing = 4,
        kStopped = 8,
        kScheduled = 16,
    };

    virtual ~DeviceVoice() = default;
    virtual int32_t Init(VoiceSource&)
    {
        m_playFlags = 0;
        m_buffer = nullptr;
        return 0;
    }
    virtual void Reset() { m_playFlags = kIdle; }
    virtual void ForgetBuffer() { m_buffer = nullptr; }
    virtual bool IsSoftware() const { return false; }
    virtual bool Is3D() const { return false; }
    // Binds the source's static buffer at its start offset and answers playing.
    virtual int32_t Start(VoiceSource& source) = 0;
    virtual int32_t ProcessBlock(VoiceSource& source, uint64_t now) = 0;
    // A queued source starting: binds the buffer at the queue's read index; waiting (1) until its
    // start time is within the next block.
    virtual int32_t Cue(VoiceSource& source, uint64_t) { return Start(source); }
    // An ended voice played again: 16 while now is before the scheduled start, else playing.
    virtual int32_t Restart(uint64_t now)
    {
        if (now < m_start)
            return kScheduled;
        m_playFlags &= ~uint32_t(kEnded);
        return kPlaying;
    }
    // Time 0 ends the voice now; any other stops it at that time.
    virtual bool SetStopTime(uint64_t time);
    virtual void SetReleaseTime(uint64_t time);
    virtual void SetScheduledStart(uint64_t time) { m_start = time; }

    uint32_t PlayFlags() const { return m_playFlags; }
    const VoiceBufferFormat* Buffer() const { return m_buffer; }

    DeviceVoice* PoolNext = nullptr; // the device's pool lists
    bool FromArray = false;          // one of the voices the device made at start

protected:
    const VoiceBufferFormat* m_buffer = nullptr;
    uint64_t m_start = 0;
    uint64_t m_stop = 0;
    uint64_t m_release = 0;
    uint32_t m_playFlags = kIdle;
};
