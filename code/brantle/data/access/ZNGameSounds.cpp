/*
 * Holds the one installed sound interface and places sounds at the listener; callers fetch it
 * through ZNGetGameSounds and pass it on, and the helpers do nothing with a null one.
 */
#include "code/brantle/data/access/ZNGameSounds.h"

#include "code/brantle/data/access/AppData.h"

namespace {

// Borrowed: whoever installs it must withdraw it with null before destroying it.
ZNGameSounds* s_Sounds = nullptr;

} // namespace

void ZNSetGameSounds(ZNGameSounds* sounds)
{
    s_Sounds = sounds;
}

ZNGameSounds* ZNGetGameSounds()
{
    const AppData* data = ZNPeekAppData();
    // Asked at each call; while there is no AppData, sound counts as on.
    if (data != nullptr && data->SoundOff)
        return nullptr;
    return s_Sounds;
}

void ZNMoveSoundToListener(ZNGameSounds* sounds, uint32_t sound, float raise)
{
    XVector3 at;
    if (sounds == nullptr || sound == 0 || !sounds->GetListenerPosition(&at) || !sounds->IsSoundPositional(sound))
        return;
    sounds->SetSoundPosition(sound, {at.x, at.y + raise, at.z});
}

uint32_t ZNPlaySoundAtListener(ZNGameSounds* sounds, const char* name, float raise)
{
    if (sounds == nullptr)
        return 0;
    const uint32_t sound = sounds->CreateStoppedSound(name);
    if (sound == 0)
        return 0;
    ZNMoveSoundToListener(sounds, sound, raise); // placed before it is heard
    sounds->StartSound(sound);
    return sound;
}
