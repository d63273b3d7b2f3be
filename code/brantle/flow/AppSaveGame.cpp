// The save game and the language: the save lives in the user's data folder and is written in
// one step; the first language comes from the user's settings file, else from the locale.
#include "code/brantle/flow/AppDataService.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/DisplayChoice.h"
#include "code/brantle/flow/FlowHelpers.h"
#include "code/brantle/flow/InputMappingCheck.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/base/ZefUserSettings.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSaveGameName = "SaveGame";
constexpr const char* kSaveGameFile = "SaveGame.zef";
constexpr const char* kDefaultSaveName = "DefSave";
// Told once, with the first menu after the start that found the save damaged.
bool s_DamageNoticePending = false;
// Where the Windows build kept the installer's language choice.
constexpr const char* kSettingsKey = "SOFTWARE\\Quorvane\\Vorple";

// Only these languages have texts; the others show English.
uint32_t SupportedLanguage(uint32_t language)
{
    switch (language) {
    case kLanguageEnglish:
    case kLanguageFrench:
    case kLanguageGerman:
    case kLanguageItalian:
    case kLanguageSpanish:
        return language;
    default:
        return kLanguageEnglish;
    }
}

uint32_t SavedLanguage()
{
    uint32_t language = kLanguageNone;
    // A save without the value has no language chosen.
    (void)ZNGetDataBool("SAVE.Language", &language);
    return language;
}

// The file-system name of an installed data file ("Data/Tweak/DefSave.xml"), as the program's
// own data storage opens it.
std::string InstalledFilePath(const char* name)
{
    std::string path;
    ZefPtr<ZefObjectBase> object = ZefQuery<ZefObjectBase>(ZefGetInstalledDataStorage());
    if (object && object->GetClass() != nullptr && object->GetClass()->IsDerivedFrom(&XFileStorage::sClass))
        static_cast<XFileStorage*>(object.Get())->GetFilePath(name, path);
    return path.empty() ? name : path;
}

// The stock schemes ship in the default save but are never the player's: they are taken from it
// into a section that names no bank (never loaded, written or cleared as a bank), so no save game
// holds them, and the copy an older save game holds is dropped as it loads: the shipped list wins.
constexpr uint8_t kStockSchemeSection = 12;
constexpr const char* kStockSchemes = "DATA.LockedSchemes";
constexpr const char* kStockSchemesAside = "DATA.LockedSchemes.Shipped";

bool HasValueInSection(const char* name, uint8_t section)
{
    ZefPtr<XDataResource> resource;
    return ZefSucceeded(ZNGetDataResource(name, &resource)) && resource && uint8_t(resource->GetSection()) == section;
}

ZefResult LoadDefaultSaveBank()
{
    return ZNLoadBankEitherForm(kDefaultSaveName, kDB_SaveGame);
}

} // namespace

ZefResult ZNLoadSaveBankKeepingStockSchemes(const std::function<ZefResult()>& loadSave)
{
    XDataResourceManager* manager = ZefGetDataResourceManager();
    if (manager == nullptr || !loadSave)
        return E_FAIL;
    if (!HasValueInSection(kStockSchemes, kStockSchemeSection)) {
        // Once, before any save game is read: the shipped list out of the default save.
        (void)LoadDefaultSaveBank(); // without it there is no stock list to keep
        ZefPtr<XDataResource> stock;
        if (ZefSucceeded(ZNGetDataResource(kStockSchemes, &stock)) && stock)
            stock->SetSection(kStockSchemeSection);
        (void)ZNClearDataBank(kDB_SaveGame);
    }
    // Under another name while the save loads, so the save's copy cannot meet it.
    const bool aside = HasValueInSection(kStockSchemes, kStockSchemeSection) &&
                       ZefSucceeded(manager->RenameResource(XString(kStockSchemes), XString(kStockSchemesAside)));
    const ZefResult loaded = loadSave();
    if (aside) {
        if (HasValueInSection(kStockSchemes, kDB_SaveGame)) {
            FlowLogInformation("The stock schemes of the save game are passed over; the shipped ones are kept\n");
            (void)manager->DeleteResource(XString(kStockSchemes)); // a failure is reported there
        }
        (void)manager->RenameResource(XString(kStockSchemesAside), XString(kStockSchemes));
    }
    return loaded;
}

uint32_t ZNLanguageOfLocale(const char* locale)
{
    if (locale == nullptr)
        return kLanguageEnglish;
    // The primary language: the letters before '_', '.', '@' or '-'.
    std::string primary;
    for (const char* p = locale; *p != '\0' && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
        primary += char(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    struct Row
    {
        const char* Code;
        uint32_t Language;
    };
    static const Row kRows[] = {
        {"cs", kLanguageCzech},   {"de", kLanguageGerman},   {"es", kLanguageSpanish}, {"fr", kLanguageFrench},
        {"it", kLanguageItalian}, {"ja", kLanguageJapanese}, {"pl", kLanguagePolish},  {"ru", kLanguageRussian},
    };
    for (const Row& row : kRows)
        if (primary == row.Code)
            return row.Language;
    return kLanguageEnglish;
}

uint32_t ZNUserLocaleLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return ZNLanguageOfLocale(value);
    }
    return kLanguageEnglish;
}

uint32_t ZNLanguageOfSettingsValue(const std::string& value)
{
    struct Row
    {
        const char* Code;
        uint32_t Language;
    };
    static const Row kRows[] = {
        {"ENG", kLanguageEnglish}, {"FRE", kLanguageFrench},  {"GER", kLanguageGerman},
        {"SPA", kLanguageSpanish}, {"ITA", kLanguageItalian}, {"AME", kLanguageAmerican},
    };
    for (const Row& row : kRows)
        if (value.compare(0, 3, row.Code) == 0)
            return row.Language;
    return kLanguageNone;
}

void AppDataService::SetLanguage(uint32_t language)
{
    AppData* data = GetAppData();
    if (language >= kLanguageNone)
        language = data->Language;
    if (language > kLanguageNone)
        language = kLanguageNone;
    language = SupportedLanguage(language);
    if (language == data->Language)
        return;
    for (uint8_t bank = kDB_Language; bank <= kDB_LanguageLoading; ++bank)
        (void)ZNClearDataBank(bank); // a bank not loaded is clear already
    data->Language = language;
    ZefResult loaded = ZNLoadLanguageBank(uint8_t(language));
    ZefKeepFirstFailure(loaded, ZNLoadFrontEndLanguageBank(uint8_t(language)));
    ZefKeepFirstFailure(loaded, ZNLoadLoadingLanguageBank(uint8_t(language)));
    if (ZefFailed(loaded))
        ZefReportErrorF("The texts of language %u did not all load; some texts are missing\n", language);
}

bool AppDataService::ApplySavedLanguage()
{
    const uint32_t language = SavedLanguage();
    if (language >= kLanguageNone)
        return true;
    SetLanguage(SupportedLanguage(language));
    return false;
}

namespace {

// A save game that is there as a file but could not be read whole: kept beside the new one under
// its own name (an older damaged copy is replaced), the values read from it written as the new
// save (unless neither it nor the defaults gave any), and the player told with the next menu.
void KeepDamagedSaveGame(const std::string& path, bool valuesRead, bool defaultsRead)
{
    const std::string kept = ZNSaveGameFolder() + "/" + kDamagedSaveGameFile;
    if (!PlatRenameFile(path.c_str(), kept.c_str())) {
        ZefReportErrorF("The save game '%.*s' is damaged and could not be moved aside; it is left as it is\n",
                        kZefReportEchoMax, path.c_str());
        s_DamageNoticePending = true;
        return;
    }
    FlowLogInformation(valuesRead ? "The save game is damaged: the values read from it are kept\n"
                                  : "The save game is damaged: none of its values could be read\n");
    ZefReportErrorF("The damaged save game was kept as '%.*s'\n", kZefReportEchoMax, kept.c_str());
    // The values read, over the defaults, are the new save: a second start finds them whole.
    if (!valuesRead && !defaultsRead)
        ZefReportError("No save game is written until a setting changes: nothing could be read\n");
    else if (ZefFailed(WriteSaveGame()))
        ZefReportError("The save game could not be written again after the damaged one was moved aside\n");
    s_DamageNoticePending = true;
}

} // namespace

bool ZNTakeSaveGameDamageNotice()
{
    const bool pending = s_DamageNoticePending;
    s_DamageNoticePending = false;
    return pending;
}

void AppDataService::LoadSaveGameAndSettings()
{
    const std::string folder = ZNSaveGameFolder();
    const std::string path = folder + "/" + kSaveGameFile;
    int64_t modified = 0;
    const bool regularFile = !folder.empty() && PlatRegularFileModifiedTime(path.c_str(), &modified);
    ZefResult defaults = S_OK;
    bool damaged = false;
    const ZefResult saved = ZNLoadSaveBankKeepingStockSchemes([&defaults, &damaged, regularFile] {
        XDataResourceManager* manager = ZefGetDataResourceManager();
        ZefSuppressOpenFailureReports(1);
        ZefResult r = ZNLoadDataBank(kSaveGameName, kDB_SaveGame, kADR_BinaryFormat);
        ZefSuppressOpenFailureReports(-1);
        const uint32_t status = manager != nullptr ? manager->GetLoadStatus() : uint32_t(kDBL_Failed);
        // A file that is there and not read whole is damaged: the defaults fill in what it lost.
        damaged = regularFile && (status == kDBL_Damaged || (ZefFailed(r) && status != kDBL_FileNotFound));
        if (damaged && ZefSucceeded(r)) {
            (void)ZNClearDataBank(kDB_SaveGame); // a bank not loaded is clear already
            defaults = LoadDefaultSaveBank();
            // The values read win over the defaults.
            r = ZNLoadDataBank(kSaveGameName, kDB_SaveGame, kADR_BinaryFormat | kADR_Overwrite);
        } else if (ZefFailed(r)) {
            defaults = LoadDefaultSaveBank(); // reported below when it fails too
        }
        return r;
    });
    if (ZefFailed(saved)) {
        // Something that is no file where the save belongs is passed over (reading it could hang
        // the start); the player is told why the settings are the defaults.
        if (!folder.empty() && PlatPathExists(path.c_str()) && !regularFile)
            ZefReportErrorF("The save game '%.*s' is not a regular file; the default settings are used\n",
                            kZefReportEchoMax, path.c_str());
        // No save game: the installer's language choice, then the defaults.
        uint32_t chosen = kLanguageNone;
        ZefUserSettings settings;
        std::string value;
        if (ZefSucceeded(ZefReadUserSettings(&settings)) && settings.Get(kSettingsKey, "Language", &value))
            chosen = ZNLanguageOfSettingsValue(value);
        if (ZefFailed(defaults))
            ZefReportError("Neither the save game nor the default save game could be loaded\n");
        if (chosen != kLanguageNone)
            (void)ZNSetDataInt("SAVE.Language", int32_t(chosen)); // without the value: the default language
    }
    if (damaged)
        KeepDamagedSaveGame(path, ZefSucceeded(saved), ZefSucceeded(defaults));
    uint32_t language = SavedLanguage();
    AppWindowPlace& place = ZNGetAppWindowPlace();
    // A save without the values keeps the window's default place.
    (void)ZNGetDataInt("SAVE.ScreenX", &place.ScreenX);
    (void)ZNGetDataInt("SAVE.ScreenY", &place.ScreenY);
    (void)ZNApplySavedDisplayChoice(ZefGetApp()); // a change is made after this frame's tasks
    if (language > kLanguageChinese)
        language = ZNUserLocaleLanguage();
    SetLanguage(language);
    (void)ZNKeepValidInputMapping(); // broken bindings are reported and replaced by the defaults
    if (ZNGetFlowHooks().ReloadInputMappings != nullptr)
        ZNGetFlowHooks().ReloadInputMappings();
}

std::string ZNSaveGameFolder()
{
    return ZefUserFolder(ZefUserFolderKind::Data);
}

ZefResult WriteSaveGame()
{
    std::string folder;
    if (ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::Data, &folder))) {
        ZefReportError("WriteSaveGame - no folder of the user's to keep the save game in\n");
        return E_FAIL;
    }
    // The writable storage of the program is the user's data folder (mounted at start).
    return ZNSaveDataBank(kSaveGameFile, kDB_SaveGame, kADR_BinaryFormat);
}

bool AutoDeleteOutOfDateSaveGame(bool developerBuild)
{
    FlowLogInformation("AutoDeleteOutOfDateSaveGame\n");
    const std::string defaults = InstalledFilePath("Data/Tweak/DefSave.xml");
    const std::string folder = ZNSaveGameFolder();
    if (folder.empty())
        return false;
    const std::string xml = folder + "/SaveGame.xml";
    const std::string binary = folder + "/SaveGame.zef";
    int64_t defaultsTime = 0, saveTime = 0;
    if (!PlatRegularFileModifiedTime(defaults.c_str(), &defaultsTime))
        return false;
    // The save the game writes is the binary one; a hand-made XML save counts first.
    if (!PlatRegularFileModifiedTime(xml.c_str(), &saveTime) && !PlatRegularFileModifiedTime(binary.c_str(), &saveTime))
        return false;
    if (defaultsTime <= saveTime)
        return false;
    if (!developerBuild) {
        FlowLogInformation("The save game is older than the default save game; it is kept\n");
        return false;
    }
    // Moved aside, never deleted: the player can still take it back.
    bool ok = true;
    for (const std::string& file : {xml, binary})
        if (PlatPathExists(file.c_str()) && !PlatRenameFile(file.c_str(), (file + ".bak").c_str()))
            ok = false;
    if (!ok)
        ZefReportError("Unable to automatically move the out-of-date savegame files aside, please move them "
                       "manually.\n");
    else
        FlowLogInformation("The out-of-date save game was renamed to SaveGame.*.bak\n");
    return ok;
}
