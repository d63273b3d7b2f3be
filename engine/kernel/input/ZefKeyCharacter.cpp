/*
 * Passes key-to-character lookups straight to the platform layer, keeping no state.
 */
#include "engine/kernel/input/ZefKeyCharacter.h"

#include "engine/platform/input/PlatKeyCode.h"

uint32_t ZefGetKeyCharacter(uint32_t key)
{
    return PlatKeyCharacter(key);
}
