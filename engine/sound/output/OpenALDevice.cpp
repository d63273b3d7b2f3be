/*
 * Plays sources through the OpenAL library. The device loads the shared library, sets up its
 * listener and makes voices; each voice owns one library source, and OpenALBuffer holds the sample
 * data bound to it. Start binds a whole static buffer, while Cue and ProcessQueued feed a small
 * ring of buffers for queued sources. Both leave the actual start to ProcessBlock, which sends
 * gain, pitch and position before it plays. Envelope and vibrato are computed here in clock ticks
 * and reach the library as plain gain and pitch values.
 */
#include "engine/sound/output/OpenALDevice.h"

#include "engine/sound/output/SoundDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {
// The voice classes the library serves: its 2-D and 3-D source creation flags. Both also take
// 0x400 and (2-D) 0x10000, which the system puts in every source it makes for the game and no
// voice reads: without them no game sound would ever reach a library voice.
constexpr uint32_t kOpenALGameFlags = 0x10400;
constexpr uint32_t kOpenAL2DFlags = 0x2017 | kOpenALGameFlags;
constexpr uint32_t kOpenAL3DFlags = 0x1903097 | 0x400;
// Source flag: the environment's own EAX source sends the levels, and attenuation goes into the
// gain with the position as it stands.
constexpr uint32_t kOpenALGainAttenuation = 0x2000;
// A pitch the library keeps refusing is lowered this many times at most.
constexpr int32_t kOpenALPitchTries = 64;
// The level at which an exponential segment counts as silent: 2^-15.
constexpr float kOpenALSilentLevel = 1.0f / 32768.0f;

// Seconds as runtime-clock ticks; not-a-number and negative times give 0, long ones a day.
uint64_t OpenALTicks(float seconds, uint64_t tickRate)
{
    // Negated so that not-a-number, for which the comparison is false, also leaves here.
    if (!(seconds > 0.0f))
        return 0;
    const double ticks = double(seconds) * double(tickRate);
    const double day = 86400.0 * double(tickRate);
    return uint64_t(ticks < day ? ticks : day);
}

// A channel count other than 2 is taken as mono, and 0 is the answer for an unknown sample format.
int32_t OpenALFormatOf(uint32_t format, uint32_t channels)
{
    if (format == 1)
        return channels == 2 ? kALFormatStereo16 : kALFormatMono16;
    if (format == 2)
        return channels == 2 ? kALFormatStereo8 : kALFormatMono8;
    return 0;
}
} // namespace

// ---- OpenALBuffer ----

int32_t OpenALBuffer::Create(const VoiceBufferFormat& sample)
{
    if (sample.Channels > 2)
        return kSoundTooManyChannels;
    OpenALLibrary& library = OpenALLibrary::Shared();
    const int32_t format = OpenALFormatOf(sample.Format, sample.Channels);
    // The library takes sizes and rates as signed 32-bit values, so larger ones are refused before
    // the casts below.
    if (format == 0 || sample.Channels == 0 || sample.Length > uint32_t(INT_MAX) || sample.Rate > uint32_t(INT_MAX) ||
        (sample.Length && !sample.Data))
        return kSoundBufferMismatch;
    // The library remembers an error until it is read; reading it first makes the later checks
    // tell of these calls alone.
    library.GetError();
    uint32_t name = kAbsent;
    library.GenBuffers(1, &name);
    if (library.GetError() != 0 || name == kAbsent)
        return kSoundSampleMemory;
    library.BufferData(name, format, sample.Data, int32_t(sample.Length), int32_t(sample.Rate));
    if (library.GetError() != 0) {
        library.DeleteBuffers(1, &name);
        return kSoundBufferMismatch;
    }
    m_name = name;
    m_flags |= kHasBuffer;
    // This copies the Data pointer, not the samples. MakeStereoCopy reads through it, so the
    // caller's data must still be there when that runs.
    m_sample = sample;
    // One library reference goes with kHasBuffer; Delete gives it back.
    library.AddRef();
    return 0;
}

// Refills the existing library buffer under the same name, or creates one the first time. A stereo
// copy made earlier is rebuilt from the new data, so the two do not drift apart.
int32_t OpenALBuffer::Update(const VoiceBufferFormat& sample)
{
    if (sample.Channels > 2)
        return kSoundTooManyChannels;
    if (!(m_flags & kHasBuffer))
        return Create(sample);
    const int32_t format = OpenALFormatOf(sample.Format, sample.Channels);
    if (format == 0 || sample.Length > uint32_t(INT_MAX) || sample.Rate > uint32_t(INT_MAX) ||
        (sample.Length && !sample.Data))
        return kSoundBufferMismatch;
    OpenALLibrary& library = OpenALLibrary::Shared();
    library.GetError();
    library.BufferData(m_name, format, sample.Data, int32_t(sample.Length), int32_t(sample.Rate));
    if (library.GetError() != 0)
        return kSoundBufferMismatch;
    m_sample = sample;
    return (m_flags & kHasStereoCopy) ? MakeStereoCopy() : 0;
}

// Reads the sample as one channel and writes each value twice, so 16-bit samples A, B become A, A,
// B, B in a second library buffer.
int32_t OpenALBuffer::MakeStereoCopy()
{
    const uint32_t width = m_sample.Format == 1 ? 2 : m_sample.Format == 2 ? 1 : 0;
    if (width == 0)
        return kSoundBufferMismatch;
    // The copy is twice as long and its size must still fit the library's signed 32-bit count.
    if (m_sample.Length > uint32_t(INT_MAX) / 2)
        return kSoundSampleMemory;
    const uint32_t frames = m_sample.Length / width;
    // The extra byte keeps the request above zero for an empty sample.
    auto* copy = static_cast<uint8_t*>(SoundDeviceAlloc(size_t(frames) * width * 2 + 1));
    if (!copy)
        return kSoundSampleMemory;
    for (uint32_t i = 0; i < frames; ++i) {
        std::memcpy(copy + size_t(i) * width * 2, m_sample.Data + size_t(i) * width, width);
        std::memcpy(copy + size_t(i) * width * 2 + width, m_sample.Data + size_t(i) * width, width);
    }
    OpenALLibrary& library = OpenALLibrary::Shared();
    int32_t result = 0;
    // An existing copy keeps its name and is only refilled.
    if (!(m_flags & kHasStereoCopy)) {
        library.GetError();
        library.GenBuffers(1, &m_stereoName);
        result = OpenALLibrary::MapError(library.GetError(), false);
    }
    if (result == 0) {
        library.GetError();
        library.BufferData(m_stereoName, width == 2 ? kALFormatStereo16 : kALFormatStereo8, copy,
                           int32_t(frames * width * 2), int32_t(m_sample.Rate));
        if (library.GetError() != 0) {
            // The name and flag go together, otherwise Delete would hand the library a name it has
            // already dropped.
            library.DeleteBuffers(1, &m_stereoName);
            m_flags &= ~uint32_t(kHasStereoCopy);
            m_stereoName = kAbsent;
            result = kSoundBufferMismatch;
        } else {
            m_flags |= kHasStereoCopy;
        }
    } else {
        m_stereoName = kAbsent;
    }
    SoundDeviceFree(copy);
    return result;
}

// Clears the flags, so a second call returns at the first test. No source may still hold the
// buffers, because OpenAL refuses to delete one in use.
void OpenALBuffer::Delete()
{
    if (!(m_flags & (kHasBuffer | kHasStereoCopy)))
        return;
    OpenALLibrary& library = OpenALLibrary::Shared();
    library.GetError();
    if (m_flags & kHasBuffer)
        library.DeleteBuffers(1, &m_name);
    if (m_flags & kHasStereoCopy)
        library.DeleteBuffers(1, &m_stereoName);
    // Noted before the flags are cleared: the library reference belongs to the main buffer, not to
    // the stereo copy, and is given back after the last library call.
    const bool held = (m_flags & kHasBuffer) != 0;
    m_name = m_stereoName = kAbsent;
    m_flags = 0;
    m_sample = VoiceBufferFormat{};
    if (held)
        library.Release();
}

// ---- OpenALDevice ----

OpenALDevice& OpenALDevice::Shared()
{
    static OpenALDevice device;
    return device;
}

OpenALDevice::~OpenALDevice()
{
    if (m_open)
        Library().MasterVolume().Close();
}

int32_t OpenALDevice::Open(const SoundDeviceInitParams& params)
{
    // Only the default output is served.
    if (params.DeviceId)
        return kSoundDeviceFailed;
    // A second Open adds no reference, so one Close undoes any number of them.
    if (m_open)
        return 0;
    OpenALLibrary& library = Library();
    if (!library.Load())
        return kSoundDeviceFailed;
    InitListener();
    SetScale(1);
    // State 2 makes every voice resend its volume in UpdateParameters; the device opens without
    // that request.
    library.SetScaleState(0);
    if (!library.DeviceName().empty()) {
        library.MasterVolume().Init();
        if (library.MasterVolume().Open(library.DeviceName().c_str()))
            library.MasterVolume().SetVolume(1.0f);
    }
    library.AddRef();
    m_open = true;
    return 0;
}

void OpenALDevice::Close()
{
    if (!m_open)
        return;
    m_open = false;
    Library().MasterVolume().Close();
    Library().Release();
}

// Puts the listener at the origin, since Update3D sends positions already relative to it, and
// turns the library's distance model off, since the runtime computes distance gain itself. The
// room starts at -10000 millibels, the bottom of the scale.
void OpenALDevice::InitListener()
{
    OpenALLibrary& library = Library();
    library.DistanceModel(0);
    library.Listener3f(kALPosition, 0.0f, 0.0f, 0.0f);
    library.Listener3f(kALVelocity, 0.0f, 0.0f, 0.0f);
    int32_t room = -10000;
    float rolloff = 0.0f;
    library.EaxSet(kOpenALEaxListenerSet, kEaxListenerRoom | kEaxDeferred, 0, &room, sizeof(room));
    library.EaxSet(kOpenALEaxListenerSet, kEaxListenerRoomRolloff | kEaxDeferred, 0, &rolloff, sizeof(rolloff));
}

void OpenALDevice::WriteCaps(SoundDeviceCaps& caps) const
{
    caps.Hardware2DFlags = kOpenAL2DFlags;
    caps.Hardware3DFlags = kOpenAL3DFlags;
    caps.Hardware2DFree = -1;
    caps.Hardware3DFree = -1;
    caps.OutputChannels = 2;
    caps.HardwareActive = true;
}

DeviceVoice* OpenALDevice::NewVoice(bool is3D)
{
    if (!m_open)
        return nullptr;
    // The library source is made in Create, apart from the constructor, so that a refusal can be
    // reported; the caller then gets null and no half-made voice remains.
    auto* voice = SoundDeviceNew<OpenALVoice>(Library(), is3D, m_tickRate);
    if (voice && voice->Create() != 0) {
        SoundDeviceDelete(voice);
        return nullptr;
    }
    return voice;
}

DeviceVoice* OpenALDevice::NewVoice2D()
{
    return NewVoice(false);
}

DeviceVoice* OpenALDevice::NewVoice3D()
{
    return NewVoice(true);
}

void OpenALDevice::SetScale(int32_t n)
{
    Library().SetScale(n);
}

// Source 0 addresses the listener and environment; OpenALVoice::EaxSet passes its own source
// instead.
int32_t OpenALDevice::EaxSet(const OpenALGuid& set, uint32_t property, void* value, uint32_t size)
{
    return OpenALLibrary::MapError(Library().EaxSet(set, property, 0, value, size), true);
}

int32_t OpenALDevice::EaxGet(const OpenALGuid& set, uint32_t property, void* value, uint32_t size)
{
    return OpenALLibrary::MapError(Library().EaxGet(set, property, 0, value, size), true);
}

void OpenALDevice::Suspend()
{
    if (m_open)
        Library().SuspendContext();
}

void OpenALDevice::Process()
{
    if (m_open)
        Library().ProcessContext();
}

// ---- OpenALVoice ----

OpenALVoice::~OpenALVoice()
{
    if (m_hasSource) {
        StopIfSounding();
        // The source must let go of its buffer before m_data is deleted below.
        m_library.Sourcei(m_source, kALBuffer, 0);
        m_library.DeleteSources(1, &m_source);
    }
    m_data.Delete();
}

int32_t OpenALVoice::Create()
{
    m_library.GetError();
    m_library.GenSources(1, &m_source);
    const int32_t result = OpenALLibrary::MapError(m_library.GetError(), false);
    m_hasSource = result == 0;
    return result;
}

// Returns the voice to a neutral state for a new source: level 1 with no envelope running. The
// real envelope and vibrato start with the first parameter update.
int32_t OpenALVoice::Init(VoiceSource& source)
{
    m_firstUpdate = true;
    m_playPending = false;
    m_envelope = kEnvelopeFinished;
    m_level = 1.0f;
    m_fadedOut = false;
    m_vibratoRunning = false;
    m_vibratoFactor = 1.0f;
    DropQueue();
    return DeviceVoice::Init(source);
}

// Callers use this before changing the buffer, which OpenAL refuses on a playing or paused source.
void OpenALVoice::StopIfSounding()
{
    const int32_t state = m_library.GetSourcei(m_source, kALSourceState);
    if (state == kALPlaying || state == kALPaused)
        m_library.SourceStop(m_source);
}

// Binding buffer 0 detaches the whole queue at once. The ring's library buffers stay allocated for
// reuse by Update, and the source's entries are neither advanced nor reported through BufferDone.
void OpenALVoice::DropQueue()
{
    if (m_streaming && m_hasSource) {
        StopIfSounding();
        m_library.Sourcei(m_source, kALBuffer, 0);
    }
    m_streaming = false;
    m_blockHead = 0;
    m_queued = 0;
}

void OpenALVoice::ForgetBuffer()
{
    DropQueue();
    DeviceVoice::ForgetBuffer();
}

void OpenALVoice::Reset()
{
    // Stop, detach, then delete: the ring and the static buffer can only go once the source holds
    // neither.
    if (m_hasSource) {
        StopIfSounding();
        m_library.Sourcei(m_source, kALBuffer, 0);
    }
    m_streaming = false;
    m_blockHead = m_queued = 0;
    for (OpenALBuffer& block : m_blocks)
        block.Delete();
    m_data.Delete();
    m_playPending = false;
    DeviceVoice::Reset();
}

// Binds a static buffer. It clears the start, stop and release times, so these have to be set
// after it. A queued source is refused here and belongs to Cue.
int32_t OpenALVoice::Start(VoiceSource& source)
{
    m_start = m_stop = m_release = 0;
    m_playFlags &= ~uint32_t(kStopTimeSet | kEnded | kReleaseTimeSet);
    m_firstUpdate = true;
    DropQueue();
    StopIfSounding();
    if (!source.Buffer || source.Queue) {
        m_library.Sourcei(m_source, kALBuffer, 0);
        m_buffer = nullptr;
        return kFinished;
    }
    // Detached before Update, because OpenAL will not refill a buffer that is bound to a source.
    m_library.Sourcei(m_source, kALBuffer, 0);
    int32_t result = m_data.Update(*source.Buffer);
    if (result == 0) {
        m_library.GetError();
        m_library.Sourcei(m_source, kALBuffer, int32_t(m_data.Name()));
        result = OpenALLibrary::MapError(m_library.GetError(), false);
    }
    if (result != 0) {
        SoundSetError(result);
        m_data.Delete();
        m_buffer = nullptr;
        return kFinished;
    }
    m_buffer = source.Buffer;
    // The library starts it once the first parameters are sent.
    m_playPending = true;
    return kPlaying;
}

int32_t OpenALVoice::Restart(uint64_t now)
{
    const int32_t answer = DeviceVoice::Restart(now);
    // Playing a paused library source resumes it, so a voice paused by SetStopTime goes on from
    // where it stood.
    if (answer == kPlaying)
        m_playPending = true;
    return answer;
}

bool OpenALVoice::SetStopTime(uint64_t time)
{
    if (time != 0) {
        m_stop = time;
        m_playFlags |= kStopTimeSet;
        return false;
    }
    m_playFlags = (m_playFlags & ~uint32_t(kStopTimeSet)) | kEnded;
    // A voice stopped before its first block must not be started by the next one.
    m_playPending = false;
    // Pausing, unlike stopping, keeps the position for Restart.
    m_library.SourcePause(m_source);
    return true;
}

// Called again for as long as it answers waiting. The first call resets the voice and sets
// m_streaming, later ones skip that part, and once the first buffer's start time has come the
// buffer is queued and the voice answers playing.
int32_t OpenALVoice::Cue(VoiceSource& source, uint64_t now)
{
    if (!m_streaming) {
        m_start = m_stop = m_release = 0;
        m_playFlags &= ~uint32_t(kStopTimeSet | kEnded | kReleaseTimeSet);
        m_firstUpdate = true;
        m_playPending = false;
        StopIfSounding();
        m_library.Sourcei(m_source, kALBuffer, 0);
        m_data.Delete();
        m_blockHead = m_queued = 0;
        const VoiceQueuedBuffer* first = NextToQueue(source);
        m_buffer = first ? first->Buffer : nullptr;
        if (!m_buffer)
            return kFinished;
        m_streaming = true;
    }
    const VoiceQueuedBuffer* first = m_queued == 0 ? NextToQueue(source) : nullptr;
    if (first && now < first->StartTime) {
        // Its parameters reach the library while it waits.
        UpdateParameters(source, now);
        return kWaiting;
    }
    const int32_t result = QueueNextBlock(source, now);
    // QueueNextBlock also answers 0 when it had nothing to queue, so the count is checked as well.
    if (result != 0 || m_queued == 0) {
        if (result != 0)
            SoundSetError(result);
        DropQueue();
        m_buffer = nullptr;
        return kFinished;
    }
    // The library starts it once the first parameters are sent.
    m_playPending = true;
    return kPlaying;
}

// Finds the entry after those the library already holds. QueueRead moves only when a buffer is
// handed back, so m_queued is added to it: with 3 entries, QueueRead 2 and 2 queued the index is
// 4, which a looping source wraps to entry 1.
const VoiceQueuedBuffer* OpenALVoice::NextToQueue(const VoiceSource& source) const
{
    if (!source.Queue || source.QueueCount == 0)
        return nullptr;
    uint64_t index = uint64_t(source.QueueRead) + m_queued;
    if (index >= source.QueueCount) {
        // Only a source that keeps its buffers (one given none back) plays them round again.
        if (!source.Loop || source.BufferDone)
            return nullptr;
        index %= source.QueueCount;
    }
    return &source.Queue[index];
}

// Queues at most one buffer a call. A full ring, no entry, or an entry whose start time lies ahead
// is no error and answers 0.
int32_t OpenALVoice::QueueNextBlock(VoiceSource& source, uint64_t now)
{
    if (m_queued >= kQueueDepth)
        return 0;
    const VoiceQueuedBuffer* entry = NextToQueue(source);
    if (!entry || !entry->Buffer || now < entry->StartTime)
        return 0;
    // The first free slot follows the queued ones: with head 1 and two queued it is slot 3, modulo
    // the depth. Its old buffer was unqueued before, so it may be refilled.
    OpenALBuffer& block = m_blocks[(m_blockHead + m_queued) % kQueueDepth];
    int32_t result = block.Update(*entry->Buffer);
    if (result != 0)
        return result;
    const uint32_t name = block.Name();
    m_library.GetError();
    m_library.SourceQueueBuffers(m_source, 1, &name);
    result = OpenALLibrary::MapError(m_library.GetError(), false);
    if (result != 0)
        return result;
    // Counted only after the library has accepted it, so a failure leaves the ring unchanged.
    ++m_queued;
    return 0;
}

// Takes the oldest played buffer off the library's queue and moves ring and source on by one. The
// entry is read before QueueRead advances, and QueueRead advances before BufferDone runs, so the
// callback sees the queue without it.
void OpenALVoice::HandBackOldest(VoiceSource& source)
{
    uint32_t name = 0;
    m_library.SourceUnqueueBuffers(m_source, 1, &name);
    m_blockHead = (m_blockHead + 1) % kQueueDepth;
    --m_queued;
    const VoiceBufferFormat* played =
        source.Queue && source.QueueRead < source.QueueCount ? source.Queue[source.QueueRead].Buffer : nullptr;
    if (source.QueueRead < source.QueueCount)
        ++source.QueueRead;
    if (played && source.BufferDone)
        source.BufferDone(source, played);
    // Tested after the callback, and by the same rule as in NextToQueue: a source that gets its
    // buffers back does not wrap.
    if (source.QueueRead >= source.QueueCount && source.Loop && !source.BufferDone)
        source.QueueRead = 0;
}

int32_t OpenALVoice::ProcessQueued(VoiceSource& source, uint64_t now)
{
    // What the library has played goes back, oldest first; it never counts more than it holds.
    const int32_t processed = m_library.GetSourcei(m_source, kALBuffersProcessed);
    for (int32_t i = 0; i < processed && m_queued > 0; ++i)
        HandBackOldest(source);
    const int32_t result = QueueNextBlock(source, now);
    if (result != 0)
        SoundSetError(result);
    // An empty ring does not end the voice while a later entry is still waiting for its start
    // time.
    const VoiceQueuedBuffer* next = m_queued == 0 ? NextToQueue(source) : nullptr;
    if (result != 0 || (m_queued == 0 && !next) || m_fadedOut) {
        // Played out, refused, or faded out by its release.
        DropQueue();
        m_buffer = nullptr;
        return kFinished;
    }
    if (m_queued > 0 && m_library.GetSourcei(m_source, kALSourceState) != kALPlaying)
        m_library.SourcePlay(m_source); // it ran dry before the next buffer came
    return m_envelope == kEnvelopeRelease ? kReleasing : kPlaying;
}

// One block's work in a fixed order: parameters, a pending start, the stop time, then the check
// for the end. Sending parameters first keeps the voice from sounding with an earlier gain or
// position. Once finished, m_buffer is null and later calls return at the top.
int32_t OpenALVoice::ProcessBlock(VoiceSource& source, uint64_t now)
{
    if (!m_buffer)
        return kFinished;
    UpdateParameters(source, now);
    if (m_playPending) {
        m_playPending = false;
        m_library.SourcePlay(m_source);
    }
    if ((m_playFlags & kStopTimeSet) && now >= m_stop) {
        // This trades the stop-time flag for kEnded, so later blocks answer stopped from the test
        // below until Restart clears it.
        SetStopTime(0);
        return kStopped;
    }
    if (m_playFlags & kEnded)
        return kStopped;
    if (m_streaming)
        return ProcessQueued(source, now);
    // A release that has faded out ends the voice, looping or not.
    const bool releasing = m_envelope == kEnvelopeRelease;
    const bool fadedOut = m_fadedOut;
    if (!fadedOut && m_library.GetSourcei(m_source, kALSourceState) == kALPlaying)
        return releasing ? kReleasing : kPlaying;
    if (fadedOut)
        StopIfSounding();
    m_buffer = nullptr;
    return kFinished;
}

// Only a return to the beginning is supported; other offsets are ignored. Rewinding also halts the
// source, so one that was playing is started again.
void OpenALVoice::Seek(uint32_t offset)
{
    if (offset != 0)
        return;
    const bool playing = m_library.GetSourcei(m_source, kALSourceState) == kALPlaying;
    m_library.SourceRewind(m_source);
    if (playing)
        m_library.SourcePlay(m_source);
}

int32_t OpenALVoice::EaxSet(const OpenALGuid& set, uint32_t property, void* value, uint32_t size)
{
    return OpenALLibrary::MapError(m_library.EaxSet(set, property, m_source, value, size), true);
}

int32_t OpenALVoice::EaxGet(const OpenALGuid& set, uint32_t property, void* value, uint32_t size)
{
    return OpenALLibrary::MapError(m_library.EaxGet(set, property, m_source, value, size), true);
}

// With an envelope the voice begins at level 0 and waits out the delay; without one it stays at
// level 1 and StepEnvelope is not called.
void OpenALVoice::StartEnvelope(const VoiceSource& source, uint64_t now)
{
    m_fadedOut = false;
    if (source.VolumeEnv) {
        m_level = 0.0f;
        m_envelope = kEnvelopeWaiting;
        m_segmentEnd = now + OpenALTicks(source.VolumeEnv->delay, m_tickRate);
    } else {
        m_level = 1.0f;
        m_envelope = kEnvelopeFinished;
    }
}

// Sets a fall per tick that reaches 2^-15 at the end of the segment: the factor is 1/32768 after
// the full length and about 1/181 halfway. The rate for a zero length is a filler, as both users
// test the length before applying it.
void OpenALVoice::StartExponential(float seconds, uint64_t now)
{
    m_segmentLength = OpenALTicks(seconds, m_tickRate);
    m_rate = m_segmentLength ? -std::log(32768.0f) / float(m_segmentLength) : 1.0f;
    m_segmentEnd = now + m_segmentLength;
}

// Moves the envelope on to now and tells whether the level changed. The phases are tested in
// order, so one call can pass through several: with no delay it goes from waiting into the attack
// at once, and with no hold from the attack into the decay.
bool OpenALVoice::StepEnvelope(const VolumeEnvelope& envelope, uint64_t now, bool retrigger)
{
    const float before = m_level;
    if (retrigger && m_envelope != kEnvelopeFinished && m_envelope != kEnvelopeRelease) {
        // A new envelope starts again from the level it has reached.
        m_envelope = kEnvelopeWaiting;
        m_segmentEnd = now + OpenALTicks(envelope.delay, m_tickRate);
    }
    if (m_envelope == kEnvelopeWaiting && now >= m_segmentEnd) {
        const uint64_t length = OpenALTicks(envelope.attack, m_tickRate);
        m_rate = length ? 1.0f / float(length) : 1.0f;
        // The attack time is for the full climb from 0, so a retriggered envelope needs only its
        // remaining share: from level 0.25 an attack of 1000 ticks takes 750.
        m_segmentEnd = now + uint64_t((1.0f - m_level) / m_rate);
        m_envelope = kEnvelopeAttack;
    }
    if (m_envelope == kEnvelopeAttack) {
        if (now < m_segmentEnd) {
            // Counted back from the end: 300 ticks before it, with a 1000-tick attack, the level
            // is 0.7.
            m_level = 1.0f - float(m_segmentEnd - now) * m_rate;
        } else {
            m_level = 1.0f;
            m_envelope = kEnvelopeHold;
            m_segmentEnd = now + OpenALTicks(envelope.hold, m_tickRate);
        }
    }
    if (m_envelope == kEnvelopeHold && now >= m_segmentEnd) {
        // The decay time leads down to 2^-15, not to the sustain level; a sustain of 0.5 is met
        // after about a fifteenth of it.
        StartExponential(envelope.decay, now);
        m_envelope = kEnvelopeDecay;
    }
    if (m_envelope == kEnvelopeDecay) {
        const double elapsed = double(int64_t(now - (m_segmentEnd - m_segmentLength)));
        // A decay of no length reaches the sustain level at once.
        if (m_segmentLength && m_level - envelope.sustain > kOpenALSilentLevel) {
            m_level = float(std::exp(double(m_rate) * elapsed));
        } else {
            // The sustain level is held until the release, as the software voices hold it.
            m_level = envelope.sustain;
            m_envelope = kEnvelopeFinal;
        }
    } else if (m_envelope == kEnvelopeRelease) {
        // The flag lets ProcessBlock end the voice, even a looping one that the library would go
        // on playing. From level 0.5 the fade gets here after about 14/15 of the release time.
        if (m_level < kOpenALSilentLevel || !m_segmentLength) {
            m_level = 0.0f;
            m_envelope = kEnvelopeFinished;
            m_fadedOut = true;
        } else {
            const double elapsed = double(now - (m_segmentEnd - m_segmentLength));
            // Scaled by the level at the moment of release, so the fade starts without a jump.
            m_level = m_releaseFrom * float(std::exp(double(m_rate) * elapsed));
        }
    }
    return m_level != before;
}

// Works out the cycle length in ticks: 5 cycles a second at 1000 ticks a second give 200. Only the
// first set-up waits for the delay; a record changed during play starts its new cycle at once.
void OpenALVoice::SetUpVibrato(const VoiceSource& source, uint64_t now, bool first)
{
    m_vibratoRunning = false;
    m_vibratoFactor = 1.0f;
    m_vibratoStart = now;
    m_vibratoPeriod = 1;
    if (!source.Vibrato)
        return;
    const float rate = source.Vibrato->rate;
    const double period = rate > 0.0f ? double(m_tickRate) / double(rate) : 0.0;
    // A missing, huge or not-a-number rate leaves a period of 1, which keeps the modulo in
    // StepVibrato from dividing by zero.
    m_vibratoPeriod = period >= 1.0 && period < 1e15 ? uint64_t(period) : 1;
    if (first)
        m_vibratoStart = now + OpenALTicks(source.Vibrato->delay, m_tickRate);
}

// A triangle wave between -1 and 1, applied as a power of two because depth is in octaves: depth 1
// swings the pitch between half and double.
void OpenALVoice::StepVibrato(const VibratoLfo& vibrato, uint64_t now)
{
    if (!m_vibratoRunning) {
        if (now < m_vibratoStart)
            return;
        m_vibratoRunning = true;
    }
    const double p = double(m_vibratoPeriod);
    // The added quarter period starts the wave at its middle. With a period of 200, time 0 gives g
    // = 50 and m = 0, time 50 gives m = 1 and time 150 gives m = -1.
    const double g = double((now + m_vibratoPeriod / 4 - m_vibratoStart) % m_vibratoPeriod);
    const double m = g >= p / 2 ? 1.0 - 4.0 * (g - p / 2) / p : 4.0 * g / p - 1.0;
    const float factor = float(std::exp2(m * double(vibrato.depth)));
    m_vibratoFactor = std::isfinite(factor) ? factor : 1.0f;
}

// Gathers what has changed, steps the envelope and vibrato, and sends the result through Update3D
// or Update2D. The modulators run before the send, so this block already uses their new values.
void OpenALVoice::UpdateParameters(const VoiceSource& source, uint64_t now)
{
    // A local copy: bits are added to it below while the source's own word stays untouched.
    uint32_t f = source.Dirty;
    if (m_firstUpdate) {
        if (!(f & (kVoiceDirtyVolume | kVoiceDirtyPan | kVoiceDirtyTableA | kVoiceDirtyTableB)))
            f |= kVoiceDirtyVolume;
        StartEnvelope(source, now);
        if (source.VolumeEnv)
            f |= kVoiceDirtyVolumeEnvelope;
        f |= kVoiceDirtyPlay | kVoiceDirtyPitch;
        SetUpVibrato(source, now, true);
        if (source.Vibrato)
            f |= kVoiceDirtyVibrato;
        // The first update has to send the room levels even if the source did not mark them;
        // 0x1000000 is the bit Update3D tests for that.
        if (!(source.Flags & kOpenALGainAttenuation))
            f |= m_is3D ? 0x1000000u : uint32_t(kVoiceDirtyRoomSend);
        // Distance attenuation is always the runtime's own.
        m_library.Sourcef(m_source, kALRolloffFactor, 0.0f);
    }
    // A new master gain reaches every voice.
    if (m_library.ScaleState() == 2)
        f |= kVoiceDirtyVolume;
    // Looping in the library would repeat the whole queue and keep its buffers from counting as
    // played, so a queued source loops through NextToQueue instead.
    if (f & kVoiceDirtyPlay)
        m_library.Sourcei(m_source, kALLooping, !m_streaming && source.Buffer && source.Loop ? 1 : 0);
    // A release whose time has come fades the envelope out from where it is.
    if ((m_playFlags & kReleaseTimeSet) && now >= m_release) {
        // Cleared so the release begins once. Without a volume envelope there is nothing to fade
        // and the voice plays on.
        m_playFlags &= ~uint32_t(kReleaseTimeSet);
        if (source.VolumeEnv && m_envelope != kEnvelopeRelease) {
            m_envelope = kEnvelopeRelease;
            m_releaseFrom = m_level;
            StartExponential(source.VolumeEnv->release, now);
        }
    }
    // Every change of level reaches the gain, the fading ones included.
    if (source.VolumeEnv && m_envelope != kEnvelopeFinished &&
        StepEnvelope(*source.VolumeEnv, now, !m_firstUpdate && (f & kVoiceDirtyVolumeEnvelope)))
        f |= kVoiceDirtyVolumeEnvelope;
    // Tested before the same bit is set below for the pitch; in the other order the vibrato would
    // start over with each block.
    if ((f & kVoiceDirtyVibrato) && !m_firstUpdate)
        SetUpVibrato(source, now, false);
    if (source.Vibrato) {
        StepVibrato(*source.Vibrato, now);
        f |= kVoiceDirtyVibrato;
    }
    if (f != 0) {
        if (m_is3D)
            Update3D(source, f);
        else
            Update2D(source, f);
    }
    m_firstUpdate = false;
}

// Offers the pitch and lowers it by a fifth while the library answers invalid value: with a limit
// of 2, a pitch of 3 is tried as 3, 2.4 and 1.92. A zero, negative or non-finite pitch sends
// nothing and leaves the last one in force.
void OpenALVoice::SendPitch(float pitch)
{
    m_library.GetError();
    float p = pitch;
    for (int32_t tries = 0; std::isfinite(p) && p > 0.0f && tries < kOpenALPitchTries; ++tries) {
        m_library.Sourcef(m_source, kALPitch, p);
        p *= 0.8f;
        if (m_library.GetError() != kALInvalidValue)
            break;
    }
}

void OpenALVoice::SendBufferProperty(uint32_t property, int32_t value)
{
    m_library.EaxSet(kOpenALEaxBufferSet, property, m_source, &value, sizeof(value));
}

void OpenALVoice::Update2D(const VoiceSource& source, uint32_t f)
{
    if (f & (kVoiceDirtyVolume | kVoiceDirtyVolumeEnvelope)) {
        const float gain = source.Gain * m_level * m_library.Scale();
        // The gain is capped at 1, so a boost from the source or the master scale cannot exceed
        // full level.
        m_library.Sourcef(m_source, kALGain, gain > 1.0f ? 1.0f : gain);
    }
    if (f & (kVoiceDirtyPitch | kVoiceDirtyVibrato))
        SendPitch(source.Pitch * m_vibratoFactor);
    if (f & 0x2000)
        SendBufferProperty(kEaxBufferDirect, source.DirectLevel);
    if (f & kVoiceDirtyRoomSend)
        SendBufferProperty(kEaxBufferRoom, source.RoomLevel);
}

// Joins the gains and the offset into one level in millibels: gains with a product of 0.5 give
// -602, and an offset of -100 makes it -702. A product that is zero, negative or not finite counts
// as -10000.
int32_t OpenALVoice::DirectLevel(float distanceGain, float coneGain, int32_t offset)
{
    const float a = distanceGain * coneGain;
    int32_t level = -10000;
    if (a > 0.0f && std::isfinite(a)) {
        const float mb = float(2000.0 * std::log10(double(a)));
        const float rounded = std::nearbyint(mb);
        level = rounded < -10000.0f ? -10000 : int32_t(rounded);
    }
    // Summed in 64 bits so that an extreme offset cannot overflow before the limits are applied.
    const int64_t sum = int64_t(level) + offset;
    return int32_t(sum < -10000 ? -10000 : sum > 1000 ? 1000 : sum);
}

// Distance and cone attenuation take one of two routes. With kOpenALGainAttenuation they multiply
// the source gain; without it they go into the EAX direct level and the gain leaves them out, as
// they would otherwise count twice.
void OpenALVoice::Update3D(const VoiceSource& source, uint32_t f)
{
    const bool attenuateInGain = (source.Flags & kOpenALGainAttenuation) != 0;
    // The mask includes the volume, position and spread bits among others, since a moved source
    // has new distance and cone gains.
    if ((f & 0x400000) || (!attenuateInGain && (f & 0xA48002)))
        SendBufferProperty(kEaxBufferDirect, DirectLevel(source.DistanceGain, source.ConeGain, source.DirectLevel));
    // The same high-frequency losses the software voices filter, at the same reference.
    float reference = float(source.HFReference);
    if (f & 0x400000) {
        SendBufferProperty(kEaxBufferDirectHF, source.DirectHF);
        m_library.EaxSet(kOpenALEaxListenerSet, kEaxListenerHFReference, 0, &reference, sizeof(reference));
    }
    if (f & 0x1000000) {
        SendBufferProperty(kEaxBufferRoom, source.RoomLevel);
        SendBufferProperty(kEaxBufferRoomHF, source.RoomHF);
        float rolloff = 0.0f;
        m_library.EaxSet(kOpenALEaxBufferSet, kEaxBufferRoomRolloff, m_source, &rolloff, sizeof(rolloff));
        m_library.EaxSet(kOpenALEaxListenerSet, kEaxListenerHFReference, 0, &reference, sizeof(reference));
    }
    // The same bits as the direct level's mask plus the volume envelope's 0x8, so a fading
    // envelope resends the gain without touching the EAX level.
    if (f & 0xA4800A) {
        float gain = source.Gain * m_level;
        if (attenuateInGain)
            gain *= source.ConeGain * source.DistanceGain;
        gain *= m_library.Scale();
        m_library.Sourcef(m_source, kALGain, gain > 1.0f ? 1.0f : gain);
    }
    // The Doppler, vibrato and pitch bits share one value, so a change in one resends the product
    // of the three.
    if (f & 0x10024) {
        m_library.GetError();
        SendPitch(source.DopplerRatio * source.Pitch * m_vibratoFactor);
    }
    if (f & 0x8000) {
        // Listener space runs +z ahead; the library's runs -z ahead.
        float v[3] = {source.Direction[0] * source.Distance, source.Direction[1] * source.Distance,
                      -(source.Direction[2] * source.Distance)};
        // Here the position carries direction alone: a source straight ahead at distance 5 is (0,
        // 0, -5) and is sent as (0, 0, -1).
        if (!attenuateInGain) {
            const float lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            const float length = std::sqrt(lengthSquared);
            if (lengthSquared == 0.0f || length == 0.0f || !std::isfinite(length)) {
                // A source at the listener's own position has no direction to scale; it is placed
                // directly overhead, which favours neither ear.
                v[1] = 1.0f;
            } else {
                const float inverse = 1.0f / length;
                v[0] *= inverse;
                v[1] *= inverse;
                v[2] *= inverse;
            }
        }
        m_library.Sourcefv(m_source, kALPosition, v);
    }
}
