/*
 * Mixes sound in blocks into an SDL or null output and, where one opens, drives an accelerated
 * library device beside it. Open builds the mixer, output and voice pools; sources then take
 * voices from those pools and give them back. For each block, IsBlockDue clears the accumulators,
 * the voices add into them, and MixBlock runs the reverb and writes the channels out, so that
 * order must hold. The voices share one VoiceMixContext, whose mixer and reverb pointers are
 * cleared whenever those objects are destroyed. Either half can run without the other: a failed
 * software output is tolerated as long as the accelerated device opened.
 */
#include "engine/sound/output/SoundMixDevice.h"

#include "engine/platform/time/PlatClock.h"
#include "engine/sound/dsp/EarFilterSet.h"
#include "engine/sound/dsp/SoftwareMixer.h"
#include "engine/sound/dsp/SoftwareReverbEffect.h"
#include "engine/sound/output/NullBackEnd.h"
#include "engine/sound/output/OpenALDevice.h"
#include "engine/sound/output/SdlBackEnd.h"
#include "engine/sound/output/SoftwareVoice2D.h"
#include "engine/sound/output/SoftwareVoice3D.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundProcessorInfo.h"
#include "engine/sound/support/SoundResult.h"

#include <cstring>
#include <new>

namespace {
// The software voice classes this device offers; the ear-filter and delay positioners hear through
// the direction set it installs when it opens.
constexpr uint32_t kMixDevice2DFlags = 0x73fff;
// A flag outside the mask makes the class refuse the source: 0x10000 is accepted in 2-D (0x73fff)
// but not here, and 0x4000 by neither.
constexpr uint32_t kMixDevice3DFlags = 0x1f03fff;
// Longest buffering a caller may ask for: ten seconds.
constexpr int32_t kMixDeviceMaxBuffer = 441000;

// Builds count voices in one allocation. FromArray marks them so that ResetPools doesn't delete
// them singly; their memory goes back only as a whole, through SoundMixDeviceFreeArray with the
// same T and count.
template <class T> void* SoundMixDeviceMakeArray(int32_t count, VoiceMixContext* context)
{
    auto* memory = static_cast<T*>(SoundDeviceAlloc(sizeof(T) * size_t(count)));
    if (!memory)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        T* voice = new (memory + i) T(context);
        voice->FromArray = true;
    }
    return memory;
}

template <class T> void SoundMixDeviceFreeArray(void* array, int32_t count)
{
    auto* voices = static_cast<T*>(array);
    for (int32_t i = 0; voices && i < count; ++i)
        voices[i].~T();
    SoundDeviceFree(array);
}

// Gives the index of the pool a voice belongs to. ReleaseVoice relies on it matching the class the
// voice was acquired under.
int32_t SoundMixDeviceClassOf(const DeviceVoice* voice)
{
    if (voice->IsSoftware())
        return voice->Is3D() ? SoundMixDevice::kSoftware3D : SoundMixDevice::kSoftware2D;
    return voice->Is3D() ? SoundMixDevice::kHardware3D : SoundMixDevice::kHardware2D;
}
} // namespace

// Takes ownership of the back end, which waits in m_givenOutput until an Open moves it to
// m_output.
SoundMixDevice::SoundMixDevice(OutputBackEnd* backEnd) : m_givenOutput(backEnd) {}

SoundMixDevice::~SoundMixDevice()
{
    Close();
    // Still set only if no Open took it over; otherwise it is null here and Close has deleted the
    // back end as m_output.
    delete m_givenOutput;
}

uint64_t SoundMixDevice::Counter() const
{
    // Microseconds, which is why Open sets CounterFrequency to 1000000; the two must change
    // together.
    return PlatMonotonicMicroseconds();
}

int32_t SoundMixDevice::Open(const SoundDeviceInitParams& params)
{
    // Opening again starts from nothing: voices handed out by an earlier Open are gone after this.
    Close();
    m_params = params;
    m_caps = SoundDeviceCaps{};
    m_caps.CounterFrequency = 1000000;
    m_start = Counter();
    m_context.Frequency = m_caps.CounterFrequency;
    // The null output needs no answer from the platform: it mixes stereo.
    if (params.OutputKind != -1 || m_givenOutput) {
        m_query = new (std::nothrow) SpeakerConfigQuery;
        if (m_query && !m_query->Open()) {
            delete m_query;
            m_query = nullptr;
        }
    }
    m_caps.Hardware2DFlags = m_caps.Hardware3DFlags = 0;
    m_caps.Hardware2DFree = m_caps.Hardware3DFree = 0;
    m_caps.HardwareActive = false;
    if (!params.NoHardware)
        OpenHardware();
    // Can fail halfway and leave a mixer, an output or voices behind; the branch below or Close
    // clears them up.
    int32_t code = OpenSoftwareOutput();
    if (code != 0) {
        // The accelerated device plays on its own; the software classes are gone.
        if (m_output)
            m_output->Close();
        delete m_output;
        m_output = nullptr;
        delete m_mixer;
        m_mixer = nullptr;
        m_context.Mixer = nullptr;
        m_caps.Software2DFlags = m_caps.Software3DFlags = 0;
        m_caps.Software2DMax = m_caps.Software3DMax = 0;
        // With the accelerated device open the failure is dropped and Open succeeds; without it
        // the code stands and everything is closed.
        if (m_hardware)
            code = 0;
    }
    if (code != 0) {
        Close();
        return code;
    }
    if (m_hardware)
        m_hardware->SetScale(1);
    // IsBlockDue flips this before reading it, so without a software output the first call after
    // Open answers true.
    m_hardwareDue = false;
    return 0;
}

int32_t SoundMixDevice::SetHardwareProperty(const OpenALGuid& set, uint32_t property, void* value, uint32_t size)
{
    return m_hardware ? m_hardware->EaxSet(set, property, value, size) : kSoundDeviceFailed;
}

void SoundMixDevice::OpenHardware()
{
    // The accelerated device is a shared object this class doesn't own: Close closes it and
    // forgets the pointer but never deletes it.
    OpenALDevice& device = OpenALDevice::Shared();
    if (device.Open(m_params) < 0)
        return;
    m_hardware = &device;
    device.SetTickRate(m_caps.CounterFrequency);
    device.WriteCaps(m_caps);
}

int32_t SoundMixDevice::OpenSoftwareOutput()
{
    const SoundProcessorInfo& processor = SoundIdentifyProcessor();
#if defined(__x86_64__) || defined(__i386__)
    if (!processor.Mmx)
        return kSoundMissingFacility;
#endif
    m_mixer = CreateSoftwareMixer(!processor.Sse);
    if (!m_mixer)
        return kSoundDeviceFailed;
    m_context.Mixer = m_mixer;
    // A given back end serves one Open: ownership moves to m_output, which Close deletes, so a
    // later Open chooses by OutputKind.
    if (m_givenOutput) {
        m_output = m_givenOutput;
        m_givenOutput = nullptr;
    } else if (m_params.OutputKind == -1) {
        m_output = new (std::nothrow) NullBackEnd;
    } else {
        m_output = new (std::nothrow) SdlBackEnd;
    }
    if (!m_output || !m_output->Open(m_params.DeviceId, m_params.Window, false))
        return kSoundDeviceFailed;

    const int32_t minimum = m_output->GetMinimumFrames();
    m_caps.MixBufferLength = minimum;
    m_caps.Software2DFlags = kMixDevice2DFlags;
    m_caps.Software3DFlags = kMixDevice3DFlags;
    EarFilterSetInstall();
    m_count2D = m_params.Software2DVoices;
    m_count3D = m_params.Software3DVoices;
    m_caps.Software2DMax = m_count2D;
    m_caps.Software3DMax = m_count3D;
    int32_t requested = m_params.BufferLength;
    if (requested > kMixDeviceMaxBuffer)
        requested = kMixDeviceMaxBuffer;
    // A request counts only when it exceeds the output's minimum, and is rounded up to whole
    // blocks. With 128-frame blocks and a minimum of 882, a request of 500 leaves 882, while 1000
    // gives (1000 + 127) / 128 * 128 = 1024.
    if (minimum < requested)
        m_caps.MixBufferLength = (requested + kOutputBlockFrames - 1) / kOutputBlockFrames * kOutputBlockFrames;
    int32_t code = AllocateSoftwareVoices();
    if (code != 0)
        return code;
    m_crosstalkPrimed = false;
    m_sounding2D = m_sounding3D = 0;
    m_blocksMixed = 0;
    // Comes last because it needs the mixer, the output and the final buffer length. Close left
    // m_channels at 0, so this call always starts the output.
    return ApplySpeakerMode() ? 0 : kSoundDeviceFailed;
}

int32_t SoundMixDevice::AllocateSoftwareVoices()
{
    for (int32_t c = 0; c < 4; ++c)
        m_pools[c] = VoicePool{};
    const int32_t counts[2] = {m_count2D, m_count3D};
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t voiceClass = k == 0 ? kSoftware2D : kSoftware3D;
        const int32_t count = counts[k];
        if (count <= 0)
            continue;
        void* array = k == 0 ? SoundMixDeviceMakeArray<SoftwareVoice2D>(count, &m_context)
                             : SoundMixDeviceMakeArray<SoftwareVoice3D>(count, &m_context);
        if (!array) {
            if (k == 0) {
                m_caps.Software2DMax = m_caps.Software3DMax = 0;
                // The counts must match the arrays that exist, since Close passes them to
                // SoundMixDeviceFreeArray. A failed 3-D array leaves the 2-D one and its count in
                // place.
                m_count2D = m_count3D = 0;
            } else {
                m_caps.Software3DMax = 0;
                m_count3D = 0;
            }
            return kSoundSampleMemory;
        }
        VoicePool& pool = m_pools[voiceClass];
        pool.FreeCount = count;
        // Pushing from the last element down leaves element 0 at the head: three voices are handed
        // out as 0, 1, 2.
        for (int32_t i = count - 1; i >= 0; --i) {
            // The index must step by the concrete type's size, so the cast to DeviceVoice comes
            // after the addition.
            DeviceVoice* voice = k == 0 ? static_cast<DeviceVoice*>(static_cast<SoftwareVoice2D*>(array) + i)
                                        : static_cast<DeviceVoice*>(static_cast<SoftwareVoice3D*>(array) + i);
            voice->PoolNext = pool.Free;
            pool.Free = voice;
        }
        (k == 0 ? m_array2D : m_array3D) = array;
    }
    return 0;
}

// Chooses the mode and channel count from the platform's speaker setup, or stereo when there is no
// query, and restarts the output only when the channel count differs. Headphones and stereo both
// use two channels, so a change between them only updates the mode.
bool SoundMixDevice::ApplySpeakerMode()
{
    int32_t mode = 4;
    int32_t channels = 2;
    if (m_query) {
        switch (m_query->Mode()) {
        case 1:
            mode = 1;
            channels = 2;
            break;
        case 2:
            mode = 2;
            channels = 1;
            break;
        case 4:
            break;
        case 8:
            mode = 8;
            channels = 4;
            break;
        default: // 5.1, 7.1 and anything unknown play as 5.1
            mode = 64;
            channels = 6;
            break;
        }
    }
    m_speakerMode = mode;
    // Set before the early return because voices and the crosstalk filter read the mode even when
    // the channel count stays the same.
    m_context.SpeakerMode = mode;
    if (channels == m_channels)
        return true;
    m_channels = channels;
    m_context.Channels = channels;
    m_caps.OutputChannels = channels;
    m_caps.SpeakerMask = OutputChannelMask(channels);
    m_mixer->SetChannelCount(channels);
    m_mixer->ResetLimiters();
    m_output->Stop();
    return m_output->Start(channels, m_caps.MixBufferLength);
}

void SoundMixDevice::ResetPools()
{
    for (VoicePool& pool : m_pools) {
        // Voices made on demand are destroyed on either list; those of the arrays go with them.
        for (DeviceVoice* list : {pool.Active, pool.Free})
            while (list) {
                // Read before the voice may be deleted, as the link lives inside it.
                DeviceVoice* next = list->PoolNext;
                if (!list->FromArray)
                    SoundDeviceDelete(list);
                list = next;
            }
        pool = VoicePool{};
    }
}

// Replaces any reverb already there. The new one reaches m_reverb and the voices' context only
// after Init succeeds, so voices can't send to a half-made reverb.
int32_t SoundMixDevice::CreateReverb()
{
    DestroyReverb();
    if (!m_mixer)
        return kSoundDeviceFailed;
    auto* reverb = new (std::nothrow) SoftwareReverbEffect;
    if (!reverb)
        return kSoundSampleMemory;
    int code = reverb->Init(m_mixer);
    if (code != 0) {
        delete reverb;
        return code;
    }
    m_reverb = reverb;
    m_context.Reverb = reverb;
    return 0;
}

SoftwareReverbEffect* SoundMixDevice::OpenReverb()
{
    // A failure leaves m_reverb null, so the next call tries again.
    if (!m_reverb && CreateReverb() != 0)
        return nullptr;
    return m_reverb;
}

void SoundMixDevice::DestroyReverb()
{
    if (m_reverb)
        m_reverb->Reset();
    delete m_reverb;
    m_reverb = nullptr;
    m_context.Reverb = nullptr;
}

void SoundMixDevice::Close()
{
    // Must come first: it follows links through the array voices, which are freed below, and
    // deletes accelerated voices while their device is still open.
    ResetPools();
    // The reverb was initialised with the mixer, so it goes before the mixer does.
    DestroyReverb();
    delete m_query;
    m_query = nullptr;
    if (m_output)
        m_output->Close();
    delete m_output;
    m_output = nullptr;
    delete m_mixer;
    m_mixer = nullptr;
    m_context.Mixer = nullptr;
    SoundMixDeviceFreeArray<SoftwareVoice2D>(m_array2D, m_count2D);
    SoundMixDeviceFreeArray<SoftwareVoice3D>(m_array3D, m_count3D);
    m_array2D = m_array3D = nullptr;
    m_count2D = m_count3D = 0;
    // Zero matches no real channel count, which makes the next Open start its output.
    m_channels = 0;
    m_speakerMode = 0;
    if (m_hardware)
        m_hardware->Close();
    m_hardware = nullptr;
    m_soundingHardware = 0;
}

DeviceVoice* SoundMixDevice::NewVoice(int32_t voiceClass)
{
    if (voiceClass == kSoftware2D)
        return SoundDeviceNew<SoftwareVoice2D>(&m_context);
    if (voiceClass == kSoftware3D)
        return SoundDeviceNew<SoftwareVoice3D>(&m_context);
    if (m_hardware && voiceClass == kHardware2D)
        return m_hardware->NewVoice2D();
    if (m_hardware && voiceClass == kHardware3D)
        return m_hardware->NewVoice3D();
    return nullptr;
}

// Hands out a free voice of the class, or makes one when the pool is empty, so the configured
// voice count is a starting stock and not a limit. The voice joins the active list only once its
// Init has succeeded.
int32_t SoundMixDevice::AcquireVoice(int32_t voiceClass, VoiceSource& source, DeviceVoice** out)
{
    if (out)
        *out = nullptr;
    const bool hardware = voiceClass == kHardware2D || voiceClass == kHardware3D;
    // The class also indexes m_pools, so the range check guards that access as well.
    if (voiceClass < kHardware2D || voiceClass > kSoftware3D || (hardware && !m_hardware))
        return kSoundPoolEmpty;
    if (!hardware && !m_mixer)
        return kSoundDeviceFailed;
    VoicePool& pool = m_pools[voiceClass];
    DeviceVoice* voice = nullptr;
    if (pool.FreeCount < 1) {
        voice = NewVoice(voiceClass);
        if (!voice)
            return kSoundSampleMemory;
        int32_t code = voice->Init(source);
        if (code != 0) {
            SoundDeviceDelete(voice);
            return code;
        }
    } else {
        voice = pool.Free;
        // The voice is still at the head of the free list here, so a failed Init needs no undoing.
        int32_t code = voice->Init(source);
        if (code != 0)
            return code;
        pool.Free = voice->PoolNext;
        --pool.FreeCount;
    }
    voice->PoolNext = pool.Active;
    pool.Active = voice;
    ++pool.ActiveCount;
    if (out)
        *out = voice;
    return 0;
}

int32_t SoundMixDevice::AcquireSourceVoice(bool is3D, uint32_t flags, VoiceSource& source, DeviceVoice** out)
{
    if (out)
        *out = nullptr;
    // The accelerated class is preferred for 8- or 16-bit data of one or two channels, a static
    // buffer or a queue, when it takes the source's flags.
    const VoiceBufferFormat* data =
        source.Queue ? (source.QueueRead < source.QueueCount ? source.Queue[source.QueueRead].Buffer : nullptr)
                     : source.Buffer;
    if (m_hardware && data && (data->Format == 1 || data->Format == 2) && data->Channels >= 1 && data->Channels <= 2) {
        const uint32_t hardwareFlags = is3D ? m_caps.Hardware3DFlags : m_caps.Hardware2DFlags;
        const int32_t free = is3D ? m_caps.Hardware3DFree : m_caps.Hardware2DFree;
        // Whatever stops the accelerated class, be it a flag, no free voice or a failed Init,
        // falls through to the software class below.
        if ((flags & ~hardwareFlags) == 0 && free != 0 &&
            AcquireVoice(is3D ? kHardware3D : kHardware2D, source, out) == 0)
            return 0;
    }
    const uint32_t accepted = is3D ? m_caps.Software3DFlags : m_caps.Software2DFlags;
    // Without a software output the accepted mask is 0, so a source with any flag is refused here;
    // one with no flags fails in AcquireVoice for want of a mixer.
    if ((flags & ~accepted) != 0)
        return kSoundUnsupportedFlags;
    return AcquireVoice(is3D ? kSoftware3D : kSoftware2D, source, out);
}

// Resets the voice, unlinks it from its class's active list, then deletes it or keeps it for
// reuse. Voices made on demand are kept too when the class has a maximum above 0, so a pool can
// grow past its array.
void SoundMixDevice::ReleaseVoice(DeviceVoice* voice)
{
    if (!voice)
        return;
    voice->Reset();
    VoicePool& pool = m_pools[SoundMixDeviceClassOf(voice)];
    // Walking the address of each link lets the head and later voices be unlinked the same way.
    DeviceVoice** link = &pool.Active;
    while (*link && *link != voice)
        link = &(*link)->PoolNext;
    if (!*link)
        return; // not one of ours
    *link = voice->PoolNext;
    --pool.ActiveCount;
    // The accelerated classes keep no pool: their voices each hold a library source.
    const int32_t maximum = !voice->IsSoftware() ? -1 : voice->Is3D() ? m_caps.Software3DMax : m_caps.Software2DMax;
    if (maximum < 1) {
        SoundDeviceDelete(voice);
        return;
    }
    voice->PoolNext = pool.Free;
    pool.Free = voice;
    pool.FreeCount = pool.FreeCount < 0 ? 1 : pool.FreeCount + 1;
}

void SoundMixDevice::CountVoice(const DeviceVoice* voice)
{
    if (voice)
        ++(!voice->IsSoftware() ? m_soundingHardware : voice->Is3D() ? m_sounding3D : m_sounding2D);
}

// The counter stops at zero, so a surplus call can't make it negative. FilterCrosstalk depends on
// the 3-D count being exactly 0 when no such voice sounds.
void SoundMixDevice::UncountVoice(const DeviceVoice* voice)
{
    if (!voice)
        return;
    int32_t& counter = !voice->IsSoftware() ? m_soundingHardware : voice->Is3D() ? m_sounding3D : m_sounding2D;
    if (counter > 0)
        --counter;
}

// Not a plain query: a true answer clears the mixer and the reverb send and suspends the
// accelerated device until MixBlock. Calling it again before MixBlock would discard what the
// voices have mixed.
bool SoundMixDevice::IsBlockDue()
{
    bool due = false;
    if (m_output && m_mixer) {
        if (!m_output->HasFreeBlock())
            return false;
        m_mixer->Clear();
        if (m_reverb)
            m_reverb->ClearSend();
        due = true;
    } else if (m_hardware) {
        // Nothing to fill: one block cycle per update.
        m_hardwareDue = !m_hardwareDue;
        due = m_hardwareDue;
    }
    if (due && m_hardware)
        m_hardware->Suspend();
    return due;
}

// Feeds each channel, delayed, low-passed and inverted, into the opposite one. The ring has 11
// entries and is read before being overwritten, giving an 11-frame delay. For a steady input the
// feedback settles near -258/335, about -0.77 of it; from rest, a delayed sample of 4096 gives
// (-258 * 4096) >> 12 = -258.
void SoundMixDevice::RunCrosstalk(CrosstalkState& s, int32_t* left, int32_t* right)
{
    for (int n = 0; n < kMixBlock; ++n) {
        s.FeedbackA += (-335 * s.FeedbackA - 258 * s.RingA[s.Index]) >> 12;
        s.FeedbackB += (-335 * s.FeedbackB - 258 * s.RingB[s.Index]) >> 12;
        left[n] += s.FeedbackB;
        // Stored after the other side's feedback is added, so each correction is itself corrected
        // 11 frames later.
        s.RingA[s.Index] = left[n];
        right[n] += s.FeedbackA;
        s.RingB[s.Index] = right[n];
        s.Index = s.Index == 10 ? 0 : s.Index + 1;
    }
}

void SoundMixDevice::FilterCrosstalk()
{
    if (!m_output || !m_mixer)
        return;
    // Runs only while 3-D software voices sound on loudspeakers in at least two channels. Dropping
    // the primed mark makes the next run start from cleared history, not from the echo of older
    // sound.
    if (m_sounding3D == 0 || m_speakerMode == 1 || m_channels < 2) {
        m_crosstalkPrimed = false;
        return;
    }
    if (!m_crosstalkPrimed) {
        std::memset(m_crosstalk, 0, sizeof(m_crosstalk));
        m_crosstalkPrimed = true;
    }
    RunCrosstalk(m_crosstalk[0], m_mixer->Accumulator(0), m_mixer->Accumulator(1));
    // Accumulators 2 and 3 are the rear pair in both quad and 5.1; centre and low frequency pass
    // unfiltered.
    if (m_channels > 3)
        RunCrosstalk(m_crosstalk[1], m_mixer->Accumulator(2), m_mixer->Accumulator(3));
}

void SoundMixDevice::MixBlock()
{
    // Ends the suspension begun in IsBlockDue, and comes before the early return because it is
    // needed without a software output too.
    if (m_hardware)
        m_hardware->Process();
    if (!m_output || !m_mixer)
        return;
    // Has to run before the accumulators are written out for its sound to be in this block.
    if (m_reverb)
        m_reverb->Process();
    int16_t* block = m_output->GetBlock();
    if (!block)
        return;
    // Accumulators: front left, front right, rear left, rear right, centre, low frequency; a 5.1
    // block runs front left, front right, centre, low frequency, rear left, rear right.
    static constexpr int kOrder51[6] = {0, 1, 4, 5, 2, 3};
    // Channels are interleaved, each starting at its own position. Position 2 takes accumulator 4
    // (centre) in 5.1, but accumulator 2 (rear left) in quad.
    for (int position = 0; position < m_channels; ++position)
        m_mixer->WriteChannel(block + position, m_channels == 6 ? kOrder51[position] : position);
    m_output->CommitBlock();
    ++m_blocksMixed;
}

// The mode can't be set by the caller; it follows the platform's speaker setup.
int32_t SoundMixDevice::SetSpeakerMode(int32_t, int32_t)
{
    return kSoundUnsupportedFlags;
}

void SoundMixDevice::GetSpeakerMode(int32_t* mode, int32_t* second) const
{
    // Reports the platform's own answer, which can differ from the mode being played: a 7.1 setup
    // is mixed as 5.1.
    if (mode)
        *mode = m_query ? m_query->Mode() : kSpeakerModeUnknown;
    if (second)
        *second = 0;
}

SoundDevice* SoundCreateMixDevice()
{
    return SoundDeviceNew<SoundMixDevice>();
}
