#pragma once
// What the level editor's start-up ("/STARTUP:EDIT") loads before it builds its world, as a
// game's phases would have: with sound on, the level's music and the game's banks
// (GameSoundBanks.h), "voclassi" as Grib 0's speech bank and every Grib record's speech bank;
// then the particle data. Each step says in the log what it loaded. Sound that is off, and a
// bank that does not load, leave the editor silent but running. Main thread only.

// The music and the sound and speech banks; false when sound is off (nothing is asked for).
bool ZNLoadEditorSounds();

// The particle data (LoadParticleData); false when the particle bank did not load, so every
// effect the editor names is unknown.
bool ZNLoadEditorParticleData();
