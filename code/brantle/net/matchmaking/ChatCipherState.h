#pragma once
// ChatCipherState: the RC4 keystream that hides the chat connection once the "CRYPT" exchange has
// keyed it. One state per direction; the same operation enciphers and deciphers, and the state
// carries over from call to call, so a stream cut anywhere reads the same.
#include <cstddef>
#include <cstdint>

struct ChatCipherState
{
    uint8_t Permutation[256];
    uint8_t I;
    uint8_t J;

    // Runs the key schedule from the connection's fixed starting order; an empty key leaves that
    // order unkeyed (the service never sends one).
    void Key(const uint8_t* key, size_t keyLength);
    void Apply(uint8_t* bytes, size_t length);
};

// The fixed order the chat cipher's key schedule starts from (shared with the service).
const uint8_t* ChatCipherStartOrder();
