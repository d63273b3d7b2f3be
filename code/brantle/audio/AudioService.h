#pragma once
// The game's sound service: between the game and the engine's audio manager. It starts the sound
// project "brantle" from "Data/Audio/ZNSoundBanks/PC", loads and unloads the banks the flow asks
// for (front end, game, stream, the level's music and ambience by landscape theme, victory and
// sudden-death music, a speech bank per Grib with its lip-sync table), keeps the level music and
// ambience playing, halves them while the game is paused and switches to the sudden-death music
// on "Comment.SuddenDeath". A sound it places under the water is muffled. It installs itself as the game's sounds
// (ZNGameSounds) and banks (ZNAudioBanks) while it runs. With sound off ("/NOSOUND", no audio manager, or a project
// that fails to load) it installs nothing and every operation returns at once. Main thread only.
#include "code/brantle/audio/LipSyncTable.h"
#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/sound/XSoundInstance.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SoundAudioManager;
class XListener;

class AudioService : public Service, public ZNGameSounds, public ZNAudioBanks
{
    ZEF_DECLARE_CLASS(AudioService, Service, "{DA70D5F2-1369-4E20-82F9-918735FC2012}")
public:
    static constexpr const char* kFolder = "Data/Audio/ZNSoundBanks/PC";
    static constexpr const char* kProject = "brantle";
    static constexpr int32_t kLipSyncTables = 16;
    static constexpr uint32_t kAmbienceDelayMs = 2500;
    // Volume channels of the audio manager.
    static constexpr int32_t kEffectsChannel = 0;
    static constexpr int32_t kMusicChannel = 2;
    static constexpr int32_t kSpeechChannel = 3;
    // A sound placed under the water ("Water.Level") is heard through it: only what lies below
    // this cut-off (hertz) comes through.
    static constexpr float kUnderWaterCutOff = 800.0f;

    AudioService();
    ~AudioService() override;

    static AudioService* Instance() { return s_Instance; }

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    // What initialisation does: the project starts and the service installs itself, or sound is
    // off for the run. False when the service stays silent.
    bool StartSound();

    // Helpers every sound of the game goes through; with sound off they make nothing (S_FALSE).
    static SoundAudioManager* GetAudioManager();
    static bool IsSoundOff();
    static ZefResult CreateSound(const char* name, ZefPtr<XSoundInstance>& holder);
    static ZefResult PlaySoundAt(const char* name, const XVector3& position);
    // "Debug.PlaySfx" of the debug service: the named sound at the world camera; the last one
    // is held until the next or until the service ends.
    static void PlayDebugSound(const char* name);
    // The audio manager's listener; none with sound off or without the manager.
    static XListener* GetAudioListener();

    ZefResult LoadBank(const char* name, int32_t channel);
    ZefResult UnloadBankByName(const char* name);
    ZefResult StartLevelMusic(const char* theme, const char* timeOfDay);
    ZefResult UnloadLevelMusic();
    ZefResult LoadSpeechBankNamed(const char* name);
    ZefResult UnloadAllSpeechBanks();
    void StopMusic() override;
    // Index 0 to 15 of the lip-sync table of that name, 255 when none.
    uint8_t FindLipSyncTable(const char* name) const;
    const LipSyncRecord* FindLipSyncRecord(uint8_t table, int32_t id) const;
    uint8_t LoadLipSyncTable(const char* name);
    bool HasMusic() const { return static_cast<bool>(m_Music); }
    XSoundInstance* GetMusic() const { return m_Music.Get(); }
    bool HasAmbience() const { return static_cast<bool>(m_Ambience); }
    XSoundInstance* GetAmbience() const { return m_Ambience.Get(); }
    const std::string& GetMusicBank() const { return m_MusicBank; }
    // The sound of the ambience bank that plays: the theme's bed, or "ambience" when the bank
    // has none for it.
    const std::string& GetAmbienceSound() const { return m_AmbienceSound; }

    // ZNGameSounds.
    uint32_t PlaySound(const char* name) override;
    void SetEnvelope(uint32_t sound, uint32_t index, float value) override;
    float GetVolume(uint32_t sound) override;
    void SetVolume(uint32_t sound, float volume) override;
    void ReleaseSound(uint32_t sound) override;
    uint32_t CreateStoppedSound(const char* name) override;
    void StartSound(uint32_t sound) override;
    bool IsSoundPositional(uint32_t sound) override;
    void SetSoundPosition(uint32_t sound, const XVector3& position) override;
    int32_t GetUserValue(uint32_t sound) override;
    void SetPitchRate(uint32_t sound, int32_t rate) override;
    bool IsSoundPlaying(uint32_t sound) override;
    bool IsSoundLooping(uint32_t sound) override;
    void SetChannelVolume(uint32_t channel, float volume) override;
    void Update() override;
    void PlaceListener(const XVector3& position, const XVector3& front, const XVector3& top,
                       const XVector3& velocity) override;
    bool GetListenerPosition(XVector3* position) override;
    XSoundInstance* GetSound(uint32_t sound) const;
    // A weapon's looping sound started at a place: its handle, 0 when it cannot play. The
    // weapons reach it (and move, ask, stop and set their loops) through their sound hooks.
    uint32_t StartLoopAt(const char* name, const XVector3& position);

    // ZNAudioBanks.
    void LoadBank(const char* name) override;
    void UnloadBank(const char* name) override;
    bool IsBankLoaded(const char* name) override;
    bool LoadLevelMusic(const char* theme) override;
    void UnloadLevelBanks() override;
    uint8_t LoadSpeechBank(uint32_t gribSlot, const char* name) override;
    void UnloadSpeechBanks() override;
    void PauseSounds() override;
    void ResumeSounds() override;

private:
    void SetVolumes(float factor);
    void StartSuddenDeathMusic();
    void SwitchSoundOff();
    void ClearLipSyncTables();
    static void HearThroughWater(XSoundInstance& sound, const XVector3& position);

    SoundAudioManager* Manager() const;

    static AudioService* s_Instance;
    bool m_Installed = false;
    ZefPtr<XSoundInstance> m_Music;
    ZefPtr<XSoundInstance> m_Ambience;
    int32_t m_AmbienceDelay = int32_t(kAmbienceDelayMs);
    uint32_t m_PreviousTime = 0;
    bool m_HaveTime = false;
    std::string m_MusicBank;
    std::string m_AmbienceSound;
    std::vector<std::string> m_SpeechBanks;
    MessageInterestHolder m_PauseInterest;
    MessageInterestHolder m_ResumeInterest;
    MessageInterestHolder m_SuddenDeathInterest;
    LipSyncTable m_LipSync[kLipSyncTables];
    // Keeps a made sound under a new handle.
    uint32_t HoldSound(const ZefPtr<XSoundInstance>& sound);

    std::map<uint32_t, ZefPtr<XSoundInstance>> m_Sounds;
    uint32_t m_NextHandle = 1;
    static ZefPtr<XSoundInstance> sDebugSound;
};
