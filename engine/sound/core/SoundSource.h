#pragma once
// A source the core hands out from its pools: the link between what plays (a sample channel) and
// a device voice. This is the part the core relies on: creation flags, state, dirty bits and the
// two per-pass operations; the voice side grows beside the device.
#include "engine/sound/support/SoundPoolList.h"

#include <cstdint>

class SoundCore;

enum SoundSourceState : uint32_t
{
    kSoundSourceActiveMask = 0x217, // states in which a source has changes to push
};

struct SoundSource
{
    SoundListNode Node;
    uint32_t Flags = 0;
    uint32_t State = 0;
    uint32_t Dirty = 0;
    bool Is3D = false;
    int32_t Updates3D = 0;
    int32_t Pushes = 0;
    uint64_t LastPush = 0;

    // False refuses the flags.
    bool Initialise(uint32_t flags);
    void Shutdown();
    // Recomputes the 3-D parameters against the listeners of the core for the mask of changes.
    void Update3D(const SoundCore& core, uint32_t mask);
    // Hands the accumulated changes to the device voice at time now.
    void PushChanges(uint64_t now);
};
