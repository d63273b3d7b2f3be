/*
 * Carries out the editor's two load steps and reports each outcome as one log line. The sound step
 * goes through the audio bank service and stops early only when there is none; a later failure is
 * logged and the next load still runs. The particle step does not depend on it.
 */
#include "code/brantle/flow/EditorStartupLoads.h"

#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/flow/GameSoundBanks.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "engine/runtime/log/ZefLog.h"

#include <string>

namespace {

constexpr const char* kEditorSpeechBank = "voclassi";

// What loaded goes to the information channel, what did not to the error channel.
void EditorStartupLog(const std::string& what, bool done)
{
    const std::string line = "Editor start-up: " + what + "\n";
    *(done ? ZefGetLogStream(kZefLogGameSet, kZefLogInformation) : ZefGetLog()) << line.c_str();
}

// Asks the service what is loaded now, so the line reports the bank's state and not a load call's
// result.
void LogBank(ZNAudioBanks& audio, const char* kind, const char* name)
{
    const bool loaded = audio.IsBankLoaded(name);
    EditorStartupLog(std::string(kind) + " " + name + (loaded ? " loaded" : " did not load"), loaded);
}

} // namespace

bool ZNLoadEditorSounds()
{
    ZNAudioBanks* audio = ZNGetAudioBanks();
    if (audio == nullptr) {
        // Passed as done, so sound being off goes to the information channel and not to the
        // errors.
        EditorStartupLog("sound is off: no music and no sound banks", true);
        return false;
    }
    const char* theme = nullptr;
    if (ZefFailed(ZNGetDataString("Land.Theme", &theme)) || theme == nullptr)
        theme = ""; // the audio service logs an unknown theme and plays the first
    const bool music = ZNLoadGameSoundBanks(*audio, theme);
    EditorStartupLog(music ? "the level music plays" : "no level music", music);
    for (const char* const* bank = kZNGameSoundBanks; *bank != nullptr; ++bank)
        LogBank(*audio, "sound bank", *bank);
    {
        // The block ends the write handle's life before the speech banks load, and the name must
        // be set by then.
        GameDataWriteHandle handle;
        if (GribDataContainer* grib = ZNGetGribDataForWrite(0, &handle))
            grib->SetSfxBankName(kEditorSpeechBank);
        else
            EditorStartupLog("no record of Grib 0 to speak with", false);
    }
    ZNLoadGribSpeechBanks(*audio);
    LogBank(*audio, "speech bank", kEditorSpeechBank);
    // True even if music, a bank or Grib 0's record failed: only the log tells.
    return true;
}

bool ZNLoadEditorParticleData()
{
    const bool loaded = ZefSucceeded(LoadParticleData());
    EditorStartupLog(loaded ? "particle data loaded" : "particle data did not load", loaded);
    return loaded;
}
