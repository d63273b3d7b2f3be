/*
 * XORs a buffer in place with a repeating key, so a second pass with the same key restores the
 * bytes.
 */
#include "code/brantle/net/matchmaking/MatchSecretKey.h"

#include <cstring>

void MixWithSecretKey(uint8_t* bytes, size_t length, const char* secretKey)
{
    if (bytes == nullptr || secretKey == nullptr)
        return;
    const size_t keyLength = std::strlen(secretKey);
    if (keyLength == 0)
        return;
    for (size_t i = 0; i < length; ++i)
        bytes[i] ^= uint8_t(secretKey[i % keyLength]);
}
