#pragma once
// Near-field ear gains of a 3-D voice: a pair of gains from a direction table (61 azimuth steps
// of 3 degrees by 31 elevation steps of 6 degrees, each a direction index 0..31) and a gain table
// per ear, direction and distance (0.20 to 0.99 in hundredths).
#include <cstdint>

// Writes out[0] (left) and out[1] (right). Azimuth and elevation in degrees (clamped to +-180
// and +-90), distance on the table's 0..1 scale, each gain raised to the exponent.
void EarGains(float azimuth, float elevation, float distance, float exponent, float out[2]);

// The tables, for tests: the direction index at (row, column) and the gain entry.
uint8_t EarDirectionIndex(int azimuthStep, int elevationStep);
float EarGainEntry(int entry);
