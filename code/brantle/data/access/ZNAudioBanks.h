#pragma once
// The sound banks the game flow loads and unloads as phases come and go, through the audio
// service: the front end's music and effects, a game's weapon, cheer and stream banks, the level's
// music, ambience, victory and sudden-death banks, and the speech banks with their lip-sync
// tables per Grib slot; and the pausing of every sound while a game is paused. The audio service
// installs its banks here while it runs; without it, or with sound off ("/NOSOUND"), every call
// does nothing (a speech bank then has no lip-sync table: 255). Main thread only.
#include <cstdint>

class ZNAudioBanks
{
public:
    // Loads (or, scheduled for the audio service's next update, unloads) the sound bank of that name.
    virtual void LoadBank(const char* name) = 0;
    virtual void UnloadBank(const char* name) = 0;
    // Whether the sound bank of that name (a speech bank too) is loaded now.
    virtual bool IsBankLoaded(const char* name) = 0;
    // Chooses and loads the level's music (with its ambience, victory and sudden-death banks)
    // for a theme, and readies it to play; false when there is no music to play.
    // UnloadLevelBanks lets them all go.
    virtual bool LoadLevelMusic(const char* theme) = 0;
    virtual void UnloadLevelBanks() = 0;
    // Loads the speech bank of that name with its lip-sync table for a Grib slot (0 to 15); the
    // lip-sync table's number, 255 when it has none. UnloadSpeechBanks lets every one go.
    virtual uint8_t LoadSpeechBank(uint32_t gribSlot, const char* name) = 0;
    virtual void UnloadSpeechBanks() = 0;
    virtual void PauseSounds() = 0;
    virtual void ResumeSounds() = 0;

protected:
    ~ZNAudioBanks() = default;
};

// Installs (null: withdraws) the audio service's banks.
void ZNSetAudioBanks(ZNAudioBanks* banks);
// The installed banks while sound is on; null otherwise.
ZNAudioBanks* ZNGetAudioBanks();
// The lip-sync number of a Grib without one.
constexpr uint8_t kZNNoLipSyncTable = 255;
