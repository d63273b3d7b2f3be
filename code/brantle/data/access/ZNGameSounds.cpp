#include "code/brantle/data/access/ZNGameSounds.h"

#include "code/brantle/data/access/AppData.h"

namespace {

ZNGameSounds* s_Sounds = nullptr;

} // namespace

void ZNSetGameSounds(ZNGameSounds* sounds)
{
    s_Sounds = sounds;
}

ZNGameSounds* ZNGetGameSounds()
{
    const AppData* data = ZNPeekAppData();
    if (data != nullptr && data->SoundOff)
        return nullptr;
    return s_Sounds;
}
