#pragma once
// Vibration of the first game controller: the low- and high-frequency motor strengths (0 to
// 65535) for the given time. False, doing nothing, when no controller is open or it cannot rumble.
#include <cstdint>

bool PlatRumbleFirstController(uint16_t low, uint16_t high, uint32_t durationMs);
