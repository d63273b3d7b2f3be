#pragma once
// The PS2 texture-memory order of 8-bit indices: the level is written as an 8-bit texture into
// a scratch copy of the console's texture memory and read back as a 32-bit texture of half the
// width and half the height, so the destination holds the same bytes, reordered.
#include <cstdint>

// source: width x height indices, rows stride bytes apart; destination: width x height bytes
// (whole 32-bit words, (width / 2) x (height / 2) of them).
void ZefSwizzleP2P8(const uint8_t* source, uint32_t stride, uint32_t width, uint32_t height, uint8_t* destination);
