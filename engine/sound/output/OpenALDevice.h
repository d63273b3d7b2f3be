#pragma once
// The accelerated sound device: the system's OpenAL library (OpenALLibrary) when it is one the
// engine accepts. The sound device opens it before its software output; while it is open, sources
// of the kinds it serves borrow OpenAL voices (OpenALVoice), each one library source, and the
// environment's properties go to the library's EAX functions.
#include "engine/sound/output/DeviceVoice.h"
#include "engine/sound/output/OpenALLibrary.h"

#include <cstdint>

struct SoundDeviceCaps;
struct SoundDeviceInitParams;

// One sample's data held by the library: its buffer, and a two-channel copy of a mono sample for
// the voices that need one.
class OpenALBuffer
{
public:
    static constexpr uint32_t kAbsent = 0xC0DAF00Du;
    enum Flags : uint32_t
    {
        kHasBuffer = 0x1,
        kHasStereoCopy = 0x2,
    };

    OpenALBuffer() = default;
    ~OpenALBuffer() { Delete(); }
    OpenALBuffer(const OpenALBuffer&) = delete;
    OpenALBuffer& operator=(const OpenALBuffer&) = delete;

    // 0; -14 for more than two channels, a format the library cannot take or data it refuses; -5
    // when no buffer can be made.
    int32_t Create(const VoiceBufferFormat& sample);
    // New data for the same buffer (made when there is none).
    int32_t Update(const VoiceBufferFormat& sample);
    // Every sample written to both channels of a second buffer.
    int32_t MakeStereoCopy();
    void Delete();

    uint32_t Name() const { return m_name; }
    uint32_t StereoName() const { return m_stereoName; }
    uint32_t BufferFlags() const { return m_flags; }
    const VoiceBufferFormat& Sample() const { return m_sample; }

private:
    uint32_t m_name = kAbsent;
    uint32_t m_stereoName = kAbsent;
    uint32_t m_flags = 0;
    VoiceBufferFormat m_sample;
};

class OpenALDevice
{
public:
    // The one device object the sound device uses.
    static OpenALDevice& Shared();

    OpenALDevice() = default;
    ~OpenALDevice();
    OpenALDevice(const OpenALDevice&) = delete;
    OpenALDevice& operator=(const OpenALDevice&) = delete;

    // 0 when an accepted library plays; -9 for a named output (only the default is served) or
    // when no library is accepted (the reason is in the library's Refusal()).
    int32_t Open(const SoundDeviceInitParams& params);
    void Close();
    bool IsOpen() const { return m_open; }
    void WriteCaps(SoundDeviceCaps& caps) const;
    // The runtime clock's ticks per second, which the voices' envelopes and vibrato count in.
    void SetTickRate(uint64_t ticksPerSecond) { m_tickRate = ticksPerSecond ? ticksPerSecond : 1; }
    // Voices with a fresh library source each; none when the library gives no source.
    DeviceVoice* NewVoice2D();
    DeviceVoice* NewVoice3D();
    void SetScale(int32_t n);
    // The library's EAX calls on the listener (source 0), answered as runtime results.
    int32_t EaxSet(const OpenALGuid& set, uint32_t property, void* value, uint32_t size);
    int32_t EaxGet(const OpenALGuid& set, uint32_t property, void* value, uint32_t size);
    void Suspend();
    void Process();

    OpenALLibrary& Library() { return OpenALLibrary::Shared(); }

private:
    void InitListener();
    DeviceVoice* NewVoice(bool is3D);

    bool m_open = false;
    uint64_t m_tickRate = 1000000;
};

// The voice that plays a source through one library source. Gains, pitch and (for 3-D voices)
// the position and the EAX levels are sent as the source changes them; the library plays the data.
// The source's volume envelope and vibrato are worked out here, in runtime-clock ticks, and reach
// the library as the gain and the pitch.
//
// A queued (streamed) source plays through the library's buffer queue: one of its buffers is
// copied into a library buffer and queued each update once its start time has come, up to
// kQueueDepth ahead; every buffer the library reports played is taken off the queue and handed
// back to the source, oldest first. The voice ends when the library has played all it was given
// and the source has nothing more queued (a stream that runs dry is started again by its owner).
class OpenALVoice : public DeviceVoice
{
public:
    enum EnvelopeState : uint32_t
    {
        kEnvelopeWaiting = 0,
        kEnvelopeAttack = 0x02,
        kEnvelopeHold = 0x04,
        kEnvelopeDecay = 0x08,
        kEnvelopeFinal = 0x10,
        kEnvelopeRelease = 0x20,
        kEnvelopeFinished = 0x40,
    };

    OpenALVoice(OpenALLibrary& library, bool is3D, uint64_t tickRate = 1000000)
        : m_library(library), m_tickRate(tickRate ? tickRate : 1), m_is3D(is3D)
    {
    }
    ~OpenALVoice() override;
    OpenALVoice(const OpenALVoice&) = delete;
    OpenALVoice& operator=(const OpenALVoice&) = delete;

    // A library source for the voice: 0, -5 out of memory, -9 any other library error.
    int32_t Create();
    int32_t Init(VoiceSource& source) override;
    void Reset() override;
    bool Is3D() const override { return m_is3D; }
    int32_t Start(VoiceSource& source) override;
    static constexpr uint32_t kQueueDepth = 16;

    // A queued source starting: 2 once its first buffer is queued, 1 while that buffer's start
    // time lies ahead, 0 when nothing could be queued.
    int32_t Cue(VoiceSource& source, uint64_t now) override;
    int32_t ProcessBlock(VoiceSource& source, uint64_t now) override;
    void ForgetBuffer() override;
    int32_t Restart(uint64_t now) override;
    bool SetStopTime(uint64_t time) override;
    // Only offset 0 does anything: back to the start, playing on when it played.
    void Seek(uint32_t offset);
    int32_t EaxSet(const OpenALGuid& set, uint32_t property, void* value, uint32_t size);
    int32_t EaxGet(const OpenALGuid& set, uint32_t property, void* value, uint32_t size);

    uint32_t SourceName() const { return m_source; }
    // Buffers queued on the library source and not yet handed back.
    uint32_t QueuedBlocks() const { return m_queued; }
    float EnvelopeLevel() const { return m_level; }
    uint32_t Envelope() const { return m_envelope; }
    float VibratoFactor() const { return m_vibratoFactor; }

    // The EAX direct level of a distance and cone gain plus an offset, in millibels.
    static int32_t DirectLevel(float distanceGain, float coneGain, int32_t offset);

private:
    void StopIfSounding();
    // Empties the library source's queue and forgets the streamed buffers.
    void DropQueue();
    int32_t ProcessQueued(VoiceSource& source, uint64_t now);
    // The source's entry that is to be queued next; none when there is none yet.
    const VoiceQueuedBuffer* NextToQueue(const VoiceSource& source) const;
    // 0 (also when nothing was due), or the library's refusal.
    int32_t QueueNextBlock(VoiceSource& source, uint64_t now);
    // The oldest queued buffer was played: off the library's queue and back to the source.
    void HandBackOldest(VoiceSource& source);
    void UpdateParameters(const VoiceSource& source, uint64_t now);
    void StartEnvelope(const VoiceSource& source, uint64_t now);
    // True when the level changed in a way the gain must follow.
    bool StepEnvelope(const VolumeEnvelope& envelope, uint64_t now, bool retrigger);
    void StartExponential(float seconds, uint64_t now);
    void SetUpVibrato(const VoiceSource& source, uint64_t now, bool first);
    void StepVibrato(const VibratoLfo& vibrato, uint64_t now);
    void Update2D(const VoiceSource& source, uint32_t f);
    void Update3D(const VoiceSource& source, uint32_t f);
    void SendPitch(float pitch);
    void SendBufferProperty(uint32_t property, int32_t value);

    OpenALLibrary& m_library;
    uint64_t m_tickRate;
    OpenALBuffer m_data;
    // Envelope: state, level (0..1), rate (per tick, or the exponent per tick of an exponential
    // segment), the segment's end and length in ticks.
    uint32_t m_envelope = kEnvelopeFinished;
    float m_level = 1.0f;
    float m_rate = 0.0f;
    uint64_t m_segmentEnd = 0;
    uint64_t m_segmentLength = 0;
    float m_releaseFrom = 1.0f;
    bool m_fadedOut = false; // the release has run to silence
    // Vibrato: running, its pitch factor, start and period in ticks.
    bool m_vibratoRunning = false;
    float m_vibratoFactor = 1.0f;
    uint64_t m_vibratoStart = 0;
    uint64_t m_vibratoPeriod = 1;
    uint32_t m_source = 0;
    bool m_hasSource = false;
    bool m_is3D = false;
    bool m_firstUpdate = true;
    bool m_playPending = false;
    // Streaming: the library buffers the queue copies into (a ring: m_queued of them from
    // m_blockHead are on the library's queue), and whether the voice plays a queued source.
    OpenALBuffer m_blocks[kQueueDepth];
    uint32_t m_blockHead = 0;
    uint32_t m_queued = 0;
    bool m_streaming = false;
};
