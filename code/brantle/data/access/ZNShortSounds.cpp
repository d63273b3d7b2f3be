/*
 * Keeps the handles of recent sounds in one ring shared by all three functions, so that a sound
 * outlives the item that started it.
 */
#include "code/brantle/data/access/ZNShortSounds.h"

#include "code/brantle/data/access/ZNGameSounds.h"

namespace {
struct ZNShortSoundRing
{
    uint32_t Handles[kZNShortSoundsHeld] = {};
    uint32_t Next = 0;
};

ZNShortSoundRing& ZNShortSoundsRing()
{
    static ZNShortSoundRing ring;
    return ring;
}
} // namespace

void ZNPlayShortSound(const char* name)
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (sounds == nullptr || name == nullptr || name[0] == '\0')
        return;
    ZNShortSoundRing& ring = ZNShortSoundsRing();
    // Next is at the oldest handle once the ring is full: the ninth sound releases and reuses slot
    // 0.
    uint32_t& slot = ring.Handles[ring.Next];
    if (slot != 0)
        sounds->ReleaseSound(slot);
    slot = sounds->PlaySound(name);
    ring.Next = (ring.Next + 1) % kZNShortSoundsHeld;
}

void ZNReleaseShortSounds()
{
    ZNShortSoundRing& ring = ZNShortSoundsRing();
    ZNGameSounds* sounds = ZNGetGameSounds();
    for (uint32_t& handle : ring.Handles) {
        if (handle != 0 && sounds != nullptr)
            sounds->ReleaseSound(handle);
        // Cleared even without sound, so that no old handle is released later.
        handle = 0;
    }
    ring.Next = 0;
}

uint32_t ZNShortSoundsHeldCount()
{
    uint32_t count = 0;
    for (uint32_t handle : ZNShortSoundsRing().Handles)
        count += handle != 0 ? 1 : 0;
    return count;
}
