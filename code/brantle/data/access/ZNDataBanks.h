#pragma once
// Data banks: loading, saving and clearing the bank files of the game, each into the section of
// the manager that its ZNDataBankId names, and the per-language banks. Bank names stay inside
// the mounted data folders: an absolute name, a drive prefix or a ".." part is refused with
// E_INVALIDARG and one log line.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

// The banks of the game; the id is also the section of the bank's values.
enum ZNDataBankId : uint8_t
{
    kDB_Local = 0,
    kDB_Language = 1,
    kDB_LanguageFEOnly = 2,
    kDB_LanguageLevelSpecific = 3,
    kDB_LanguageLoading = 4,
    kDB_SaveGame = 5,
    kDB_Tweak = 6,
    kDB_WeapTwk = 7,
    kDB_MenuTwk = 8,
    kDB_PartTwk = 9,
    kDB_CamTwk = 10,
    kDB_Scripts = 11,
    kDB_HudTwk = 13,
    kDB_LvlSetup = 14,
    kDB_Persist = 15,
    kDB_PersistNet = 16,
    kDB_AITwk = 17,
    kDB_Stats = 19,
    kDB_MenuTwkX = 20,
    kDB_MenuTwkX2 = 21,
    kDB_MenuTwkXNarl = 22,
    kDB_MenuTwkXPirot = 23,
    kDB_MenuTwkXInGame = 24,
    kDB_GribAttachments = 25,
    kDB_GribActing = 26,
    kDB_MenuTwkXNetPC = 27,
    kDB_MenuTwkXPCCommon = 28,
    kDB_MenuTwkXPCEuro = 29,
    kDB_Count = 30,
};

// The thirteen languages; kLanguageCurrent asks for the language chosen last.
constexpr uint8_t kLanguageCount = 13;
constexpr uint8_t kLanguageCurrent = 255;

// Which of a language's four banks.
enum ZNLanguageBankKind : uint8_t
{
    kLB_Full = 0,
    kLB_FrontEnd = 1,
    kLB_LevelSpecific = 2,
    kLB_Loading = 3,
};

// The bank name of an id ("ERROR" for ids 12 and 18, which name no bank); null beyond the table.
const char* ZNGetDataBankName(uint32_t id);
// A language's bank name ("Polish", "PolFE" ...); null for an unknown language or kind.
const char* ZNGetLanguageBankName(uint32_t language, uint32_t kind);
// The current language, kLanguageCurrent while none has been chosen.
uint8_t ZNGetCurrentLanguage();
void ZNSetCurrentLanguage(uint8_t language);

// Loads a bank file into a section, overwriting values of the same name. A name without a dot
// gets ".zef" (binary flag 0x20) or ".xml" (XML flag 0x40). The manager's status.
ZefResult ZNLoadDataBank(const char* name, uint8_t section, uint32_t formatFlags);
// Writes the values of one section as a bank file, under the name as given.
ZefResult ZNSaveDataBank(const char* name, uint8_t section, uint32_t formatFlags);
ZefResult ZNClearDataBank(uint8_t section);
// ZNLoadDataBank of the bank an id names, into the section of the same number.
ZefResult ZNLoadDataBankByIndex(uint32_t id, uint32_t formatFlags);

// A language's banks into sections 1 to 4: binary first, the XML form when that fails; the
// status of the last attempt. Any language other than kLanguageCurrent becomes the current one.
// kLanguageCurrent while no language has been chosen fails with E_FAIL and loads nothing.
ZefResult ZNLoadLanguageBank(uint8_t language);
ZefResult ZNLoadFrontEndLanguageBank(uint8_t language);
ZefResult ZNLoadLevelLanguageBank(uint8_t language);
ZefResult ZNLoadLoadingLanguageBank(uint8_t language);
