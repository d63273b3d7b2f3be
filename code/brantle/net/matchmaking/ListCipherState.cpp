/*
 * Runs a byte-wise stream cipher over a 256-entry table and five running indices, and mixes a salt
 * into an 8-byte challenge. Key must run before the first Decipher or Encipher, since it fills the
 * state that both read and advance. Each byte reshuffles the table and feeds back into the next
 * one, so the two ends must process the same bytes in the same order from the same key.
 */
#include "code/brantle/net/matchmaking/ListCipherState.h"

#include <cstring>

namespace {
// The key set-up's draw of an index in 0..limit: masked sums of the key retried while too large,
// falling back to a remainder after eleven tries.
uint8_t ListCipherKeyDraw(const ListCipherState& state, uint8_t limit, const uint8_t* key, size_t keyLength,
                          uint8_t* sum, size_t* keyPosition)
{
    if (limit == 0)
        return 0;
    unsigned mask = 1;
    // Grows the mask to the smallest run of one bits that covers limit: a limit of 5 goes 1, 3, 7,
    // so draws of 6 or 7 are retried.
    while (mask < limit)
        mask = (mask << 1) + 1;
    unsigned tries = 0;
    unsigned drawn = 0;
    do {
        *sum = uint8_t(state.Permutation[*sum] + key[(*keyPosition)++]);
        // The wrap adds the key length to the sum, so a second pass over the key does not simply
        // repeat the first.
        if (*keyPosition >= keyLength) {
            *keyPosition = 0;
            *sum = uint8_t(*sum + keyLength);
        }
        drawn = mask & *sum;
        // The twelfth draw is reduced below limit, which ends the loop for any key.
        if (++tries > 11)
            drawn %= limit;
    } while (drawn > limit);
    return uint8_t(drawn);
}
} // namespace

void ListCipherState::Key(const uint8_t* key, size_t keyLength)
{
    if (key == nullptr || keyLength % 256 == 0) {
        Rotor = 1;
        Ratchet = 3;
        Avalanche = 5;
        LastPlain = 7;
        LastCipher = 11;
        for (int k = 0; k < 256; ++k)
            Permutation[k] = uint8_t(255 - k);
        return;
    }
    for (int k = 0; k < 256; ++k)
        Permutation[k] = uint8_t(k);
    uint8_t sum = 0;
    size_t keyPosition = 0;
    // Shuffles from the top down, swapping each entry with one at or below it. The sum and key
    // position carry over between draws, so every draw depends on the earlier ones.
    for (int position = 255; position >= 0; --position) {
        const uint8_t other = ListCipherKeyDraw(*this, uint8_t(position), key, keyLength, &sum, &keyPosition);
        const uint8_t swap = Permutation[position];
        Permutation[position] = Permutation[other];
        Permutation[other] = swap;
    }
    Rotor = Permutation[1];
    Ratchet = Permutation[3];
    Avalanche = Permutation[5];
    LastPlain = Permutation[7];
    LastCipher = Permutation[sum];
}

void ListCipherState::Decipher(uint8_t* bytes, size_t length)
{
    uint8_t* p = Permutation;
    for (size_t n = 0; n < length; ++n) {
        // The old Rotor picks the entry added to Ratchet; the increment then takes effect for the
        // swaps below. Indices wrap at 256 by their type.
        Ratchet = uint8_t(Ratchet + p[Rotor++]);
        const uint8_t swap = p[LastCipher];
        p[LastCipher] = p[Ratchet];
        p[Ratchet] = p[LastPlain];
        p[LastPlain] = p[Rotor];
        p[Rotor] = swap;
        Avalanche = uint8_t(Avalanche + p[swap]);
        // Saved first because the buffer is overwritten in place.
        const uint8_t cipher = bytes[n];
        // The right side still reads the previous LastPlain and LastCipher, so both must be
        // replaced after the table lookups, not before.
        LastPlain = uint8_t(cipher ^ p[uint8_t(p[Avalanche] + p[Rotor])] ^
                            p[p[uint8_t(p[LastPlain] + p[LastCipher] + p[Ratchet])]]);
        LastCipher = cipher;
        bytes[n] = LastPlain;
    }
}

void ListCipherState::Encipher(uint8_t* bytes, size_t length)
{
    uint8_t* p = Permutation;
    for (size_t n = 0; n < length; ++n) {
        Ratchet = uint8_t(Ratchet + p[Rotor++]);
        const uint8_t swap = p[LastCipher];
        p[LastCipher] = p[Ratchet];
        p[Ratchet] = p[LastPlain];
        p[LastPlain] = p[Rotor];
        p[Rotor] = swap;
        Avalanche = uint8_t(Avalanche + p[swap]);
        const uint8_t plain = bytes[n];
        // Same keystream as Decipher; only the roles differ, as the result here is the cipher byte
        // and the input becomes LastPlain.
        LastCipher = uint8_t(plain ^ p[uint8_t(p[Avalanche] + p[Rotor])] ^
                             p[p[uint8_t(p[LastPlain] + p[LastCipher] + p[Ratchet])]]);
        LastPlain = plain;
        bytes[n] = LastCipher;
    }
}

void MixListChallenge(uint8_t challenge[kListChallengeLength], const char* secretKey, const uint8_t* salt,
                      size_t saltLength)
{
    if (challenge == nullptr || secretKey == nullptr || salt == nullptr)
        return;
    const size_t keyLength = std::strlen(secretKey);
    if (keyLength == 0)
        return;
    for (size_t n = 0; n < saltLength; ++n) {
        // With n = 3 and a key byte of 98, 294 mod 8 gives target 6, so byte 6 takes in byte 3 and
        // salt[3]. Changed bytes feed later steps, so the salt must be walked in order.
        const size_t target = (n * uint8_t(secretKey[n % keyLength])) % kListChallengeLength;
        challenge[target] ^= uint8_t(challenge[n % kListChallengeLength] ^ salt[n]);
    }
}
