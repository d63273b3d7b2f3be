// The save game and the language: the save lives in the user's data folder and is written in
// one step; the first language comes from the user's settings file, else from the locale.
#include "code/brantle/flow/AppDataService.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/DisplayChoice.h"
#include "code/brantle/flow/FlowHelpers.h"
#include "code/brantle/flow/InputMappingCheck.h"
#include "code/brantle/flow/InstalledLanguages.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/platform/fs/PlatFile.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/base/ZefUserSettings.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr const char* kSaveGameName = "SaveGame";
constexpr const char* kSaveGameFile = "SaveGame.zef";
constexpr const char* kDefaultSaveName = "DefSave";
// Told once, with the first menu after the start that found the save damaged.
bool s_DamageNoticePending = false;
// Where the Windows build kept the installer's language choice.
constexpr const char* kSettingsKey = "SOFTWARE\\Quorvane\\Vorple";

// Only these languages have texts, and only when they are installed; the others show English
// (a data folder without English's texts either keeps the language asked for).
uint32_t SupportedLanguage(uint32_t language)
{
    switch (language) {
    case kLanguageEnglish:
    case kLanguageFrench:
    case kLanguageGerman:
    case kLanguageItalian:
    case kLanguageSpanish:
        break;
    default:
        return kLanguageEnglish;
    }
    if (language != kLanguageEnglish && !ZNLanguageHasTexts(language) && ZNLanguageHasTexts(kLanguageEnglish))
        return kLanguageEnglish;
    return language;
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

std::string DamagedSavePath(const std::string& folder, int number)
{
    return folder + "/" + ZNDamagedSaveGameFile(number);
}

// Where the next damaged save is kept: the number after the highest one kept; with every number
// taken, the oldest is dropped (named in *dropped) and the others move down one. Empty when the
// kept files could not be moved.
std::string NextDamagedSavePath(const std::string& folder, std::string* dropped)
{
    int highest = 0;
    for (int n = kDamagedSaveGamesKept; n >= 1 && highest == 0; --n)
        if (PlatPathExists(DamagedSavePath(folder, n).c_str()))
            highest = n;
    if (highest < kDamagedSaveGamesKept)
        return DamagedSavePath(folder, highest + 1);
    const std::string oldest = DamagedSavePath(folder, 1);
    if (!PlatRemoveFile(oldest.c_str()))
        return {};
    *dropped = oldest;
    for (int n = 2; n <= kDamagedSaveGamesKept; ++n) {
        const std::string from = DamagedSavePath(folder, n);
        if (PlatPathExists(from.c_str()) && !PlatRenameFile(from.c_str(), DamagedSavePath(folder, n - 1).c_str()))
            return {};
    }
    return DamagedSavePath(folder, kDamagedSaveGamesKept);
}

// A save game that is there as a file but could not be read whole: kept beside the new one under
// the next damaged copy's number (no earlier copy is replaced; past the bound the oldest goes),
// the values read from it written as the new save (unless neither it nor the defaults gave any),
// and the player told with the next menu.
void KeepDamagedSaveGame(const std::string& path, bool valuesRead, bool defaultsRead)
{
    std::string dropped;
    const std::string kept = NextDamagedSavePath(ZNSaveGameFolder(), &dropped);
    if (kept.empty() || !PlatRenameFile(path.c_str(), kept.c_str())) {
        ZefReportErrorF("The save game '%.*s' is damaged and could not be moved aside; it is left as it is\n",
                        kZefReportEchoMax, path.c_str());
        s_DamageNoticePending = true;
        return;
    }
    FlowLogInformation(valuesRead ? "The save game is damaged: the values read from it are kept\n"
                                  : "The save game is damaged: none of its values could be read\n");
    if (!dropped.empty())
        ZefReportErrorF("The oldest damaged save game '%.*s' was dropped: the last %d damaged save games are kept\n",
                        kZefReportEchoMax, dropped.c_str(), kDamagedSaveGamesKept);
    ZefReportErrorF("The damaged save game was kept as '%.*s'\n", kZefReportEchoMax, kept.c_str());
    // The values read, over the defaults, are the new save: a second start finds them whole.
    if (!valuesRead && !defaultsRead)
        ZefReportError("No save game is written until a setting changes: nothing could be read\n");
    else if (ZefFailed(WriteSaveGame()))
        ZefReportError("The save game could not be written again after the damaged one was moved aside\n");
    s_DamageNoticePending = true;
}

// A value of the save game's bank the game knows: its kind, and a number's default.
struct KnownSaveValue
{
    DataResourceKind Kind;
    float Default;
};

// The save game's bank as it is now (the default save loaded): the names the game knows, and the
// seal every save it writes carries.
std::map<std::string, KnownSaveValue> KnownSaveValues()
{
    std::map<std::string, KnownSaveValue> known;
    XDataResourceManager* manager = ZefGetDataResourceManager();
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (manager != nullptr && manager->GetNextResource(&cursor, &resource))
        if (resource && resource->GetSection() == kDB_SaveGame)
            known[resource->GetName()] = {resource->GetKind(), resource->GetFloat()};
    known[kSaveGameSealName] = {kDRK_Int32, 0.0f};
    return known;
}

// After a damaged save was read over the defaults: a value whose name the game does not know (a
// damaged name, "Aedio.Vol.Sfx") is dropped, and a known number that is not finite takes its
// default again. Answers how many values were passed over.
int PassOverUnknownSaveValues(const std::map<std::string, KnownSaveValue>& known)
{
    XDataResourceManager* manager = ZefGetDataResourceManager();
    if (manager == nullptr)
        return 0;
    std::vector<std::string> unknown;
    std::vector<std::pair<std::string, float>> defaults;
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (manager->GetNextResource(&cursor, &resource)) {
        if (!resource || resource->GetSection() != kDB_SaveGame)
            continue;
        const auto found = known.find(resource->GetName());
        if (found == known.end() || found->second.Kind != resource->GetKind())
            unknown.emplace_back(resource->GetName());
        else if (resource->GetKind() == kDRK_Float32 && !std::isfinite(resource->GetFloat()))
            defaults.emplace_back(resource->GetName(), found->second.Default);
    }
    resource.Reset();
    for (const std::string& name : unknown)
        (void)manager->DeleteResource(XString(name.c_str())); // a failure is reported there
    for (const auto& [name, value] : defaults)
        (void)ZNSetDataFloat(name.c_str(), value);
    return int(unknown.size() + defaults.size());
}

// A save that carries the seal was written with its checksum: without one it was cut short.
bool SealedSaveLacksItsChecksum(const std::string& path)
{
    if (!HasValueInSection(kSaveGameSealName, kDB_SaveGame))
        return false;
    std::string bytes;
    if (!PlatReadRegularFile(path.c_str(), 256u << 20, bytes))
        return false;
    size_t body = 0;
    return ZefCheckChecksumTrailer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &body) ==
           ZefChecksumCheck::None;
}

} // namespace

std::string ZNDamagedSaveGameFile(int number)
{
    return "SaveGame.damaged." + std::to_string(number) + ".zef";
}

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
    const ZefResult saved = ZNLoadSaveBankKeepingStockSchemes([&defaults, &damaged, &path, regularFile] {
        XDataResourceManager* manager = ZefGetDataResourceManager();
        ZefSuppressOpenFailureReports(1);
        ZefResult r = ZNLoadDataBank(kSaveGameName, kDB_SaveGame, kADR_BinaryFormat);
        ZefSuppressOpenFailureReports(-1);
        const uint32_t status = manager != nullptr ? manager->GetLoadStatus() : uint32_t(kDBL_Failed);
        // A file that is there and not read whole is damaged: the defaults fill in what it lost.
        damaged = regularFile && (status == kDBL_Damaged || (ZefFailed(r) && status != kDBL_FileNotFound));
        // Cut exactly where its checksum began, a save reads whole: its seal tells it from a save
        // written before saves had a checksum.
        if (regularFile && !damaged && ZefSucceeded(r) && SealedSaveLacksItsChecksum(path)) {
            ZefReportError("The save game ends where its checksum should begin: it was cut short\n");
            damaged = true;
        }
        if (damaged && ZefSucceeded(r)) {
            (void)ZNClearDataBank(kDB_SaveGame); // a bank not loaded is clear already
            defaults = LoadDefaultSaveBank();
            const std::map<std::string, KnownSaveValue> known = KnownSaveValues();
            // The values read win over the defaults, those the game knows only.
            r = ZNLoadDataBank(kSaveGameName, kDB_SaveGame, kADR_BinaryFormat | kADR_Overwrite);
            const int passed = ZefSucceeded(defaults) ? PassOverUnknownSaveValues(known) : 0;
            if (passed > 0)
                ZefReportErrorF("%d values of the damaged save game were passed over: the game does not know their "
                                "names or they held no number it can take\n",
                                passed);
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
    // The seal tells a save cut just before its checksum from one written before saves had one.
    if (!HasValueInSection(kSaveGameSealName, kDB_SaveGame))
        (void)ZNAddDataInt(kSaveGameSealName, 1, kDB_SaveGame, 0); // without it a cut tail reads as an old save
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
