/*
 * Fills the start record for a level's script from fixed texts and the tables below. The caller
 * supplies just the script name and the trust flag, and everything else is the same for every
 * level. The tables have static storage, so the pointers put into the record stay valid for the
 * whole run.
 */
#include "code/brantle/flow/LevelScriptStart.h"

#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "engine/kernel/script/XScriptService.h"

namespace {

// What an untrusted level script may not send: a value pattern may hold '*'.
const char* const kScriptDeniedMessages[] = {
    "GameLogic.PauseGame",
    "Camera.Disable,Track",
    "DevFE",
    "DevFE.Level",
    "DevFE.Script",
    "DevFE.Theme",
    "ZNMsg.ClearBanks",
    "FCS.QuitApp",
    "ZNMsg.SetDataResource,SAVE.*",
    "ZNMsg.SetDataResource,Shop.*",
    // A copy writes its second text: the settings and the shop stay out of reach that way too.
    "ZNMsg.CopyString,*^SAVE.*",
    "ZNMsg.CopyString,*^Shop.*",
    "ZNMsg.CopyUint,*^SAVE.*",
    "ZNMsg.CopyUint,*^Shop.*",
    "ZNMsg.CopyInt,*^SAVE.*",
    "ZNMsg.CopyInt,*^Shop.*",
    "GameLogic.LoadPowerWeaponTweaks,*/*",
    "GameLogic.LoadPowerWeaponTweaks,*\\*",
    "GameLogic.LoadPowerWeaponTweaks,*..*",
    "GameLogic.LoadPowerWeaponTweaks,*:*",
    nullptr,
};
// Like its two neighbours, this table has no stored length: the closing nullptr is its end mark,
// so a new name goes before it.
const char* const kScriptDeniedData[] = {"GameLogic.ArtilleryMode", "TeamCount", nullptr};
const char* const kScriptRedefinable[] = {"TurnStarted",
                                          "TurnEnded",
                                          "SetWind",
                                          "DoOncePerTurnFunctions",
                                          "SetGribpotModes",
                                          "lib_QuickSetupMultiplayerGribsAndTeams",
                                          "Grib_Damaged_Current",
                                          nullptr};

} // namespace

void ZNFillLevelScriptStartInfo(ScriptStartInfo* info, bool trusted, const char* script)
{
    info->Libraries = "stdlib,lib_help";
    info->Scripts = script;
    info->StartFunction = "Initialise";
    info->EventMessages = kZNLevelScriptEvents;
    info->TimerMessages = kZNLevelScriptTimers;
    info->DeniedMessages = kScriptDeniedMessages;
    info->DeniedData = kScriptDeniedData;
    info->RedefinableFunctions = kScriptRedefinable;
    info->ErrorMessage = "CommentaryPanel.DebugText";
    // The denied and redefinable tables are filled in for a trusted script as well. This flag
    // alone tells the two kinds apart: 1 for trusted, 0 for a script that is held to the tables.
    info->NoPermissionChecks = trusted ? 1 : 0;
    info->StartInDebugger = 0;
}
