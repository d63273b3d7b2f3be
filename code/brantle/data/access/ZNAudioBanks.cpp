/*
 * Keeps a pointer it does not own to the installed banks, and checks the sound switch on every
 * request.
 */
#include "code/brantle/data/access/ZNAudioBanks.h"

#include "code/brantle/data/access/AppData.h"

namespace {

ZNAudioBanks* s_Banks = nullptr;

} // namespace

void ZNSetAudioBanks(ZNAudioBanks* banks)
{
    s_Banks = banks;
}

ZNAudioBanks* ZNGetAudioBanks()
{
    const AppData* data = ZNPeekAppData();
    if (data != nullptr && data->SoundOff)
        return nullptr;
    return s_Banks;
}
