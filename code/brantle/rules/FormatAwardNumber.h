#pragma once
// Award figures are shown with thousands separators: 1234567 as "1,234,567".
#include <cstddef>
#include <cstdint>

// Writes the number (always terminated, cut to fit) and returns the text.
char* FormatAwardNumber(char* out, size_t size, uint32_t number);
