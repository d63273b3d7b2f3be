#pragma once
// The front end's short sounds (a highlight, a click, a typed key): played through the game's
// sounds and let go only a few sounds later, so that an item which closes as it is chosen does
// not cut its own click. Without sound nothing plays. Main thread only.
#include <cstdint>

// Sounds held at once; playing one more lets the oldest go.
constexpr uint32_t kZNShortSoundsHeld = 8;

// Plays the named sound (nothing for an empty name or without sound).
void ZNPlayShortSound(const char* name);
// Lets every held sound go (when the front end ends).
void ZNReleaseShortSounds();
// Sounds held now.
uint32_t ZNShortSoundsHeldCount();
