#pragma once
// Converts the reverb send block (128 signed 32-bit integers) to floats, each the exact float of
// its integer (large values round to nearest even). The floats go to their own block: reading
// the integers' storage as floats would break the language's aliasing rules.
#include <cstdint>

void SendToFloat(const int32_t* block, float* out);
