/*
 * Loads, saves and clears data banks through the data resource manager, choosing names by bank id
 * or by language. Loads by id and by language both end in ZNLoadDataBank, which checks the name,
 * completes the file extension and calls the manager. The language last asked for is remembered
 * here and shared by the four language loaders. Refused loads are also written to the manager's
 * load status, so its readers see the latest attempt.
 */
#include "code/brantle/data/access/ZNDataBanks.h"

#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStorage.h"

#include <cstring>
#include <string>

namespace {

// Indexed by bank id, which also serves as the section number when loading by index, so entries
// cannot be moved freely. The two "ERROR" entries, 12 and 18, keep later ids in place and are
// refused by ZNLoadDataBankByIndex.
const char* const kBankNames[kDB_Count] = {
    "Local",
    "Language",
    "LanguageFEOnly",
    "LanguageLevelSpecific",
    "LanguageLoading",
    "SaveGame",
    "Tweak",
    "WeapTwk",
    "MenuTwk",
    "PartTwk",
    "CamTwk",
    "Scripts",
    "ERROR",
    "HudTwk",
    "LvlSetup",
    "Persist",
    "PersistNet",
    "AITwk",
    "ERROR",
    "Stats",
    "MenuTwkX",
    "MenuTwkX2",
    "MenuTwkXNarl",
    "MenuTwkXPirot",
    "MenuTwkXInGame",
    "GribAttachments",
    "GribActing",
    "MenuTwkXNetPC",
    "MenuTwkXPCCommon",
    "MenuTwkXPCEuro",
};

// Rows follow the language numbers and columns the bank kind; row 4 with the front-end kind gives
// "GerFE".
const char* const kLanguageBanks[kLanguageCount][4] = {
    {"English", "EngFE", "EngLS", "EngLoading"},  {"American", "AmeFE", "AmeLS", "AmeLoading"},
    {"Czech", "CzeFE", "CzeLS", "CzeLoading"},    {"French", "FreFE", "FreLS", "FreLoading"},
    {"German", "GerFE", "GerLS", "GerLoading"},   {"Italian", "ItaFE", "ItaLS", "ItaLoading"},
    {"Japanese", "JapFE", "JapLS", "JapLoading"}, {"Polish", "PolFE", "PolLS", "PolLoading"},
    {"Russian", "RusFE", "RusLS", "RusLoading"},  {"Spanish", "SpaFE", "SpaLS", "SpaLoading"},
    {"Slovak", "SloFE", "SloLS", "SloLoading"},   {"Korean", "KorFE", "KorLS", "KorLoading"},
    {"Chinese", "ChiFE", "ChiLS", "ChiLoading"},
};

// Starts as kLanguageCurrent, meaning none chosen yet; a load that asks for the current language
// then fails.
uint8_t gCurrentLanguage = kLanguageCurrent;

// Bank names come from data and code alike: only names inside the data folders are used.
bool IsAcceptedBankName(const char* function, const char* name)
{
    if (name != nullptr && name[0] != 0 && ZefIsContainedPath(name))
        return true;
    ZefReportErrorF("%s - refused bank name outside the data folders: '%s'\r\n", function, name != nullptr ? name : "");
    return false;
}

// A load refused before it reaches the manager is still that load: its report replaces the
// previous load's, which must not stand for it.
void ReportRefusedLoad(const std::string& text)
{
    if (XDataResourceManager* m = ZefGetDataResourceManager()) {
        m->ClearLoadStatus();
        m->ReportLoadEntry(kDBL_Failed, text.c_str());
    }
}

ZefResult LoadLanguageBank(const char* function, uint8_t language, ZNLanguageBankKind kind, uint8_t section)
{
    // If nothing has been chosen, the value is still kLanguageCurrent after this, so the range
    // check below catches it and the result is E_FAIL instead of E_INVALIDARG.
    if (language == kLanguageCurrent)
        language = gCurrentLanguage;
    if (language >= kLanguageCount) {
        ZefReportErrorF("%s - no language chosen or unknown language (%u)\r\n", function, unsigned(language));
        ReportRefusedLoad("ERROR: No language chosen or unknown language (" + std::to_string(language) + ").");
        return language == kLanguageCurrent ? E_FAIL : E_INVALIDARG;
    }
    // Remembered before loading, so the choice stands even when both formats fail to load.
    gCurrentLanguage = language;
    const char* name = kLanguageBanks[language][kind];
    // Binary is tried first and XML only if that fails: "GerFE.zef", then "GerFE.xml". The caller
    // gets the result of the last attempt.
    ZefResult r = ZNLoadDataBank(name, section, kADR_BinaryFormat);
    if (ZefFailed(r))
        r = ZNLoadDataBank(name, section, kADR_XmlFormat);
    return r;
}

} // namespace

const char* ZNGetDataBankName(uint32_t id)
{
    return id < kDB_Count ? kBankNames[id] : nullptr;
}

const char* ZNGetLanguageBankName(uint32_t language, uint32_t kind)
{
    return language < kLanguageCount && kind <= kLB_Loading ? kLanguageBanks[language][kind] : nullptr;
}

uint8_t ZNGetCurrentLanguage()
{
    return gCurrentLanguage;
}

void ZNSetCurrentLanguage(uint8_t language)
{
    // An unknown number clears the choice instead of keeping the old one.
    gCurrentLanguage = language < kLanguageCount ? language : kLanguageCurrent;
}

ZefResult ZNLoadDataBank(const char* name, uint8_t section, uint32_t formatFlags)
{
    if (!IsAcceptedBankName("ZNLoadDataBank", name)) {
        // The name may be null here, and the reported text is cut to 256 characters.
        ReportRefusedLoad("ERROR: Refused bank name outside the data folders: '" +
                          std::string(name != nullptr ? name : "").substr(0, 256) + "'");
        return E_INVALIDARG;
    }
    XDataResourceManager* m = ZefGetDataResourceManager();
    if (m == nullptr)
        return E_FAIL;
    std::string path = name;
    // A dot anywhere in the name leaves it as given. Otherwise the flags pick the extension,
    // binary winning if both are set: "Tweak" becomes "Tweak.zef".
    if (std::strchr(name, '.') == nullptr) {
        if (formatFlags & kADR_BinaryFormat)
            path += ".zef";
        else if (formatFlags & kADR_XmlFormat)
            path += ".xml";
    }
    // Overwrite is added to every load, whatever flags the caller passed.
    return m->LoadBank(path.c_str(), section, formatFlags | kADR_Overwrite);
}

ZefResult ZNSaveDataBank(const char* name, uint8_t section, uint32_t formatFlags)
{
    if (!IsAcceptedBankName("ZNSaveDataBank", name))
        return E_INVALIDARG;
    XDataResourceManager* m = ZefGetDataResourceManager();
    // Unlike a load, a save passes the name and flags on unchanged, so no extension is added here.
    return m != nullptr ? m->SaveBank(name, section, formatFlags) : E_FAIL;
}

ZefResult ZNClearDataBank(uint8_t section)
{
    XDataResourceManager* m = ZefGetDataResourceManager();
    return m != nullptr ? m->ClearBank(section) : E_FAIL;
}

ZefResult ZNLoadDataBankByIndex(uint32_t id, uint32_t formatFlags)
{
    const char* name = ZNGetDataBankName(id);
    // ZNGetDataBankName returns the "ERROR" text for the unused ids, not null, so both cases need
    // testing.
    if (name == nullptr || std::strcmp(name, "ERROR") == 0) {
        ZefReportErrorF("ZNLoadDataBankByIndex - no bank has the id %u\r\n", id);
        ReportRefusedLoad("ERROR: No bank has the id " + std::to_string(id) + ".");
        return E_INVALIDARG;
    }
    // The id becomes the section: id 6 loads "Tweak" into section 6.
    return ZNLoadDataBank(name, uint8_t(id), formatFlags);
}

ZefResult ZNLoadLanguageBank(uint8_t language)
{
    // Each of the four loaders pairs a bank kind with its own section, so loading one kind does
    // not target another's section.
    return LoadLanguageBank("ZNLoadLanguageBank", language, kLB_Full, kDB_Language);
}

ZefResult ZNLoadFrontEndLanguageBank(uint8_t language)
{
    return LoadLanguageBank("ZNLoadFrontEndLanguageBank", language, kLB_FrontEnd, kDB_LanguageFEOnly);
}

ZefResult ZNLoadLevelLanguageBank(uint8_t language)
{
    return LoadLanguageBank("ZNLoadLevelLanguageBank", language, kLB_LevelSpecific, kDB_LanguageLevelSpecific);
}

ZefResult ZNLoadLoadingLanguageBank(uint8_t language)
{
    return LoadLanguageBank("ZNLoadLoadingLanguageBank", language, kLB_Loading, kDB_LanguageLoading);
}
