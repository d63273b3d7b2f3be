#pragma once
// The device the software mixer plays through: it opens one output back end (the platform's audio
// stream, or the null back end for output kind -1), picks the channel layout from the speaker
// query, keeps the pools of software voices the sources borrow, and runs the block cycle: a block
// is due while the back end has room; the accumulators are cleared, the 3-D voices add into them,
// the crosstalk filter runs (PrepareBlock), the 2-D voices add theirs, and MixBlock writes the
// accumulators into the back end's block in its channel order and hands it over. The reverb, when
// made, hears the voices' sends and adds its output before the block is written.
//
// Unless the parameters say no hardware, the accelerated device (the system's OpenAL library, when
// it is one the engine accepts) is opened first: sources it serves then borrow its voices, and the
// device still starts when only it plays (a block is then due every other update).
#include "engine/sound/output/DeviceVoice.h"
#include "engine/sound/output/OutputBackEnd.h"
#include "engine/sound/output/SoftwareVoice.h"
#include "engine/sound/output/SoundDevice.h"
#include "engine/sound/output/SpeakerConfigQuery.h"

#include <cstdint>

class OpenALDevice;
struct OpenALGuid;
class SoftwareMixer;
class SoftwareReverbEffect;

class SoundMixDevice : public SoundDevice
{
public:
    enum VoiceClass : int32_t
    {
        kHardware2D = 0,
        kHardware3D = 1,
        kSoftware2D = 2,
        kSoftware3D = 3,
    };
    static constexpr int32_t kDefaultSoftwareVoices = 64;

    // backEnd: an output to use whatever the output kind (owned); none chooses by the kind.
    explicit SoundMixDevice(OutputBackEnd* backEnd = nullptr);
    ~SoundMixDevice() override;
    SoundMixDevice(const SoundMixDevice&) = delete;
    SoundMixDevice& operator=(const SoundMixDevice&) = delete;

    int32_t Open(const SoundDeviceInitParams& params) override;
    void Close();
    SoundDeviceCaps& Caps() override { return m_caps; }
    uint64_t StartCount() const override { return m_start; }
    uint64_t Counter() const override;
    bool IsBlockDue() override;
    void PrepareBlock() override { FilterCrosstalk(); }
    void MixBlock() override;
    // The layout is fixed when the device opens: always -8.
    int32_t SetSpeakerMode(int32_t mode, int32_t second) override;
    void GetSpeakerMode(int32_t* mode, int32_t* second) const override;

    // A voice of the class bound to the source: 0, or -5 when none can be made, -9 for a class
    // this device does not have; a failing Init is answered as it came.
    int32_t AcquireVoice(int32_t voiceClass, VoiceSource& source, DeviceVoice** out);
    void ReleaseVoice(DeviceVoice* voice) override;
    // The sounding-voice counters the sources keep (the crosstalk filter runs while 3-D voices sound).
    void CountVoice(const DeviceVoice* voice) override;
    void UncountVoice(const DeviceVoice* voice) override;
    bool LendsVoices() const override { return true; }
    // The software class of the source's kind, when it accepts the source's creation flags (-8
    // otherwise).
    int32_t AcquireSourceVoice(bool is3D, uint32_t flags, VoiceSource& source, DeviceVoice** out) override;
    int32_t SoundingVoices(int32_t voiceClass) const
    {
        return voiceClass == kSoftware3D ? m_sounding3D : voiceClass == kSoftware2D ? m_sounding2D : m_soundingHardware;
    }
    // The accelerated device while it is in use.
    OpenALDevice* Hardware() const { return m_hardware; }
    bool HasHardware() const { return m_hardware != nullptr; }
    // An EAX property for the accelerated device's listener: its answer, or -9 without one.
    int32_t SetHardwareProperty(const OpenALGuid& set, uint32_t property, void* value, uint32_t size);

    // The software reverb the voices send into: 0, -5 without memory, or the reverb's own failure.
    int32_t CreateReverb();
    void DestroyReverb();
    SoftwareReverbEffect* Reverb() const { return m_reverb; }
    SoftwareReverbEffect* OpenReverb() override;
    void CloseReverb() override { DestroyReverb(); }

    void FilterCrosstalk();
    int32_t OutputChannels() const { return m_channels; }
    int32_t SpeakerModeWord() const { return m_speakerMode; }
    int32_t FreeVoices(int32_t voiceClass) const { return m_pools[voiceClass].FreeCount; }
    int32_t ActiveVoices(int32_t voiceClass) const { return m_pools[voiceClass].ActiveCount; }
    OutputBackEnd* Output() const { return m_output; }
    SoftwareMixer* Mixer() const { return m_mixer; }
    int64_t BlocksMixed() const { return m_blocksMixed; }

private:
    struct VoicePool
    {
        DeviceVoice* Active = nullptr;
        DeviceVoice* Free = nullptr;
        int32_t FreeCount = -1; // -1: the class keeps no pool
        int32_t ActiveCount = 0;
    };
    struct CrosstalkState
    {
        int32_t RingA[11];
        int32_t RingB[11];
        int32_t FeedbackA;
        int32_t FeedbackB;
        int32_t Index;
    };

    void OpenHardware();
    int32_t OpenSoftwareOutput();
    int32_t AllocateSoftwareVoices();
    bool ApplySpeakerMode();
    void ResetPools();
    DeviceVoice* NewVoice(int32_t voiceClass);
    static void RunCrosstalk(CrosstalkState& state, int32_t* left, int32_t* right);

    SoundDeviceCaps m_caps;
    SoundDeviceInitParams m_params;
    VoicePool m_pools[4];
    SoftwareMixer* m_mixer = nullptr;
    OutputBackEnd* m_output = nullptr;
    OutputBackEnd* m_givenOutput = nullptr;
    SpeakerConfigQuery* m_query = nullptr;
    SoftwareReverbEffect* m_reverb = nullptr;
    VoiceMixContext m_context;
    CrosstalkState m_crosstalk[2] = {};
    void* m_array2D = nullptr;
    void* m_array3D = nullptr;
    int32_t m_count2D = 0;
    int32_t m_count3D = 0;
    uint64_t m_start = 0;
    int32_t m_speakerMode = 0;
    int32_t m_channels = 0;
    bool m_crosstalkPrimed = false;
    int32_t m_sounding2D = 0;
    int32_t m_sounding3D = 0;
    int32_t m_soundingHardware = 0;
    int64_t m_blocksMixed = 0;
    OpenALDevice* m_hardware = nullptr;
    bool m_hardwareDue = false;
};

// The factory the core can be given (SoundSetDeviceFactory) to play through the software mixer.
SoundDevice* SoundCreateMixDevice();
