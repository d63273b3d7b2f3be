#pragma once
// The sound banks a game needs, loaded the same way by the game flow and by the level editor's
// start-up: the level's music for a theme with the game's weapon, cheer and stream banks, and
// the speech bank (with its lip-sync table) of every Grib record. Main thread only.
#include "code/brantle/data/access/ZNAudioBanks.h"

// The game's own banks, loaded after the level's music; null-ended.
extern const char* const kZNGameSoundBanks[];

// The level's music for the theme, then every bank of kZNGameSoundBanks. False when there is no
// music to play (the banks are asked for all the same).
bool ZNLoadGameSoundBanks(ZNAudioBanks& audio, const char* theme);

// Every Grib record's speech bank; each record keeps the number of its lip-sync table.
void ZNLoadGribSpeechBanks(ZNAudioBanks& audio);
