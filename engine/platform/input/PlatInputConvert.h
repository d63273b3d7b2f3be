#pragma once
#include <cstddef>
#include <cstdint>

// The number conversions between what devices report and what the engine's input records
// carry. Pure functions, so the table of edge values can be checked without a device.

// An absolute axis position in [min, max] as a value in [-1, 1]; 0 when the range is empty.
float PlatNormaliseAxis(int32_t data, int32_t min, int32_t max);

// The input service's dead zone: |v| below 0.125 gives 0, the rest is rescaled so the
// remaining travel again reaches 1, keeping the sign.
float PlatApplyAxisDeadZone(float v);

// A hat position given as direction bits (1 up, 2 right, 4 down, 8 left) as the raw
// hundredths-of-a-degree value; kPlatPovCentred for no direction or opposing bits.
uint32_t PlatPovFromHatBits(uint8_t bits);

// A raw hat value in radians; -1 when the low 16 bits say centred.
float PlatPovToRadians(uint32_t data);

// The device's button number for an SDL mouse button (1 left, 2 middle, 3 right, 4 and 5 the
// side buttons): 0 left, 1 right, 2 middle, 3 and up the rest. -1 for buttons past the eighth.
int32_t PlatMouseButtonFromSdl(uint8_t sdlButton);

// The button numbering of the window's pointer messages (0 left, 1 middle, 2 right, 3 and up
// the rest) for an SDL mouse button; -1 when there is none.
int32_t PlatPointerButtonFromSdl(uint8_t sdlButton);

// The Unicode code points of UTF-8 text (at most size bytes, ending early at a zero byte), up to
// capacity of them; malformed, overlong and surrogate sequences are skipped a byte at a time.
// The count written.
size_t PlatDecodeUtf8(const char* text, size_t size, uint32_t* codePoints, size_t capacity);
