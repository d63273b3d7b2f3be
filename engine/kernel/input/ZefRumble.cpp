#include "engine/kernel/input/ZefRumble.h"

#include "engine/platform/input/PlatRumble.h"

void ZefRumbleController(uint16_t light, uint16_t heavy)
{
    // A long hold; the next call replaces it.
    constexpr uint32_t kHoldMs = 60000;
    PlatRumbleFirstController(heavy, light, light == 0 && heavy == 0 ? 0 : kHoldMs);
}
