#pragma once
// The sound runtime's system object and its entry points: it loads the project (which starts
// output), loads and unloads sample and object banks by name, finds sounds, moves the listener,
// selects reverb zones, records errors in its ring and runs the update every 20 ms. Its only
// caller is the audio manager, which serialises every call under its own lock; the system's lock
// (the streaming service's) also guards what the streaming thread touches.
#include "engine/sound/SoundReverbZones.h"
#include "engine/sound/banks/SoundObjectBank.h"
#include "engine/sound/banks/SoundPlayContext.h"
#include "engine/sound/banks/SoundProjectFile.h"
#include "engine/sound/banks/SoundSampleBank.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/support/SoundIdSortedArray.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundPointerSet.h"
#include "engine/sound/support/SoundStreamingService.h"

#include <cstdint>

struct SoundSettings
{
    float BlockLength = 0.02f; // seconds
    int32_t ListenerPoolSize = 1;
    int32_t EnvironmentPoolSize = 1;
    int32_t Source2DPoolSize = 64;
    int32_t Source3DPoolSize = 64;
    int32_t StreamBlockSize = 8192;
    int32_t BlocksPerStream = 4;
    int32_t StreamBuffers = 4;
    uint8_t RaisePriority = 0;
    uint8_t SettingsByteB = 0; // selects the default 3-D source flag mask
    const char* Folder = "";
    const char* Separator = "/";
    SoundStreamCallback StreamCallback = nullptr;
    uintptr_t StreamCallbackWord = 0;
    // From the project file.
    float DistanceScale = 1.0f;
    float RolloffFactor = 1.0f;
    float DopplerFactor = 1.0f;
    int32_t Handedness = 0;
    float SpreadScale = 1.0f;
    int32_t HFReference = 5000;
    int32_t VolumeGroupCount = 0;
    SoundVolumeGroup* VolumeGroups = nullptr;
    // Output: 0 voice counts take the device's maxima.
    int32_t Software2DVoices = 0;
    int32_t Software3DVoices = 0;
    uint8_t NoHardware = 0;
    void* OutputDeviceId = nullptr;
    void* Window = nullptr;
    int32_t OutputKind = 0;
    // The device the output opens (none: the process's default, SoundSetDeviceFactory). When it
    // cannot be opened the output falls back to that default, so sounds keep their time silently.
    SoundDeviceFactory Device = nullptr;
};

struct SoundVersion
{
    int32_t Major;
    int32_t Minor;
    int32_t Revision;
    const char* Build;
    const char* Platform;
    int32_t Reserved;
};
void SoundGetVersion(SoundVersion* out);

class SoundSystem;

// The listener the audio manager moves: a listener record of the core and the system's zones.
class SoundListenerHolder
{
public:
    SoundListenerHolder(SoundSystem* system, SoundListenerRecord* record) : m_system(system), m_record(record) {}
    void SetPosition(const SoundVector& position);
    void SetVelocity(const SoundVector& velocity);
    void SetOrientation(const SoundVector& forward, const SoundVector& up);
    SoundListenerRecord* Record() const { return m_record; }

private:
    SoundSystem* m_system;
    SoundListenerRecord* m_record;
};

class SoundSystem : public SoundStreamingService, public SoundPlayContext
{
public:
    static constexpr size_t kMaxFolder = 259;

    // Missing object hooks with device hooks given: the device hooks back a pooled allocator that
    // serves the objects. Then both pairs are installed.
    SoundSystem(SoundAllocateFn objectAllocate = nullptr, SoundFreeFn objectFree = nullptr,
                SoundAllocateFn deviceAllocate = nullptr, SoundFreeFn deviceFree = nullptr);
    ~SoundSystem() override;

    // Reads the project (folder + name + ".cpd") and starts output with its values.
    bool LoadProject(const char* name, const SoundSettings& settings);
    bool IsRunning() const { return m_running; }
    void Shutdown();

    int32_t LoadSampleBank(const char* name, int32_t flags);
    bool UnloadSampleBank(int32_t id);
    int32_t LoadObjectBank(const char* name, int32_t wantedId);
    bool UnloadObjectBank(int32_t id);
    int32_t CheckObjectBank(int32_t id);
    SoundObject* FindSound(const char* name) const;
    bool HasSample(int32_t bankId, int32_t index) const override;
    SoundSample* GetSampleHandle(int32_t bankId, int32_t index) override;
    SoundObject* GetObject(int32_t bankId, int32_t index) const override;
    int32_t GroupVolume(int32_t group) const override;
    SoundSampleBank* SampleBank(int32_t id) const { return m_sampleBanks.Find(id); }
    SoundObjectBank* ObjectBank(int32_t id) const { return m_objectBanks.Find(id); }

    void SetListenerPosition(const SoundVector& position);
    void SetListenerVelocity(const SoundVector& velocity);
    void SetListenerOrientation(const SoundVector& forward, const SoundVector& up);
    void UpdateReverbZones(const SoundVector& position);
    void SetReverbZones(const SoundReverbZone* zones, int32_t count) { m_zones.SetZones(zones, count); }
    // The listener's reverb properties (the published listener set, SoundEnvironmentStore.h): 0 or
    // a result code; the device's reverb hears them.
    int32_t SetListenerProperty(uint32_t property, const void* value, uint32_t size);
    int32_t GetListenerProperty(uint32_t property, void* value, uint32_t size) const;
    const SoundEnvironmentStore& EnvironmentStore() const { return m_environmentStore; }
    void SetDopplerFactor(float value);
    void SetRolloffFactor(float value);
    bool SetSpeakerMode(int32_t mode, int32_t second);
    void GetSpeakerMode(int32_t* mode, int32_t* second) const;
    SoundListenerHolder* GetListener() const { return m_listener; }

    // Every 20 ms: banks, streams' housekeeping, then as many mixed blocks as the output wants.
    bool Update();

    SoundCore& Core() override { return m_core; }
    const SoundSettings& Settings() const { return m_settings; }
    const char* Folder() const { return m_folder; }
    int32_t VolumeGroupCount() const { return m_groupCount; }
    const SoundVolumeGroup* VolumeGroups() const { return m_groups; }
    uint32_t Default3DFlags() const override { return m_default3DFlags; }
    uint32_t Default2DFlags() const override { return m_default2DFlags; }
    SoundEaxContext* EffectContext() override { return m_environmentStore.EaxContext(); }
    // Requests of the source's set or the buffer set with a source go to that source's room-effect
    // record (-4 without one), anything else to the listener; the code is recorded too.
    int32_t SetEffectProperty(const ZefGuid& set, uint32_t property, SoundSource* source, const void* value,
                              uint32_t size) override;
    uint64_t CounterFrequency() const { return m_frequency; }
    const SoundReverbZoneSet& ReverbZones() const { return m_zones; }
    int32_t SampleBankCount() const { return m_sampleBanks.Count(); }
    int32_t ObjectBankCount() const { return m_objectBanks.Count(); }

protected:
    void ThreadStep() override;

private:
    bool StartOutput(SoundSettings& settings);
    bool UpdateSampleBanks();
    void DestroySampleBank(SoundSampleBank* bank);
    void DestroyObjectBank(SoundObjectBank* bank);

    SoundIdSortedArray<SoundSampleBank> m_sampleBanks;
    SoundIdSortedArray<SoundObjectBank> m_objectBanks;
    SoundListenerHolder* m_listener = nullptr;
    SoundVolumeGroup* m_groups = nullptr;
    int32_t m_groupCount = 0;
    SoundCore m_core;
    float m_blockLength = 0.02f;
    SoundReverbZoneSet m_zones;
    SoundEnvironmentStore m_environmentStore;
    uint64_t m_frequency = 0;
    SoundPointerSet m_listeners;
    bool m_running = false;
    int32_t m_listenerPoolSize = 1;
    uint8_t m_settingsByteB = 0;
    uint32_t m_default3DFlags = 0;
    uint32_t m_default2DFlags = 0;
    SoundSettings m_settings;
    char m_folder[kMaxFolder + 1] = {};
};
