#pragma once
// The output device the runtime core drives: it publishes its capabilities, says when a mix block
// is due, and mixes and emits each block. Back ends (the null output, SDL audio) implement it.
#include <cstdint>

class DeviceVoice;
class SoftwareReverbEffect;
struct VoiceSource;

// What the device can do. Voice-class flags are the source creation flags a class accepts.
struct SoundDeviceCaps
{
    uint32_t Hardware2DFlags = 0;
    uint32_t Software2DFlags = 0;
    uint32_t Hardware3DFlags = 0;
    uint32_t Software3DFlags = 0;
    int32_t Hardware2DFree = 0;
    int32_t Hardware3DFree = 0;
    int32_t Software2DMax = 64;
    int32_t Software3DMax = 64;
    int32_t MixRate = 44100;
    int32_t OutputBlockLength = 128; // frames per mixed block
    int32_t MixBufferLength = 882;   // frames the output buffer holds
    uint64_t CounterFrequency = 1000000;
    int32_t OutputChannels = 2;
    uint32_t SpeakerMask = 3;
    bool HardwareActive = false;
};

struct SoundDeviceInitParams
{
    int32_t Software2DVoices = 0;
    int32_t Software3DVoices = 0;
    int32_t BufferLength = 0; // frames
    uint8_t NoHardware = 0;
    void* DeviceId = nullptr;
    void* Window = nullptr;
    int32_t OutputKind = 0;
};

class SoundDevice
{
public:
    virtual ~SoundDevice() = default;
    // 0, or a result code (SoundResult.h) when the output cannot be opened.
    virtual int32_t Open(const SoundDeviceInitParams& params) = 0;
    virtual SoundDeviceCaps& Caps() = 0;
    // The runtime clock's count when the device started.
    virtual uint64_t StartCount() const = 0;
    // The runtime clock now (ticks of Caps().CounterFrequency).
    virtual uint64_t Counter() const = 0;
    // True while the output wants another block.
    virtual bool IsBlockDue() = 0;
    virtual void PrepareBlock() = 0;
    virtual void MixBlock() = 0;
    // 0 or a result code.
    virtual int32_t SetSpeakerMode(int32_t mode, int32_t second) = 0;
    virtual void GetSpeakerMode(int32_t* mode, int32_t* second) const = 0;

    // Voices for the core's sources. A device that lends none (the null output) answers false to
    // LendsVoices and its sources keep their own time.
    virtual bool LendsVoices() const { return false; }
    // A voice of the source's kind bound to it: 0, or a result code (no voice is handed out).
    virtual int32_t AcquireSourceVoice(bool is3D, uint32_t flags, VoiceSource& source, DeviceVoice** out)
    {
        (void)is3D, (void)flags, (void)source;
        if (out)
            *out = nullptr;
        return -9; // no such voice class
    }
    virtual void ReleaseVoice(DeviceVoice*) {}
    // The sounding-voice counters: raised when a source's voice starts playing, lowered when it
    // leaves playing or releasing.
    virtual void CountVoice(const DeviceVoice*) {}
    virtual void UncountVoice(const DeviceVoice*) {}

    // The reverb the listener environment drives, made on first need (none on a device without
    // one); CloseReverb destroys it.
    virtual SoftwareReverbEffect* OpenReverb() { return nullptr; }
    virtual void CloseReverb() {}
};

// The device the core opens; tests put their own behind it (made with SoundDeviceNew, as
// SoundDestroyDevice frees it). None restores the null output.
using SoundDeviceFactory = SoundDevice* (*)();
void SoundSetDeviceFactory(SoundDeviceFactory factory);
SoundDevice* SoundCreateDevice();
void SoundDestroyDevice(SoundDevice* device);
