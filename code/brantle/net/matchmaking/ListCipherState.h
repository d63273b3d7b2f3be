#pragma once
// ListCipherState: the Sapphire II stream cipher in its deciphering direction, which hides the
// master server's list reply. Keyed from the list request's client challenge mixed with the
// game's secret key and the server's salt; bytes may arrive in any number of pieces.
#include <cstddef>
#include <cstdint>

struct ListCipherState
{
    uint8_t Permutation[256];
    uint8_t Rotor;
    uint8_t Ratchet;
    uint8_t Avalanche;
    uint8_t LastPlain;
    uint8_t LastCipher;

    // A key length of 0 (modulo 256) takes the cipher's keyless start.
    void Key(const uint8_t* key, size_t keyLength);
    void Decipher(uint8_t* bytes, size_t length);
    // The service's direction, for fake master servers.
    void Encipher(uint8_t* bytes, size_t length);
};

constexpr size_t kListChallengeLength = 8;

// Mixes the 8-byte client challenge with the secret key and the server's salt in place: for each
// salt byte n, challenge[(n * key[n mod key length]) mod 8] ^= challenge[n mod 8] ^ salt[n]. An
// empty key leaves the challenge alone.
void MixListChallenge(uint8_t challenge[kListChallengeLength], const char* secretKey, const uint8_t* salt,
                      size_t saltLength);
