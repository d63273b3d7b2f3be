#pragma once
// The game's reach to controller vibration: the two motors' strengths (0 to 65535), held until
// the next call (0, 0 stops). Silent without a controller.
#include <cstdint>

void ZefRumbleController(uint16_t light, uint16_t heavy);
