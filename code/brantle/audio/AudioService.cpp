/*
 * Runs the game's sound on top of the SoundAudioManager: level music and ambience, speech banks
 * with their lip-sync tables, weapon loops, and single sounds that callers know by a number. The
 * initialise message loads the sound project and, if that works, installs the service as the
 * game's sound and bank provider and fills the weapon hooks; the destructor undoes this. Numbered
 * sounds sit in one map until they are released, while music and ambience are held apart and
 * restarted by the timed Update. Once sound is switched off, requests for new sounds return
 * without reaching the manager.
 */
#include "code/brantle/audio/AudioService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/DebugService.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/app/XAudioManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/display/XCamera.h"
#include "engine/sound/SoundAudioManager.h"

#include <cstring>

AudioService* AudioService::s_Instance = nullptr;

namespace {
constexpr uint32_t kAudioFileOpenRead = 0x1;
constexpr size_t kAudioLipSyncMaxBytes = 1u << 20;

void AudioLog(const std::string& line)
{
    *ZefGetLog() << line.c_str();
}

float AudioVolume(const char* name)
{
    float value = 1.0f;
    if (ZefFailed(ZNGetDataFloat(name, &value)))
        value = 1.0f;
    return value;
}

// Returns a copy, so the text no longer depends on the data's own string. A null pointer becomes
// an empty text, because a std::string cannot be built from null.
std::string AudioText(const char* name)
{
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString(name, &text)) || text == nullptr)
        return text != nullptr ? text : "";
    return text;
}

// Music banks play on the music channel, speech banks on the speech channel, the rest on effects.
int32_t AudioChannelOfBank(const char* name)
{
    // Just the first two letters count: "musudden" goes to music, a name starting with "vo" to
    // speech, and "ambience" to effects.
    if (std::strncmp(name, "mu", 2) == 0)
        return AudioService::kMusicChannel;
    if (std::strncmp(name, "vo", 2) == 0)
        return AudioService::kSpeechChannel;
    return AudioService::kEffectsChannel;
}

void AudioSetUpBed(XSoundInstance* sound, float volume)
{
    (void)sound->SetFloatParam(kXSoundVolume, volume);
    // The runtime's 2-D sounds have no pan table yet; the bed plays centred.
    (void)sound->SetPanTableEntry(-1.0f, 0);
    (void)sound->SetPanTableEntry(1.0f, 1);
}
} // namespace

AudioService::AudioService()
{
    s_Instance = this;
}

AudioService::~AudioService()
{
    // Set at the very end of StartSound, so a service that never got that far leaves the
    // registrations alone. They are withdrawn before the sounds they could reach are stopped and
    // dropped.
    if (m_Installed) {
        ZNSetGameSounds(nullptr);
        ZNSetAudioBanks(nullptr);
        SetWeaponSoundHooks(WeaponSoundHooks{});
    }
    for (auto& entry : m_Sounds)
        if (entry.second)
            (void)entry.second->Stop();
    m_Sounds.clear();
    if (m_Music)
        (void)m_Music->Stop();
    if (m_Ambience)
        (void)m_Ambience->Stop();
    m_Music.Reset();
    m_Ambience.Reset();
    if (s_Instance == this)
        s_Instance = nullptr;
}

SoundAudioManager* AudioService::Manager() const
{
    // Asked each time: the shell lets the manager go before the services end.
    return GetAudioManager();
}

SoundAudioManager* AudioService::GetAudioManager()
{
    XAudioManager* manager = ZefGetAudioManager();
    // The class check guards the static_cast: an audio manager of another class is treated as no
    // manager at all.
    if (manager == nullptr || !manager->GetClass()->IsDerivedFrom(&SoundAudioManager::sClass))
        return nullptr;
    return static_cast<SoundAudioManager*>(manager);
}

bool AudioService::IsSoundOff()
{
    const AppData* data = ZNPeekAppData();
    return data != nullptr && data->SoundOff;
}

// With sound off this returns S_FALSE, which is a success code, and leaves the holder untouched. A
// caller must therefore test the holder as well as the result before using the sound.
ZefResult AudioService::CreateSound(const char* name, ZefPtr<XSoundInstance>& holder)
{
    if (IsSoundOff())
        return S_FALSE;
    SoundAudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->CreateSound(name, holder) : E_FAIL;
}

ZefResult AudioService::PlaySoundAt(const char* name, const XVector3& position)
{
    if (IsSoundOff())
        return S_FALSE;
    SoundAudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->AutoPlaySound(name, position, 1.0f) : E_FAIL;
}

XListener* AudioService::GetAudioListener()
{
    if (IsSoundOff())
        return nullptr;
    SoundAudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetListener() : nullptr;
}

void AudioService::PlaceListener(const XVector3& position, const XVector3& front, const XVector3& top,
                                 const XVector3& velocity)
{
    XListener* listener = GetAudioListener();
    if (listener == nullptr)
        return;
    listener->SetPosition(position);
    listener->SetOrientation(front, top);
    listener->SetVelocity(velocity);
}

bool AudioService::GetListenerPosition(XVector3* position)
{
    const XListener* listener = GetAudioListener();
    if (listener == nullptr || position == nullptr)
        return false;
    *position = listener->GetPosition();
    return true;
}

// StartSound calls this when the project cannot be loaded. After that IsSoundOff makes later sound
// requests end early instead of failing one by one in the manager.
void AudioService::SwitchSoundOff()
{
    AppData* data = GetAppData();
    data->SoundOff = true;
    data->Music = false;
}

// Returns true only when everything is installed. An early return leaves m_Installed false, so the
// timed Update starts no music and the destructor has nothing to withdraw.
bool AudioService::StartSound()
{
    SoundAudioManager* manager = GetAudioManager();
    if (manager == nullptr || IsSoundOff())
        return false;
    const AppData* data = ZNPeekAppData();
    manager->SetNoHardwareSound(data != nullptr && data->NoHardwareSound);
    if (ZefFailed(manager->LoadProject(kProject, kFolder))) {
        SwitchSoundOff();
        return false;
    }
    uint32_t surround = 0;
    if (ZefFailed(ZNGetDataBool("SAVE.SoundMode", &surround)))
        surround = 0;
    (void)manager->SetOutputMode(surround != 0 ? 4 : 2);
    (void)ZNRegisterInterest(this, "App.Pause", &m_PauseInterest);
    (void)ZNRegisterInterest(this, "App.Resume", &m_ResumeInterest);
    (void)ZNRegisterInterest(this, "Comment.SuddenDeath", &m_SuddenDeathInterest);
    ZNSetGameSounds(this);
    ZNSetAudioBanks(this);
    WeaponSoundHooks hooks;
    // The hooks hold no pointer to the service: each loop hook looks s_Instance up when it is
    // called, so one that runs after the service has gone does nothing or returns 0 or false. The
    // loop numbers are the handles HoldSound gives out.
    hooks.playAt = [](const char* sound, const XVector3& position) { (void)PlaySoundAt(sound, position); };
    hooks.startLoop = [](const char* sound, const XVector3& position) {
        return s_Instance != nullptr ? s_Instance->StartLoopAt(sound, position) : 0u;
    };
    hooks.isLoopPlaying = [](uint32_t sound) { return s_Instance != nullptr && s_Instance->IsSoundPlaying(sound); };
    hooks.moveLoop = [](uint32_t sound, const XVector3& position) {
        if (s_Instance != nullptr)
            s_Instance->SetSoundPosition(sound, position);
    };
    // The runtime stops a sound at once whatever fade is asked for.
    hooks.stopLoop = [](uint32_t sound, uint32_t) {
        if (s_Instance != nullptr)
            s_Instance->ReleaseSound(sound);
    };
    hooks.setLoopParameter = [](uint32_t sound, int32_t parameter, float value) {
        if (XSoundInstance* instance = s_Instance != nullptr ? s_Instance->GetSound(sound) : nullptr)
            (void)instance->SetFloatParam(parameter, value);
    };
    SetWeaponSoundHooks(hooks);
    m_Installed = true;
    return true;
}

ZefPtr<XSoundInstance> AudioService::sDebugSound;

void AudioService::PlayDebugSound(const char* name)
{
    sDebugSound.Reset();
    if (ZefFailed(CreateSound(name, sDebugSound)) || !sDebugSound)
        return;
    if (XUnknown* held = GetWorldCamera())
        (void)sDebugSound->SetVectorParam(kXSoundPosition,
                                          static_cast<XCamera*>(static_cast<ZefObjectBase*>(held))->GetPosition());
    (void)sDebugSound->Play();
}

// Initialise runs the base class first and gives up if that fails. The pause, resume and
// sudden-death messages are recognised by the interests StartSound registered; what is not handled
// here goes to the base class.
ZefResult AudioService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        (void)StartSound(); // without sound the game runs on silent
        DebugService::SetSoundHook(&AudioService::PlayDebugSound);
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        // The hook and sDebugSound are static, so both would outlast the service if they were not
        // cleared here.
        DebugService::SetSoundHook(nullptr);
        sDebugSound.Reset();
        if (m_Music)
            (void)m_Music->Stop();
        if (m_Ambience)
            (void)m_Ambience->Stop();
        ClearLipSyncTables();
        return Service::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_PauseInterest)) {
        SetVolumes(0.5f);
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ResumeInterest)) {
        SetVolumes(1.0f);
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_SuddenDeathInterest)) {
        StartSuddenDeathMusic();
        return S_OK;
    }
    return Service::HandleMessage(message);
}

// The factor is applied to the volume in the data, not to the current one, so repeated pauses do
// not add up: a data volume of 0.8 gives 0.4 at factor 0.5 and 0.8 again at 1.
void AudioService::SetVolumes(float factor)
{
    if (m_Music)
        (void)m_Music->SetFloatParam(kXSoundVolume, AudioVolume("Audio.Vol.Music") * factor);
    if (m_Ambience)
        (void)m_Ambience->SetFloatParam(kXSoundVolume, AudioVolume("Audio.Vol.Ambient") * factor);
}

int32_t AudioService::Update(uint32_t timeMs)
{
    // The first call has no earlier time and gives 0. Unsigned subtraction keeps the step right
    // when the clock wraps: from 4294967290 to 4 is 10.
    const int32_t delta = m_HaveTime ? int32_t(timeMs - m_PreviousTime) : 0;
    m_PreviousTime = timeMs;
    m_HaveTime = true;
    if (!m_Installed || IsSoundOff())
        return 0;
    if (ZNGetAudioMusicOn() != 0) {
        if (m_Music && !m_Music->IsPlaying() && !m_Music->IsPaused())
            (void)m_Music->Play(); // the level music loops by starting again
        // While the ambience cannot start, the delay counts down and stops at 0: with 100 left and
        // steps of 40 it goes 60, 20, 0, and the update after that starts the ambience.
        if (m_Ambience && m_AmbienceDelay == 0 && !m_Ambience->IsPlaying() && !m_Ambience->IsPaused())
            (void)m_Ambience->Play();
        else
            m_AmbienceDelay = m_AmbienceDelay > delta ? m_AmbienceDelay - delta : 0;
    }
    // In a match the cameras move the listener; elsewhere it stays with the screen camera.
    const FlowControlService* flow = FlowControlService::GetInstance();
    if (flow != nullptr && flow->GetState() == kFlowInGame)
        return 0;
    if (Manager() != nullptr && Manager()->GetListener() != nullptr)
        Manager()->GetListener()->SetPosition(ZNGetScreenCameraPosition());
    return 0;
}

ZefResult AudioService::LoadBank(const char* name, int32_t channel)
{
    if (IsSoundOff() || Manager() == nullptr || name == nullptr)
        return E_FAIL;
    return Manager()->LoadBank(name, channel);
}

ZefResult AudioService::UnloadBankByName(const char* name)
{
    if (Manager() == nullptr || name == nullptr)
        return E_FAIL;
    return Manager()->UnLoadBank(name);
}

// Loads the banks and prepares the sounds without playing them; the timed Update starts them once
// music is on. The time of day is only checked and logged, and has no part in the choice of track.
ZefResult AudioService::StartLevelMusic(const char* theme, const char* timeOfDay)
{
    if (IsSoundOff())
        return E_FAIL;
    // The three tables share one row index, so they must keep the same order. An unknown theme is
    // logged and stays at row 0, ARABIAN.
    static const char* const kThemes[] = {"ARABIAN", "BUILDING", "CAMELOT", "PREHISTORIC", "WILDWEST"};
    static const char* const kTracks[][2] = {{"muarabi1", "muarabi2"},
                                             {"muconst1", "muconst2"},
                                             {"mucamel1", "mucamel2"},
                                             {"muprehi1", "muprehi2"},
                                             {"muwildw1", "muwildw2"}};
    // Each theme's bed (wind, sea, birds) in the ambience bank, beside its plain "ambience".
    static const char* const kAmbiences[] = {"ambarabi", "ambconst", "ambcamel", "ambprehi", "ambwildw"};
    const std::string themeText = theme != nullptr ? theme : "";
    size_t row = 0;
    bool known = false;
    for (size_t i = 0; i < std::size(kThemes) && !known; ++i)
        if (themeText == kThemes[i]) {
            row = i;
            known = true;
        }
    if (!known)
        AudioLog("Audio undef. theme string: " + themeText + "\r\n");
    const std::string time = timeOfDay != nullptr ? timeOfDay : "";
    if (time != "RANDOM" && time != "DAY" && time != "EVENING" && time != "NIGHT")
        AudioLog("Audio undef. time of day: " + time + "\r\n");
    // The graphics generator picks the track: the logic never hears music.
    const bool first = (ZefGraphicsRandom() & 1u) != 0;
    // Bank and sound share a name. CAMELOT is row 2: a random value of 7 has its low bit set and
    // gives "mucamel1", while 8 gives "mucamel2".
    const char* bank = kTracks[row][first ? 0 : 1];
    if (Manager() != nullptr) {
        m_MusicBank = bank;
        (void)Manager()->LoadBank(bank, kMusicChannel);
        (void)CreateSound(bank, m_Music);
    }
    if (m_Music)
        AudioSetUpBed(m_Music.Get(), AudioVolume("Audio.Vol.Music"));
    if (Manager() != nullptr) {
        (void)Manager()->LoadBank("ambience", kEffectsChannel);
        if (!IsSoundOff()) {
            m_AmbienceSound = kAmbiences[row];
            if (ZefFailed(Manager()->CreateSound(kAmbiences[row], m_Ambience)) || !m_Ambience) {
                m_AmbienceSound = "ambience";
                (void)Manager()->CreateSound("ambience", m_Ambience);
            }
        }
        if (m_Ambience)
            AudioSetUpBed(m_Ambience.Get(), AudioVolume("Audio.Vol.Ambient"));
        (void)Manager()->LoadBank("muvictor", kMusicChannel);
        (void)Manager()->LoadBank("musudden", kMusicChannel);
    }
    return S_OK;
}

// Needs the "musudden" bank that StartLevelMusic loaded. The new sound takes the place of m_Music,
// so pausing and the restart in the timed Update apply to it as well. With sound off or no manager
// the old music is still stopped and nothing follows it.
void AudioService::StartSuddenDeathMusic()
{
    if (m_Music)
        (void)m_Music->Stop();
    m_Music.Reset();
    if (IsSoundOff() || Manager() == nullptr)
        return;
    if (ZefSucceeded(Manager()->CreateSound("musudden", m_Music)) && m_Music) {
        AudioSetUpBed(m_Music.Get(), AudioVolume("Audio.Vol.Music"));
        (void)m_Music->Play();
    }
}

void AudioService::StopMusic()
{
    if (m_Music)
        (void)m_Music->Stop();
    m_Music.Reset();
}

// The sounds are let go before their banks are unloaded. Each bank is tried even if an earlier one
// fails; a failure is only logged and the result stays S_OK.
ZefResult AudioService::UnloadLevelMusic()
{
    m_Music.Reset();
    m_Ambience.Reset();
    const std::pair<std::string, std::string> banks[] = {
        {m_MusicBank, "Failed to unload music audio file: "},
        {"ambience", "Failed to unload ambience audio file: "},
        {"muvictor", "Failed to unload victory audio file: "},
        {"musudden", "Failed to unload sudden death audio file: "},
    };
    for (const auto& [bank, failure] : banks)
        if (Manager() == nullptr || ZefFailed(Manager()->UnLoadBank(bank.c_str())))
            AudioLog(failure + bank + "\r\n");
    return S_OK;
}

// An empty name is a success with nothing loaded. A missing lip-sync table does not keep the bank
// from loading, and a bank is listed for UnloadAllSpeechBanks only once it has loaded.
ZefResult AudioService::LoadSpeechBankNamed(const char* name)
{
    if (Manager() == nullptr || IsSoundOff())
        return E_FAIL;
    if (name == nullptr || *name == '\0')
        return S_OK;
    (void)LoadLipSyncTable(name);
    const ZefResult result = Manager()->LoadBank(name, kSpeechChannel);
    if (ZefSucceeded(result))
        m_SpeechBanks.push_back(name);
    return result;
}

// Unloads the last bank first. A failure ends the loop and keeps that bank and those before it in
// the list, so a later call tries them again; the lip-sync tables are cleared either way. With no
// banks listed the result is E_FAIL.
ZefResult AudioService::UnloadAllSpeechBanks()
{
    ZefResult result = E_FAIL;
    while (!m_SpeechBanks.empty()) {
        result = UnloadBankByName(m_SpeechBanks.back().c_str());
        if (ZefFailed(result))
            break;
        m_SpeechBanks.pop_back();
    }
    ClearLipSyncTables();
    return result;
}

void AudioService::ClearLipSyncTables()
{
    for (LipSyncTable& table : m_LipSync) {
        table.Name.clear();
        table.Records.clear();
    }
}

uint8_t AudioService::FindLipSyncTable(const char* name) const
{
    // Free slots have empty names, so an empty name has to be refused here or it would match the
    // first of them.
    if (name == nullptr || *name == '\0')
        return kZNNoLipSyncTable;
    for (int32_t i = 0; i < kLipSyncTables; ++i)
        if (m_LipSync[i].Name == name)
            return uint8_t(i);
    return kZNNoLipSyncTable;
}

const LipSyncRecord* AudioService::FindLipSyncRecord(uint8_t table, int32_t id) const
{
    if (table >= kLipSyncTables)
        return nullptr;
    for (const LipSyncRecord& record : m_LipSync[table].Records)
        if (record.Id == id)
            return &record;
    return nullptr;
}

// Returns a slot index even when the file could not be read; the slot then stays unnamed and free
// for the next name. FindLipSyncTable is therefore the test of whether a table was really loaded.
uint8_t AudioService::LoadLipSyncTable(const char* name)
{
    int32_t free = -1;
    // Slots fill from the front and are cleared together, so the first free one also marks the end
    // of the used ones and the search for the name can stop there.
    for (int32_t i = 0; i < kLipSyncTables && free < 0; ++i) {
        if (m_LipSync[i].Name == name)
            return uint8_t(i);
        if (m_LipSync[i].Name.empty())
            free = i;
    }
    // Sixteen tables of other names: this one gets none.
    if (free < 0)
        return kZNNoLipSyncTable;
    const std::string path = std::string(name) + ".txt";
    XStorage* storage = ZefGetDefaultStorage();
    ZefPtr<XStream> file;
    if (!ZefIsContainedPath(path.c_str()) || storage == nullptr ||
        ZefFailed(storage->OpenStream(path.c_str(), kAudioFileOpenRead, file.Put())) || !file)
        return uint8_t(free);
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    // A failed read ends the loop like the end of the file, and what was read so far is parsed.
    // The size is checked after each chunk, so the buffer passes the limit by 4096 bytes at most.
    for (;;) {
        uint32_t read = 0;
        if (ZefFailed(file->Read(chunk, sizeof chunk, &read)) || read == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + read);
        if (bytes.size() > kAudioLipSyncMaxBytes) {
            AudioLog("Lip-sync table too large, not read: " + path + "\r\n");
            return uint8_t(free);
        }
    }
    m_LipSync[free].Name = name;
    m_LipSync[free].Records = ParseLipSyncText(bytes.data(), bytes.size());
    return uint8_t(free);
}

// Returns 0 on failure. A sound that ends by itself stays in the map until ReleaseSound, so the
// caller has to release the handle even then.
uint32_t AudioService::PlaySound(const char* name)
{
    ZefPtr<XSoundInstance> sound;
    if (ZefFailed(CreateSound(name, sound)) || !sound)
        return 0;
    if (ZefFailed(sound->Play()))
        return 0;
    return HoldSound(sound);
}

uint32_t AudioService::StartLoopAt(const char* name, const XVector3& position)
{
    const uint32_t handle = CreateStoppedSound(name);
    XSoundInstance* instance = GetSound(handle);
    if (instance == nullptr)
        return 0;
    // Placed before it starts, so its first block is heard where the weapon is.
    (void)instance->SetVectorParam(kXSoundPosition, position);
    HearThroughWater(*instance, position);
    if (ZefFailed(instance->Play())) {
        ReleaseSound(handle);
        return 0;
    }
    return handle;
}

// Handle 0 means no sound, so the counter skips it when it wraps: after 4294967295 comes 1.
uint32_t AudioService::HoldSound(const ZefPtr<XSoundInstance>& sound)
{
    const uint32_t handle = m_NextHandle++;
    if (m_NextHandle == 0)
        m_NextHandle = 1;
    m_Sounds[handle] = sound;
    return handle;
}

uint32_t AudioService::CreateStoppedSound(const char* name)
{
    ZefPtr<XSoundInstance> sound;
    if (name == nullptr || ZefFailed(CreateSound(name, sound)) || !sound)
        return 0;
    return HoldSound(sound);
}

void AudioService::StartSound(uint32_t sound)
{
    if (XSoundInstance* instance = GetSound(sound))
        (void)instance->Play();
}

bool AudioService::IsSoundPositional(uint32_t sound)
{
    XSoundInstance* instance = GetSound(sound);
    return instance != nullptr && instance->Is3D();
}

void AudioService::SetSoundPosition(uint32_t sound, const XVector3& position)
{
    if (XSoundInstance* instance = GetSound(sound)) {
        (void)instance->SetVectorParam(kXSoundPosition, position);
        HearThroughWater(*instance, position);
    }
}

int32_t AudioService::GetUserValue(uint32_t sound)
{
    int32_t value = 0;
    if (XSoundInstance* instance = GetSound(sound))
        (void)instance->GetIntParam(kXSoundUserValue, &value); // kept in the instance: always there
    return value;
}

void AudioService::SetPitchRate(uint32_t sound, int32_t rate)
{
    if (XSoundInstance* instance = GetSound(sound))
        (void)instance->SetIntParam(kXSoundPitch, rate); // a sound without a runtime voice keeps its pitch
}

// With a water level of 10, a sound at height 9.5 gets kUnderWaterCutOff and one at exactly 10
// gets 0. SetSoundPosition calls this on every move, so a sound changes as it crosses the surface.
void AudioService::HearThroughWater(XSoundInstance& sound, const XVector3& position)
{
    float level = -1.0e30f; // no water: nothing is under it
    (void)ZNGetDataFloat("Water.Level", &level);
    (void)sound.SetFloatParam(kXSoundLowpass, position.y < level ? kUnderWaterCutOff : 0.0f);
}

bool AudioService::IsSoundPlaying(uint32_t sound)
{
    // A sound just started waits for the mixer's next block: it counts as playing.
    XSoundInstance* instance = GetSound(sound);
    return instance != nullptr && (instance->IsPlaying() || instance->IsStarting());
}

bool AudioService::IsSoundLooping(uint32_t sound)
{
    XSoundInstance* instance = GetSound(sound);
    return instance != nullptr && instance->IsLooping();
}

// The pointer is borrowed: m_Sounds keeps the reference, so do not hold on to it past
// ReleaseSound. An unknown handle, 0 included, gives null, which the methods taking a handle treat
// as nothing to do.
XSoundInstance* AudioService::GetSound(uint32_t sound) const
{
    auto found = m_Sounds.find(sound);
    return found != m_Sounds.end() ? found->second.Get() : nullptr;
}

void AudioService::SetEnvelope(uint32_t sound, uint32_t index, float value)
{
    if (XSoundInstance* instance = GetSound(sound))
        (void)instance->SetFloatParam(index == 0 ? kXSoundLayerA : kXSoundLayerB, value);
}

float AudioService::GetVolume(uint32_t sound)
{
    float volume = 0.0f;
    if (XSoundInstance* instance = GetSound(sound))
        (void)instance->GetFloatParam(kXSoundVolume, &volume);
    return volume;
}

void AudioService::SetVolume(uint32_t sound, float volume)
{
    if (XSoundInstance* instance = GetSound(sound))
        (void)instance->SetFloatParam(kXSoundVolume, volume);
}

void AudioService::ReleaseSound(uint32_t sound)
{
    auto found = m_Sounds.find(sound);
    if (found == m_Sounds.end())
        return;
    if (found->second)
        (void)found->second->Stop();
    m_Sounds.erase(found);
}

void AudioService::SetChannelVolume(uint32_t channel, float volume)
{
    if (Manager() != nullptr)
        (void)Manager()->SetChannelVolume(int32_t(channel), volume);
}

void AudioService::Update()
{
    if (Manager() != nullptr)
        (void)Manager()->Update(0);
}

void AudioService::LoadBank(const char* name)
{
    if (name != nullptr)
        (void)LoadBank(name, AudioChannelOfBank(name));
}

void AudioService::UnloadBank(const char* name)
{
    (void)UnloadBankByName(name);
}

bool AudioService::IsBankLoaded(const char* name)
{
    return name != nullptr && Manager() != nullptr && Manager()->IsBankLoaded(name);
}

// StartLevelMusic succeeds even when no track could be created, so the music itself is tested too.
// The copied time of day lives until the call returns.
bool AudioService::LoadLevelMusic(const char* theme)
{
    return ZefSucceeded(StartLevelMusic(theme, AudioText("Land.TimeOfDay").c_str())) && m_Music;
}

void AudioService::UnloadLevelBanks()
{
    (void)UnloadLevelMusic();
}

// The table is looked up by name rather than taken from the load, so a bank whose lip-sync file
// could not be read gets kZNNoLipSyncTable even if its sounds loaded.
uint8_t AudioService::LoadSpeechBank(uint32_t, const char* name)
{
    if (name == nullptr || *name == '\0')
        return kZNNoLipSyncTable;
    (void)LoadSpeechBankNamed(name);
    return FindLipSyncTable(name);
}

void AudioService::UnloadSpeechBanks()
{
    (void)UnloadAllSpeechBanks();
}

// Pausing halves the music and ambience instead of stopping them, just as the "App.Pause" message
// does; sounds held by handle keep their volume.
void AudioService::PauseSounds()
{
    SetVolumes(0.5f);
}

void AudioService::ResumeSounds()
{
    SetVolumes(1.0f);
}

ZEF_IMPLEMENT_CLASS(AudioService, Service)
