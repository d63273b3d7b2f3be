#pragma once
// The game's secret key (six letters and digits the service gives each game) mixed into the
// challenges that key the matchmaking client's stream ciphers, so only clients knowing it read the
// service's answers.
#include <cstddef>
#include <cstdint>

// XORs each byte with the key's characters in turn, starting again after the last one. An empty or
// missing key leaves the bytes alone.
void MixWithSecretKey(uint8_t* bytes, size_t length, const char* secretKey);
