#pragma once
// The engine's audio manager over the sound runtime: it starts the runtime with the game's
// project, loads and unloads banks into twenty named slots (each on one of five volume channels;
// an unload waits until no sound of the bank is held), makes sounds by name and plays sounds
// that end by themselves, owns the listener, and runs the runtime's update every 20 ms on its own
// thread. One recursive lock guards every runtime call; the runtime's own lock comes after it.
#include "engine/kernel/app/XAudioManager.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/sound/XListener.h"
#include "engine/sound/XSoundInstance.h"
#include "engine/sound/output/SoundDevice.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SoundPcmStream;
class SoundSystem;

class SoundAudioManager : public XAudioManager
{
    ZEF_DECLARE_CLASS(SoundAudioManager, XAudioManager, "{3E0C5B51-8A27-4C1B-9E34-6D2B7A41F0C8}")
public:
    static constexpr int32_t kSlotCount = 20;
    static constexpr int32_t kChannelCount = 5;

    SoundAudioManager();
    ~SoundAudioManager() override;

    // Without the thread, Update runs the runtime (tests and tools). Before Initialise.
    void SetUpdateThread(bool on) { m_ThreadWanted = on; }
    ZefResult Initialise() override;
    ZefResult Update(uint32_t milliseconds) override;
    void Shutdown() override;

    void SetNoHardwareSound(bool on) { m_NoHardware = on; }
    // The output the runtime opens at LoadProject: the software mixer on the platform's audio
    // stream unless told otherwise (none: the process's default device, the null output).
    void SetOutputDevice(SoundDeviceFactory factory) { m_Device = factory; }
    // folder/name.cpd; the runtime runs from then on.
    ZefResult LoadProject(const char* name, const char* folder);
    bool IsRunning() const;
    // 2 stereo, 4 quadraphonic and the like, as the output takes them.
    ZefResult SetOutputMode(int32_t mode);

    ZefResult LoadBank(const char* name, int32_t channel);
    ZefResult UnLoadBank(const char* name);
    bool IsBankLoaded(const char* name) const;
    int32_t GetLoadedBankCount() const { return m_LoadedBanks; }
    // A stopped sound of that name (any case) in the holder.
    ZefResult CreateSound(const char* name, ZefPtr<XSoundInstance>& holder);
    // Plays a sound that ends by itself, at a position for a 3-D sound.
    ZefResult AutoPlaySound(const char* name, const XVector3& position, float volume);
    // A stream on a 2-D source of the running runtime (a movie's sound); none when the runtime
    // does not run, for a rate outside 8000..192000 or other than one or two channels.
    std::unique_ptr<XAudioStream> OpenStream(uint32_t rate, uint32_t channels) override;
    int32_t GetStreamCount() const { return int32_t(m_Streams.size()); }
    // SoundPcmStream's bookkeeping: a stream that goes.
    void ForgetStream(SoundPcmStream* stream);

    XListener* GetListener() const { return m_Listener.Get(); }
    ZefResult SetChannelVolume(int32_t channel, float volume);
    float GetChannelVolume(int32_t channel) const;
    ZefResult SetDopplerFactor(float value);
    ZefResult SetRolloffFactor(float value);
    float GetDopplerFactor() const { return m_Doppler; }
    float GetRolloffFactor() const { return m_Rolloff; }

    std::recursive_mutex& Lock() { return m_Lock; }
    SoundSystem* System() const { return m_System.get(); }
    // XSoundInstance's slot bookkeeping.
    void AddSlotInstance(int32_t slot, int32_t delta);

private:
    struct Slot
    {
        bool InUse = false;
        std::string Name;
        int32_t Channel = 0;
        uint64_t UnloadMark = 0;
        int32_t Instances = 0;
        int32_t ObjectBankId = -1;
        int32_t SampleBankId = -1;
    };
    int32_t FindSlot(const char* name) const;
    void UnloadSlot(Slot& slot);
    void ThreadMain();
    // Tells the update thread to stop, or whether a project is loaded (it updates only then).
    void WakeThread(bool stop, bool projectLoaded);

    std::recursive_mutex m_Lock;
    std::unique_ptr<SoundSystem> m_System;
    ZefPtr<XListener> m_Listener;
    Slot m_Slots[kSlotCount];
    float m_Channels[kChannelCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float m_Doppler = 1.0f;
    float m_Rolloff = 1.0f;
    int32_t m_LoadedBanks = 0;
    bool m_NoHardware = false;
    bool m_ThreadWanted = true;
    SoundDeviceFactory m_Device;
    std::thread m_Thread;
    std::atomic<bool> m_StopThread{false};
    std::atomic<bool> m_ProjectLoaded{false};
    std::mutex m_WakeLock; // with m_Wake: the update thread's sleep, cut short by WakeThread
    std::condition_variable m_Wake;
    std::vector<SoundPcmStream*> m_Streams; // live streams, detached at shutdown
    std::string m_ProjectName;
    std::string m_Folder;
};
