/*
 * Asks the audio object for a game's banks: theme music and a fixed list in one call, then a
 * speech bank for each Grib slot with a record, storing the returned lip-sync number there.
 */
#include "code/brantle/flow/GameSoundBanks.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"

const char* const kZNGameSoundBanks[] = {"weapons", "cheer", "streamfx", nullptr};

bool ZNLoadGameSoundBanks(ZNAudioBanks& audio, const char* theme)
{
    const bool music = audio.LoadLevelMusic(theme != nullptr ? theme : "");
    for (const char* const* bank = kZNGameSoundBanks; *bank != nullptr; ++bank)
        audio.LoadBank(*bank);
    return music;
}

void ZNLoadGribSpeechBanks(ZNAudioBanks& audio)
{
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        GameDataWriteHandle handle;
        GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle);
        // A slot without a record is skipped; later slots are still tried.
        if (grib == nullptr)
            continue;
        grib->SetLipSynchBank(audio.LoadSpeechBank(uint32_t(slot), grib->GetSfxBankName().c_str()));
    }
}
