#pragma once
// The reporting keys' names by one-byte id: 0 to 29 fixed ("hostname", "numplayers", player_ ...),
// 30 to 49 empty, 50 to 254 the game's own keys registered at run time.
#include <cstdint>

// The key's name: "" for id 0, "unknown" for an id without one.
const char* QRKeyName(uint8_t id);
// Registers a game key (ids 50 to 254; others are ignored).
void RegisterReportKey(uint8_t id, const char16_t* name);
// Forgets the registered names (at shut-down).
void ClearReportKeys();
