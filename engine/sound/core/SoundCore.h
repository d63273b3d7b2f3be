#pragma once
// The runtime core: owns the output device and what plays on it (pools of 2-D and 3-D sources,
// listener records and listener environments, the list of sample buffers), the global 3-D values
// with their dirty bits, and the per-update loop that pushes changed parameters and lets the
// device mix as many blocks as it wants. It runs on the audio update thread (or under the audio
// manager's lock) and has no lock of its own.
#include "engine/sound/core/SoundEnvironment.h"
#include "engine/sound/core/SoundListenerRecord.h"
#include "engine/sound/core/SoundSource.h"
#include "engine/sound/output/SoundDevice.h"
#include "engine/sound/support/SoundPoolList.h"

#include <cstdint>

struct SoundPoolSizes
{
    // -1 = every element made on demand, 0 = disabled, n > 0 = n made at initialisation.
    int32_t Sources2D = 64;
    int32_t Sources3D = 64;
    int32_t ListenerRecords = 1;
    int32_t Environments = 1;
};

enum SoundCoreDirty : uint32_t
{
    kSoundDirtyDistanceScale = 0x810000,
    kSoundDirtyDoppler = 0x10000,
    kSoundDirtySpreadScale = 0x800000,
    kSoundDirtyRolloff = 0x40000,
    kSoundDirtyHFReference = 0x400000,
    kSoundDirtyHandedness = 0xBF8000,
    kSoundDirtySpeakers = 0x8E02,
    kSoundDirtyEnvironment = 0x1000000,
    kSoundDirtyFullUpdate = 0x80000000u,
};

class SoundCore
{
public:
    SoundCore() = default;
    ~SoundCore() { Shutdown(); }
    SoundCore(const SoundCore&) = delete;
    SoundCore& operator=(const SoundCore&) = delete;

    // Opens the device (made by factory, none: the process's default) and fills the pools; false
    // (the code pending) when either fails.
    bool Initialise(const SoundPoolSizes& sizes, const SoundDeviceInitParams& params,
                    SoundDeviceFactory factory = nullptr);
    void Shutdown();
    SoundDevice* Device() const { return m_device; }

    // Runtime clock ticks since the device started; 0 without a device.
    uint64_t Now() const;

    SoundSource* NewSource2D(uint32_t flags);
    SoundSource* NewSource3D(uint32_t flags);
    SoundListenerRecord* NewListenerRecord();
    SoundEnvironment* NewEnvironment();
    void ReleaseSource2D(SoundSource* source);
    void ReleaseSource3D(SoundSource* source);
    void ReleaseListenerRecord(SoundListenerRecord* record);
    void ReleaseEnvironment(SoundEnvironment* environment);

    // Global values: each does nothing when the value is unchanged.
    void SetDistanceScale(float value);
    void SetDopplerFactor(float value);
    void SetSpreadScale(float value);
    void SetRolloffFactor(float value);
    void SetHFReference(int32_t hertz);
    void SetHandedness(int32_t word);
    void RequestFullUpdate() { m_dirty |= kSoundDirtyFullUpdate; }

    bool SetSpeakerMode(int32_t mode, int32_t second);
    void GetSpeakerMode(int32_t* mode, int32_t* second) const;

    void SetListenerPosition(SoundListenerRecord* record, const SoundVector& position);
    void SetListenerVelocity(SoundListenerRecord* record, const SoundVector& velocity);
    void SetListenerOrientation(SoundListenerRecord* record, const SoundVector& forward, const SoundVector& up);

    // One call per system update: mixes the blocks the device wants, at most a buffering of them.
    void RunBlocks();
    static constexpr int32_t kMaxBlocksPerRun = 8;

    // The sample buffers alive on the device (each buffer starts with its list node).
    SoundPoolList& BufferList() { return m_buffers; }

    float DistanceScale() const { return m_distanceScale; }
    float DopplerFactor() const { return m_dopplerFactor; }
    float DopplerRatio() const { return m_dopplerRatio; }
    float SpreadScale() const { return m_spreadScale; }
    float RolloffFactor() const { return m_rolloffFactor; }
    int32_t HFReference() const { return m_hfReference; }
    float HandednessFactor() const { return m_handedness; }
    uint32_t DirtyBits() const { return m_dirty; }
    void ClearDirtyBits() { m_dirty = 0; }
    const SoundPoolList& Pool(int32_t kind) const { return m_lists[kind]; }
    int32_t PoolSize(int32_t kind) const { return m_sizes[kind]; }

    enum PoolKind : int32_t
    {
        kPool2D = 0,
        kPool3D = 1,
        kPoolListeners = 2,
        kPoolEnvironments = 3,
    };

private:
    SoundListNode* TakeElement(int32_t kind);
    void GiveBack(int32_t kind, SoundListNode* node);
    void DestroyElement(int32_t kind, SoundListNode* node);
    SoundSource* NewSource(int32_t kind, uint32_t flags);
    // After each mixed block: the sources without a device voice keep their own time by the block.
    void AdvanceSources();

    SoundDevice* m_device = nullptr;
    void* m_storage[4] = {nullptr, nullptr, nullptr, nullptr};
    SoundPoolList m_lists[4];
    int32_t m_sizes[4] = {-1, -1, -1, -1};
    int32_t m_hfReference = 5000;
    float m_handedness = 1.0f;
    float m_distanceScale = 1.0f;
    float m_dopplerFactor = 1.0f;
    float m_dopplerRatio = 1.0f / 330.0f;
    float m_spreadScale = 1.0f;
    float m_rolloffFactor = 1.0f;
    uint32_t m_dirty = 0;
    uint32_t m_listenerDirty = 0;
    uint32_t m_environmentDirty = 0;
    SoundPoolList m_buffers;
};
