#pragma once
// The game's reach to the keyboard layout: the character a key code types with no modifier held,
// as a Unicode code point; 0 when the key types none.
#include <cstdint>

uint32_t ZefGetKeyCharacter(uint32_t key);
