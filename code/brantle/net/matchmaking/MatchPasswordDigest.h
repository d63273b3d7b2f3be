#pragma once
// The password digest the chat server's login lines carry: the 32-character lower-case
// hexadecimal MD5 digest (RFC 1321) of the password's bytes.
#include <cstddef>
#include <cstdint>

constexpr size_t kMatchDigestTextSize = 33; // 32 digits and the terminator

void MatchMd5(const uint8_t* bytes, size_t length, uint8_t digest[16]);
void MatchPasswordDigest(const char* password, char out[kMatchDigestTextSize]);
