#pragma once
// Base64 text (RFC 4648 alphabet, "=" padding) for the binary blocks of text archives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Appends the encoding of size bytes to out.
void ZefBase64Encode(const void* data, size_t size, std::string* out);

// Decodes text, skipping blanks, tabs and line ends. Padding is optional at the very end only.
// Appends the bytes to out; false (out partly filled) on any other character or a cut-off group.
bool ZefBase64Decode(const char* text, size_t length, std::vector<uint8_t>* out);
