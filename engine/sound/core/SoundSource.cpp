#include "engine/sound/core/SoundSource.h"

bool SoundSource::Initialise(uint32_t flags)
{
    Flags = flags;
    State = 0;
    Dirty = 0xFFFFFFFFu;
    Updates3D = 0;
    Pushes = 0;
    return true;
}

void SoundSource::Shutdown()
{
    State = 0;
    Dirty = 0;
}

void SoundSource::Update3D(const SoundCore&, uint32_t mask)
{
    Dirty |= mask;
    ++Updates3D;
}

void SoundSource::PushChanges(uint64_t now)
{
    Dirty = 0;
    LastPush = now;
    ++Pushes;
}
