/*
 * Connects the game to the sound runtime. Initialise makes the listener and the thread,
 * LoadProject creates and starts the runtime, and LoadBank fills the slots that CreateSound needs
 * to make a sound. UnLoadBank only marks a slot; Update frees it once its instance count is zero.
 * The thread sleeps until a project is loaded and then drives the runtime, a job Update takes over
 * when there is no thread. Shutdown stops the thread first, then lets go of sounds, streams and
 * banks, and ends the runtime last.
 */
#include "engine/sound/SoundAudioManager.h"

#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/sound/SoundPcmStream.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundTicks.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace {
void AudioManagerLog(const std::string& line)
{
    *ZefGetLog() << line.c_str();
}
} // namespace

SoundAudioManager::SoundAudioManager() : m_Device(&SoundCreateMixDevice) {}

// Shutdown joins the thread before the members are destroyed; a std::thread destroyed while still
// joinable ends the program.
SoundAudioManager::~SoundAudioManager()
{
    Shutdown();
    m_Initialised = false;
}

ZefResult SoundAudioManager::Initialise()
{
    if (m_Initialised) {
        AudioManagerLog("Error attempt to initialise already initialised Audio Manager\n");
        return E_FAIL;
    }
    m_Doppler = 1.0f;
    m_Rolloff = 1.0f;
    m_Listener = ZefPtr<XListener>(static_cast<XListener*>(XListener::sClass.CreateInstance()));
    for (float& volume : m_Channels)
        volume = 1.0f;
    for (int32_t i = kSlotCount - 1; i >= 0; --i)
        m_Slots[i] = Slot{};
    // The stop flag is cleared before the thread exists, because ThreadMain leaves its loop as
    // soon as it sees the flag set.
    if (m_ThreadWanted) {
        m_StopThread = false;
        m_Thread = std::thread([this] { ThreadMain(); });
    }
    m_Initialised = true;
    m_NoHardware = false;
    return S_OK;
}

// Holds m_WakeLock except while it sleeps in a wait or updates the runtime.
void SoundAudioManager::ThreadMain()
{
    std::unique_lock<std::mutex> wake(m_WakeLock);
    while (!m_StopThread.load()) {
        // Until a project loads there is nothing to update: the thread sleeps until one does (or
        // the manager shuts down) instead of waking fifty times a second for nothing.
        if (!m_ProjectLoaded.load()) {
            // The condition is tested before sleeping and after each wake, so a project loaded
            // before the wait began is noticed and a chance wake changes nothing.
            m_Wake.wait(wake, [this] { return m_StopThread.load() || m_ProjectLoaded.load(); });
            continue;
        }
        // Only a stop ends this wait early. The wait starts again after each update, so the period
        // is 20 ms plus the time the update took.
        if (m_Wake.wait_for(wake, std::chrono::milliseconds(20), [this] { return m_StopThread.load(); }))
            break;
        // m_WakeLock is released before m_Lock is taken. LoadProject calls WakeThread while
        // holding m_Lock, so taking the two in the opposite order here could deadlock.
        wake.unlock();
        {
            std::lock_guard<std::recursive_mutex> hold(m_Lock);
            if (m_System && m_System->IsRunning())
                (void)m_System->Update();
        }
        wake.lock();
    }
}

void SoundAudioManager::WakeThread(bool stop, bool projectLoaded)
{
    {
        // The flags change under the lock the thread tests them with. Otherwise a change could
        // fall between its test and its sleep, and the notify would be lost.
        std::lock_guard<std::mutex> wake(m_WakeLock);
        // A false stop leaves an earlier stop request standing, while projectLoaded is written
        // either way.
        if (stop)
            m_StopThread = true;
        m_ProjectLoaded = projectLoaded;
    }
    m_Wake.notify_all();
}

std::unique_ptr<XAudioStream> SoundAudioManager::OpenStream(uint32_t rate, uint32_t channels)
{
    if (rate < 8000 || rate > 192000 || channels < 1 || channels > 2)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!IsRunning())
        return nullptr;
    auto stream = std::make_unique<SoundPcmStream>(*this, rate, channels);
    // The caller owns the stream and the manager keeps a plain pointer. It is listed before Start
    // so that a failed start takes the normal way out: the destructor calls ForgetStream, locking
    // m_Lock a second time on this thread, which a recursive mutex allows.
    m_Streams.push_back(stream.get());
    if (!stream->Start())
        return nullptr; // its destructor forgets it
    return stream;
}

void SoundAudioManager::ForgetStream(SoundPcmStream* stream)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_Streams.erase(std::remove(m_Streams.begin(), m_Streams.end(), stream), m_Streams.end());
}

bool SoundAudioManager::IsRunning() const
{
    // Both tests are needed: LoadProject keeps m_System even when the project fails to load.
    return m_System && m_System->IsRunning();
}

ZefResult SoundAudioManager::Update(uint32_t)
{
    if (!m_Initialised)
        return E_FAIL;
    for (int32_t i = kSlotCount - 1; i >= 0; --i) {
        Slot& slot = m_Slots[i];
        // Skips free slots, slots nobody asked to unload and slots whose sounds are still held;
        // the last kind is looked at again on the next Update.
        if (!slot.InUse || slot.UnloadMark == 0 || slot.Instances != 0)
            continue;
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        UnloadSlot(slot);
    }
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // A joinable thread means ThreadMain does the updating, so the runtime is not driven from both
    // places.
    if (IsRunning() && !m_Thread.joinable())
        (void)m_System->Update();
    return S_OK;
}

// The caller holds m_Lock and passes a slot that is in use; the bank count drops without a test,
// so a free slot would make it wrong.
void SoundAudioManager::UnloadSlot(Slot& slot)
{
    if (m_System) {
        (void)m_System->UnloadObjectBank(slot.ObjectBankId);
        (void)m_System->UnloadSampleBank(slot.SampleBankId);
    }
    slot.InUse = false;
    slot.UnloadMark = 0;
    --m_LoadedBanks;
}

void SoundAudioManager::Shutdown()
{
    // Joined before m_Lock is taken. The thread needs that lock for its update, so joining while
    // holding it could wait for ever.
    if (m_Thread.joinable()) {
        WakeThread(true, false);
        m_Thread.join();
    }
    // Without a thread WakeThread was not called, so the flag is cleared here for both cases.
    m_ProjectLoaded = false;
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Sounds the game still holds let their runtime instances go now, while the runtime lives.
    {
        // The instance lock is taken inside m_Lock, as in SetChannelVolume. Keep that order, or
        // two threads could each hold one lock and wait for the other.
        std::lock_guard<ZefLock> instances(XSoundInstance::sClass.InstanceLock());
        for (ZefObjectBase* object = XSoundInstance::sClass.FirstInstance(); object != nullptr;
             object = object->NextInstance()) {
            auto* sound = static_cast<XSoundInstance*>(object);
            // The instance list belongs to the class and not to this manager, hence the test of
            // the sound's manager first.
            if (sound->GetManager() == this)
                sound->Bind(nullptr, -1, nullptr);
        }
    }
    // Streams still held fall silent; they outlive the runtime harmlessly.
    for (SoundPcmStream* stream : m_Streams)
        stream->Detach();
    // A detached stream no longer knows the manager and will not call ForgetStream, so its pointer
    // has to be dropped here.
    m_Streams.clear();
    if (m_Listener)
        m_Listener->SetRuntimeListener(nullptr, nullptr);
    // Has to run while m_System still exists, since UnloadSlot returns the banks to it.
    for (int32_t i = kSlotCount - 1; i >= 0; --i)
        if (m_Slots[i].InUse)
            UnloadSlot(m_Slots[i]);
    if (m_System)
        m_System->Shutdown();
    m_System.reset();
    m_Listener.Reset();
}

// Null names become empty strings. Calling it again reuses the existing SoundSystem.
ZefResult SoundAudioManager::LoadProject(const char* name, const char* folder)
{
    m_ProjectName = name ? name : "";
    m_Folder = folder ? folder : "";
    // The runtime's own objects and its device's come from the engine heap, which is safe on the
    // runtime's threads (it has its own lock) and counts them with the rest of the program's.
    SoundSetAllocator(&ZefAllocCallback, &ZefFreeCallback);
    SoundSetDeviceAllocator(&ZefAllocCallback, &ZefFreeCallback);
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!m_System)
        m_System =
            std::make_unique<SoundSystem>(&ZefAllocCallback, &ZefFreeCallback, &ZefAllocCallback, &ZefFreeCallback);
    SoundSettings settings;
    // Points into the member string and not the argument, so the text stays valid after the
    // caller's buffer is gone.
    settings.Folder = m_Folder.c_str();
    settings.StreamBlockSize = 0x8000;
    settings.BlocksPerStream = 16;
    settings.StreamBuffers = 16;
    settings.NoHardware = 1;
    // The game's 3-D sounds carry a room-effect record, so the listener's room and the sounds'
    // own room-effect properties are heard through the effect slots.
    settings.SettingsByteB = 1;
    settings.Device = m_Device;
    if (!m_System->LoadProject(m_ProjectName.c_str(), settings))
        return E_FAIL;
    // Hands over factors that were set before the runtime was running; the setters store them even
    // then.
    m_System->SetDopplerFactor(m_Doppler);
    m_System->SetRolloffFactor(m_Rolloff);
    // Reached only on success, so a failed load leaves the thread asleep. A woken thread still
    // waits for m_Lock until this call returns.
    WakeThread(false, true);
    return S_OK;
}

ZefResult SoundAudioManager::SetOutputMode(int32_t mode)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!IsRunning())
        return E_FAIL;
    return m_System->SetSpeakerMode(mode, 0) ? S_OK : E_FAIL;
}

// The comparison is exact, including case. The name must not be null, as comparing a std::string
// with a null pointer is undefined; each caller tests it first.
int32_t SoundAudioManager::FindSlot(const char* name) const
{
    for (int32_t i = kSlotCount - 1; i >= 0; --i)
        if (m_Slots[i].InUse && m_Slots[i].Name == name)
            return i;
    return -1;
}

bool SoundAudioManager::IsBankLoaded(const char* name) const
{
    return name != nullptr && FindSlot(name) >= 0;
}

namespace {
// Bank names come from data (a team's speech bank, a peer's record): a plain file name in the
// project's folder, never a path out of it.
bool AudioManagerIsBankName(const char* name)
{
    size_t length = std::strlen(name);
    // A name of 64 characters passes and one of 65 does not. Two dots are refused anywhere, so
    // "a..b" fails too.
    if (length == 0 || length > 64 || std::strstr(name, "..") != nullptr)
        return false;
    // The cast keeps bytes above 127 from counting as control characters: where char is signed,
    // 0xE9 would be -23 and so below 32.
    for (size_t i = 0; i < length; ++i)
        if (name[i] == '/' || name[i] == '\\' || name[i] == ':' || static_cast<unsigned char>(name[i]) < 32)
            return false;
    return true;
}
} // namespace

ZefResult SoundAudioManager::LoadBank(const char* name, int32_t channel)
{
    if (name == nullptr)
        return E_FAIL;
    if (!AudioManagerIsBankName(name)) {
        AudioManagerLog(std::string("XAudioManager::LoadBank : refused bank name '") + name + "'\n");
        return E_FAIL;
    }
    ZefResult result = E_FAIL;
    {
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        if (!IsRunning())
            return E_FAIL;
        int32_t found = FindSlot(name);
        if (found >= 0) {
            // Asking for a loaded bank again cancels a pending unload. The bank keeps its first
            // channel, whatever channel is passed now.
            m_Slots[found].UnloadMark = 0;
            return S_OK;
        }
        int32_t free = -1;
        // Searches from the top and stops at the first free slot, so the first bank lands in slot
        // 19.
        for (int32_t i = kSlotCount - 1; i >= 0 && free < 0; --i)
            if (!m_Slots[i].InUse)
                free = i;
        // Twenty banks at once is more than a match loads: the twenty-first is refused.
        if (free >= 0) {
            Slot& slot = m_Slots[free];
            // Clears the unload mark and instance count left by the slot's previous bank.
            slot = Slot{};
            slot.Name = name;
            // Channels run from 0 to 4; anything else, such as 5 or -1, falls back to 0.
            slot.Channel = channel >= 0 && channel < kChannelCount ? channel : 0;
            slot.ObjectBankId = m_System->LoadObjectBank(name, -1);
            if (slot.ObjectBankId != -1) {
                slot.SampleBankId = m_System->LoadSampleBank(name, 63);
                // A bank counts as loaded only with both halves. If the samples fail, the object
                // bank is given back and InUse stays false, so FindSlot passes over the slot even
                // though its name is set.
                if (slot.SampleBankId == -1) {
                    (void)m_System->UnloadObjectBank(slot.ObjectBankId);
                } else {
                    slot.InUse = true;
                    ++m_LoadedBanks;
                    // Tried at each successful load until the listener is bound, then skipped. The
                    // listener also gets the address of m_Lock, and Shutdown clears both.
                    if (m_Listener && !m_Listener->GetRuntimeListener() && m_System->GetListener())
                        m_Listener->SetRuntimeListener(m_System->GetListener(), &m_Lock);
                    result = S_OK;
                }
            }
        }
    }
    // Logged after m_Lock is released, so writing the line does not hold up the update thread. A
    // full slot table also ends here.
    if (ZefFailed(result))
        AudioManagerLog(std::string("XAudioManager::LoadBank : failed to load '") + name + "\n");
    return result;
}

ZefResult SoundAudioManager::UnLoadBank(const char* name)
{
    // Sounds of the bank are left alone: the mark set below is only a request, which Update
    // carries out and LoadBank can cancel.
    int32_t found = name != nullptr ? FindSlot(name) : -1;
    if (found < 0)
        return E_FAIL;
    if (m_Slots[found].UnloadMark == 0)
        m_Slots[found].UnloadMark = uint64_t(ZefGetTimeMs()) + 5000;
    return S_OK;
}

void SoundAudioManager::AddSlotInstance(int32_t slot, int32_t delta)
{
    // A slot outside 0 to 19, such as the -1 of a sound without a slot, is ignored.
    if (slot >= 0 && slot < kSlotCount)
        m_Slots[slot].Instances += delta;
}

namespace {
std::string AudioManagerLowerCase(const char* name)
{
    std::string lower = name ? name : "";
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

SoundObject* AudioManagerFindLowerOrExact(SoundSystem& system, const char* name)
{
    // Banks keep the names as written: the lower-case name first, then the name as given.
    const std::string lower = AudioManagerLowerCase(name);
    SoundObject* object = system.FindSound(lower.c_str());
    return object ? object : system.FindSound(name);
}
} // namespace

ZefResult SoundAudioManager::CreateSound(const char* name, ZefPtr<XSoundInstance>& holder)
{
    // Held to the end, so no bank can be unloaded between finding the object and binding its
    // instance.
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!IsRunning() || name == nullptr)
        return E_FAIL;
    SoundObject* object = AudioManagerFindLowerOrExact(*m_System, name);
    if (!object)
        return E_FAIL;
    int32_t slot = -1;
    // Finds the slot that loaded the object's bank; the slot gives the sound its volume channel
    // and counts it.
    for (int32_t i = kSlotCount - 1; i >= 0 && slot < 0; --i)
        if (m_Slots[i].InUse && m_Slots[i].ObjectBankId == m_System->CheckObjectBank(object->BankId))
            slot = i;
    // A sound of a bank the manager did not load has no slot to keep its bank alive: refused.
    if (slot < 0)
        return E_FAIL;
    SoundInstance* instance = object->CreateInstance();
    if (!instance)
        return E_FAIL;
    ZefPtr<XSoundInstance> made(static_cast<XSoundInstance*>(XSoundInstance::sClass.CreateInstance()));
    if (!made) {
        // The runtime instance exists before its wrapper, so it has to be given back when no
        // wrapper can be made, or it would leak.
        object->ReleaseInstance(instance);
        return E_OUTOFMEMORY;
    }
    made->Bind(this, slot, instance);
    (void)made->SetFloatParam(kXSoundChannelVolume, m_Channels[m_Slots[slot].Channel]);
    // Written only on success; after a failure the holder keeps what it had.
    holder = made;
    return S_OK;
}

ZefResult SoundAudioManager::AutoPlaySound(const char* name, const XVector3& position, float volume)
{
    bool played = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        SoundObject* object = IsRunning() && name ? AudioManagerFindLowerOrExact(*m_System, name) : nullptr;
        if (object) {
            // A sound without 3-D parameters ignores the position. For the others x changes sign
            // and y and z do not: (3, 1, 2) is stored as (-3, 1, 2).
            if (object->Params3D) {
                object->Params3D->Position[0] = -position.x;
                object->Params3D->Position[1] = position.y;
                object->Params3D->Position[2] = position.z;
            }
            // Volume and position are set on the object itself, not on an instance, so each call
            // overwrites the last one's. The level comes from channel 0 whatever the bank's
            // channel: 0.5 on a channel at 0.8 gives a gain of 0.4.
            object->Volume = SoundGainToMillibels(volume * m_Channels[0]);
            played = object->AutoPlay();
        }
    }
    if (played)
        return S_OK;
    AudioManagerLog(std::string("XAudioManager::AutoPlaySound : couldn't play sound '") + (name ? name : "") + "\n");
    return E_FAIL;
}

ZefResult SoundAudioManager::SetChannelVolume(int32_t channel, float volume)
{
    if (channel < 0 || channel >= kChannelCount)
        return E_FAIL;
    float change = volume - m_Channels[channel];
    // The comparison is with the stored level, so small steps add up: from 0.5, a change to 0.505
    // is dropped, but 0.515 after it differs by 0.015 and is taken.
    if (change <= 0.01f && change >= -0.01f)
        return S_OK;
    m_Channels[channel] = volume;
    // Live sounds of that channel's banks take the new level.
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    std::lock_guard<ZefLock> instances(XSoundInstance::sClass.InstanceLock());
    for (ZefObjectBase* object = XSoundInstance::sClass.FirstInstance(); object != nullptr;
         object = object->NextInstance()) {
        auto* sound = static_cast<XSoundInstance*>(object);
        // The slot test comes first, because a sound without a slot would index before the start
        // of m_Slots.
        if (sound->GetSlot() >= 0 && m_Slots[sound->GetSlot()].Channel == channel)
            (void)sound->SetFloatParam(kXSoundChannelVolume, volume);
    }
    return S_OK;
}

float SoundAudioManager::GetChannelVolume(int32_t channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_Channels[channel] : 0.0f;
}

ZefResult SoundAudioManager::SetDopplerFactor(float value)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Stored before the running test, so a value set too early returns E_FAIL but still takes
    // effect at LoadProject.
    m_Doppler = value;
    if (!IsRunning())
        return E_FAIL;
    m_System->SetDopplerFactor(value);
    return S_OK;
}

ZefResult SoundAudioManager::SetRolloffFactor(float value)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Kept for LoadProject in the same way when the runtime is not running yet.
    m_Rolloff = value;
    if (!IsRunning())
        return E_FAIL;
    m_System->SetRolloffFactor(value);
    return S_OK;
}

ZEF_IMPLEMENT_CLASS(SoundAudioManager, XAudioManager)
