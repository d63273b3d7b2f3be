// The application data service: the language (from the save game, the settings file or the
// locale), the save game written in one step and moved aside when out of date, the scene
// cameras, the sky camera over the world camera, the frame cap and the flow's phase change.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/DebugService.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/AppRootService.h"
#include "code/brantle/flow/InstalledLanguages.h"
#include "code/brantle/flow/MainServiceStartupLogicEntity.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/base/ZefUserSettings.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/scene/display/XCamera.h"

#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class AppDataServiceTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(variable);
            m_Locale.emplace_back(variable, value != nullptr ? value : "");
            unsetenv(variable);
        }
    }
    void TearDown() override
    {
        for (const auto& [variable, value] : m_Locale)
            if (!value.empty())
                setenv(variable.c_str(), value.c_str(), 1);
        ZNGetFlowHooks() = ZNFlowHooks();
        ZNSetCurrentLanguage(kLanguageCurrent);
        FlowTest::TearDown();
    }
    // The default save game in the data folder, with the saved language.
    void WriteDefaultSave(uint32_t language)
    {
        AddValue("SAVE.Language", language, kDB_SaveGame);
        AddValue("SAVE.ScreenX", int32_t(40), kDB_SaveGame);
        AddValue("SAVE.ScreenY", int32_t(60), kDB_SaveGame);
        std::filesystem::create_directories(Path("Data/Tweak"));
        ASSERT_EQ(m_Data->SaveBank("DefSave.xml", kDB_SaveGame, kADR_XmlFormat), S_OK);
        // Written to the user's folder (the writable one): moved to the data folder.
        std::filesystem::rename(UserPath("DefSave.xml"), Path("DefSave.xml"));
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    }
    uint32_t SavedLanguage()
    {
        uint32_t language = 99;
        EXPECT_TRUE(ZefSucceeded(ZNGetDataBool("SAVE.Language", &language)));
        return language;
    }
    std::vector<std::pair<std::string, std::string>> m_Locale;
};

TEST_F(AppDataServiceTest, OnlyLanguagesWithTextsAreChosen)
{
    struct Case
    {
        uint32_t Current;
        uint32_t Asked;
        uint32_t Result;
    };
    const Case cases[] = {
        {kLanguageNone, kLanguageEnglish, kLanguageEnglish}, {kLanguageNone, kLanguageAmerican, kLanguageEnglish},
        {kLanguageNone, kLanguageFrench, kLanguageFrench},   {kLanguageNone, kLanguageGerman, kLanguageGerman},
        {kLanguageNone, kLanguageItalian, kLanguageItalian}, {kLanguageNone, kLanguageSpanish, kLanguageSpanish},
        {kLanguageNone, kLanguageCzech, kLanguageEnglish},   {kLanguageNone, kLanguageChinese, kLanguageEnglish},
        {kLanguageNone, kLanguageNone, kLanguageEnglish},    {kLanguageGerman, kLanguageNone, kLanguageGerman},
        {kLanguageSpanish, 200, kLanguageSpanish},
    };
    for (const Case& c : cases) {
        GetAppData()->Language = c.Current;
        AppDataService::SetLanguage(c.Asked);
        EXPECT_EQ(GetAppData()->Language, c.Result) << c.Current << " asked " << c.Asked;
    }
    // A change empties the language banks; the same language again keeps them.
    GetAppData()->Language = kLanguageFrench;
    AddValue("Text.Word", "mot", kDB_Language);
    AppDataService::SetLanguage(kLanguageFrench);
    const char* text = nullptr;
    EXPECT_EQ(ZNGetDataString("Text.Word", &text), S_OK);
    AppDataService::SetLanguage(kLanguageGerman);
    EXPECT_EQ(ZNGetDataString("Text.Word", &text), E_FAIL);
}

// With English's texts installed, a language whose texts are not shows English; one whose texts
// are there is kept.
TEST_F(AppDataServiceTest, ALanguageWithoutItsInstalledTextsShowsEnglish)
{
    WriteFile("English.xml", "<?xml version='1.0' ?>\n");
    WriteFile("German.zef", "ZEF");
    EXPECT_TRUE(ZNLanguageHasTexts(kLanguageEnglish));
    EXPECT_TRUE(ZNLanguageHasTexts(kLanguageGerman));
    EXPECT_FALSE(ZNLanguageHasTexts(kLanguageFrench));
    EXPECT_FALSE(ZNLanguageHasTexts(200));
    EXPECT_EQ(ZNOfferedLanguagesWithTexts(), 2u);
    ErrorReportCapture errors;
    GetAppData()->Language = kLanguageNone;
    AppDataService::SetLanguage(kLanguageFrench);
    EXPECT_EQ(GetAppData()->Language, kLanguageEnglish);
    AppDataService::SetLanguage(kLanguageGerman);
    EXPECT_EQ(GetAppData()->Language, kLanguageGerman);
    // Neither asks for banks that are not there.
    EXPECT_EQ(errors.Occurrences("FreFE"), 0) << errors.Text();
}

TEST_F(AppDataServiceTest, TheSavedLanguageIsAppliedOrLeftToTheMenu)
{
    EXPECT_TRUE(AppDataService::ApplySavedLanguage()); // nothing saved
    AddValue("SAVE.Language", uint32_t(kLanguageNone), kDB_SaveGame);
    EXPECT_TRUE(AppDataService::ApplySavedLanguage());
    EXPECT_EQ(GetAppData()->Language, uint32_t(kLanguageNone));
    EXPECT_TRUE(ZefSucceeded(ZNSetDataInt("SAVE.Language", kLanguageAmerican))); // English texts
    EXPECT_FALSE(AppDataService::ApplySavedLanguage());
    EXPECT_EQ(GetAppData()->Language, uint32_t(kLanguageEnglish));
    EXPECT_TRUE(ZefSucceeded(ZNSetDataInt("SAVE.Language", kLanguageItalian)));
    EXPECT_FALSE(AppDataService::ApplySavedLanguage());
    EXPECT_EQ(GetAppData()->Language, uint32_t(kLanguageItalian));
}

TEST(AppLanguageSources, LocalesAndSettingsValuesNameLanguages)
{
    struct LocaleCase
    {
        const char* Locale;
        uint32_t Language;
    };
    const LocaleCase locales[] = {
        {"de_DE.UTF-8", kLanguageGerman}, {"fr", kLanguageFrench},     {"es_ES@euro", kLanguageSpanish},
        {"it_IT", kLanguageItalian},      {"cs_CZ", kLanguageCzech},   {"ja_JP.eucJP", kLanguageJapanese},
        {"pl_PL", kLanguagePolish},       {"RU_ru", kLanguageRussian}, {"en_GB.UTF-8", kLanguageEnglish},
        {"C", kLanguageEnglish},          {"POSIX", kLanguageEnglish}, {"", kLanguageEnglish},
        {nullptr, kLanguageEnglish},      {"dexx", kLanguageEnglish},
    };
    for (const LocaleCase& c : locales)
        EXPECT_EQ(ZNLanguageOfLocale(c.Locale), c.Language) << (c.Locale ? c.Locale : "(none)");
    struct SettingCase
    {
        const char* Value;
        uint32_t Language;
    };
    const SettingCase settings[] = {
        {"ENG", kLanguageEnglish}, {"FRE", kLanguageFrench},  {"GERMAN", kLanguageGerman},
        {"SPA", kLanguageSpanish}, {"ITA", kLanguageItalian}, {"AME", kLanguageAmerican},
        {"eng", kLanguageNone},    {"EN", kLanguageNone},     {"", kLanguageNone},
    };
    for (const SettingCase& c : settings)
        EXPECT_EQ(ZNLanguageOfSettingsValue(c.Value), c.Language) << c.Value;
}

TEST_F(AppDataServiceTest, WithoutASaveTheSettingsFileThenTheLocaleChooseTheLanguage)
{
    struct Case
    {
        const char* Name;
        const char* Settings; // null: no settings file
        const char* Lang;     // null: unset
        uint32_t Saved;       // "SAVE.Language" afterwards
        uint32_t Language;
    };
    const Case cases[] = {
        {"settings file", "SOFTWARE\\Quorvane\\Vorple\\Language = GER\n", "fr_FR.UTF-8", kLanguageGerman,
         kLanguageGerman},
        {"settings file without the value", "SOFTWARE\\Quorvane\\Vorple\\Other = 1\n", "it_IT.UTF-8", kLanguageNone,
         kLanguageItalian},
        {"locale", nullptr, "es_ES.UTF-8", kLanguageNone, kLanguageSpanish},
        {"nothing", nullptr, nullptr, kLanguageNone, kLanguageEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(UserPath(kZefUserSettingsFileName));
        if (c.Settings != nullptr)
            WriteFile(std::string("user/") + kZefUserSettingsFileName, c.Settings);
        if (c.Lang != nullptr)
            setenv("LANG", c.Lang, 1);
        else
            unsetenv("LANG");
        WriteDefaultSave(kLanguageNone);
        ZNReleaseAppData();
        AppDataService::LoadSaveGameAndSettings();
        EXPECT_EQ(SavedLanguage(), c.Saved);
        EXPECT_EQ(GetAppData()->Language, c.Language);
        EXPECT_EQ(ZNGetAppWindowPlace().ScreenX, 40);
        EXPECT_EQ(ZNGetAppWindowPlace().ScreenY, 60);
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    }
}

TEST_F(AppDataServiceTest, ASaveGameSurvivesAFailedWriteAndIsReadBack)
{
    WriteDefaultSave(kLanguageNone);
    AppDataService::LoadSaveGameAndSettings();
    EXPECT_TRUE(ZefSucceeded(ZNSetDataInt("SAVE.Language", kLanguageSpanish)));
    ASSERT_EQ(WriteSaveGame(), S_OK);
    const std::string saved = ReadFile("user/SaveGame.zef");
    ASSERT_FALSE(saved.empty());

    // A write that cannot finish (the file size limit stops it) leaves the old save whole and no
    // temporary file behind.
    EXPECT_TRUE(ZefSucceeded(ZNSetDataInt("SAVE.Language", kLanguageGerman)));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    ZefResult failed = S_OK;
    {
        ErrorReportCapture errors;
        failed = WriteSaveGame();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(failed, E_FAIL);
    EXPECT_EQ(ReadFile("user/SaveGame.zef"), saved);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UserPath("")))
        files += entry.path().filename().string().find("SaveGame") == 0 ? 1 : 0;
    EXPECT_EQ(files, 1u);

    // The save is what the next start reads, before the defaults and the settings file.
    WriteFile(std::string("user/") + kZefUserSettingsFileName, "SOFTWARE\\Quorvane\\Vorple\\Language = FRE\n");
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    ZNReleaseAppData();
    AppDataService::LoadSaveGameAndSettings();
    EXPECT_EQ(SavedLanguage(), kLanguageSpanish);
    EXPECT_EQ(GetAppData()->Language, kLanguageSpanish);
}

// A list of schemes in the save game's section, each name with its turn time.
SchemeColective* AddSchemeList(XDataResourceManager* data, const char* name,
                               std::initializer_list<std::pair<const char*, int32_t>> schemes)
{
    ZefPtr<SchemeColective> list(static_cast<SchemeColective*>(SchemeColective::sClass.CreateInstance()));
    EXPECT_EQ(data->AddResource(XString(name), static_cast<XContainer*>(list.Get()), kDB_SaveGame, 0), S_OK);
    XContainer* stored = nullptr;
    EXPECT_EQ(data->GetContainer(XString(name), &stored), S_OK);
    auto* added = static_cast<SchemeColective*>(stored);
    for (const auto& [schemeName, turnTime] : schemes) {
        ZefPtr<SchemeData> scheme(static_cast<SchemeData*>(SchemeData::sClass.CreateInstance()));
        scheme->m_Name = schemeName;
        scheme->m_TurnTime = turnTime;
        EXPECT_EQ(added->m_Schemes.Append(scheme.Get()), S_OK);
    }
    return added;
}

// Each scheme of a list: its name and turn time; empty without the list.
std::vector<std::pair<std::string, int32_t>> SchemesOf(const char* name)
{
    std::vector<std::pair<std::string, int32_t>> schemes;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr)
        return schemes;
    auto* list = static_cast<SchemeColective*>(record);
    for (uint32_t i = 0; i < list->m_Schemes.GetCount(); ++i)
        schemes.emplace_back(list->m_Schemes[i]->m_Name.c_str(), list->m_Schemes[i]->m_TurnTime);
    return schemes;
}

// The stock schemes are the game's, not the player's: a save game written before they were kept
// out of it still loads with its own schemes, but the shipped stock list wins, and no save written
// after holds them.
TEST_F(AppDataServiceTest, TheShippedStockSchemesWinOverASavedCopyAndAreNeverSaved)
{
    using Schemes = std::vector<std::pair<std::string, int32_t>>;
    AddSchemeList(m_Data, "DATA.LockedSchemes", {{"FE.Scheme.Standard", 30000}, {"FETXT.Scheme.Quick", 45000}});
    AddSchemeList(m_Data, "DATA.Schemes", {});
    WriteDefaultSave(kLanguageNone);

    AddValue("SAVE.Language", uint32_t(kLanguageSpanish), kDB_SaveGame);
    AddSchemeList(m_Data, "DATA.LockedSchemes", {{"FE.Scheme.Standard", 90000}, {"FE.Scheme.Gone", 1000}});
    AddSchemeList(m_Data, "DATA.Schemes", {{"Mine", 20000}});
    ASSERT_EQ(m_Data->SaveBank("SaveGame.zef", kDB_SaveGame, kADR_BinaryFormat), S_OK);
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));

    const Schemes shipped = {{"FE.Scheme.Standard", 30000}, {"FETXT.Scheme.Quick", 45000}};
    AppDataService::LoadSaveGameAndSettings();
    EXPECT_EQ(SavedLanguage(), kLanguageSpanish);
    EXPECT_EQ(SchemesOf("DATA.LockedSchemes"), shipped);
    EXPECT_EQ(SchemesOf("DATA.Schemes"), Schemes({{"Mine", 20000}}));
    // Read again over the loaded values (the start-up's own load): still the shipped list.
    AppDataService::LoadSaveGameAndSettings();
    EXPECT_EQ(SchemesOf("DATA.LockedSchemes"), shipped);
    EXPECT_EQ(SchemesOf("DATA.Schemes"), Schemes({{"Mine", 20000}}));

    ASSERT_EQ(WriteSaveGame(), S_OK);
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    ASSERT_TRUE(ZefSucceeded(ZNLoadDataBank("SaveGame", kDB_SaveGame, kADR_BinaryFormat)));
    EXPECT_EQ(SchemesOf("DATA.LockedSchemes"), Schemes());
    EXPECT_EQ(SchemesOf("DATA.Schemes"), Schemes({{"Mine", 20000}}));

    // Without a save game the defaults load, with the stock list kept the same way.
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    std::filesystem::remove(UserPath("SaveGame.zef"));
    AppDataService::LoadSaveGameAndSettings();
    EXPECT_EQ(SchemesOf("DATA.LockedSchemes"), shipped);
    EXPECT_EQ(SchemesOf("DATA.Schemes"), Schemes());
}

// Removes every damaged copy of the save game kept in the user's folder.
void RemoveDamagedCopies(const std::string& folder)
{
    for (int n = 1; n <= kDamagedSaveGamesKept + 1; ++n)
        std::filesystem::remove(folder + "/" + ZNDamagedSaveGameFile(n));
}

// The player's values of the damage tests: each an int whose four bytes are found in the file.
constexpr int kDamageValueCount = 48;
int32_t DamageValue(int i)
{
    return int32_t(0x5A3C0000 + i * 0x101);
}
std::string DamageName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "SAVE.Mine.%02d", i);
    return name;
}

// A save game cut short (just before its checksum too) or with a bit flipped, anywhere: the game
// starts, keeps the damaged file beside the new save, tells the player once, and keeps every value
// whose record lies before the damage; a truncated save never makes up a value (the default
// stays). The new save is whole at the next start.
TEST_F(AppDataServiceTest, ADamagedSaveIsKeptToldOnceAndKeepsEveryValueBeforeTheDamage)
{
    // The player's values are ones the game knows: the default save has them.
    for (int i = 0; i < kDamageValueCount; ++i)
        AddValue(DamageName(i).c_str(), int32_t(0), kDB_SaveGame);
    WriteDefaultSave(kLanguageNone);
    AddValue("SAVE.Language", uint32_t(kLanguageSpanish), kDB_SaveGame);
    for (int i = 0; i < kDamageValueCount; ++i)
        AddValue(DamageName(i).c_str(), DamageValue(i), kDB_SaveGame);
    // As the game writes it: with the seal that tells a cut checksum from an old save.
    AddValue(kSaveGameSealName, int32_t(1), kDB_SaveGame);
    ASSERT_EQ(m_Data->SaveBank("SaveGame.zef", kDB_SaveGame, kADR_BinaryFormat), S_OK);
    const std::string good = ReadFile("user/SaveGame.zef");
    ASSERT_GT(good.size(), 12u);
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));

    // Where each value's bytes lie, from the file itself: a value's record is whole once the
    // next value's bytes (or the checksum at the end) begin.
    std::vector<std::pair<size_t, int>> at;
    for (int i = 0; i < kDamageValueCount; ++i) {
        const int32_t value = DamageValue(i);
        const size_t found = good.find(std::string(reinterpret_cast<const char*>(&value), 4));
        ASSERT_NE(found, std::string::npos) << i;
        at.emplace_back(found, i);
    }
    std::sort(at.begin(), at.end());
    std::vector<size_t> wholeFrom(kDamageValueCount), payload(kDamageValueCount);
    for (size_t k = 0; k < at.size(); ++k) {
        payload[size_t(at[k].second)] = at[k].first;
        wholeFrom[size_t(at[k].second)] = k + 1 < at.size() ? at[k + 1].first : good.size() - 12;
    }

    struct Case
    {
        std::string Name;
        std::string Bytes;
        size_t Intact; // bytes before the damage
        bool Cut;
    };
    std::vector<Case> cases;
    std::vector<size_t> points = {0,
                                  1,
                                  4,
                                  16,
                                  63,
                                  64,
                                  65,
                                  at.front().first,
                                  at.back().first,
                                  good.size() - 12,
                                  good.size() - 8,
                                  good.size() - 4,
                                  good.size() - 1};
    for (int step = 1; step < 40; ++step)
        points.push_back(good.size() * size_t(step) / 40);
    for (size_t point : points) {
        cases.push_back({"cut at " + std::to_string(point), good.substr(0, point), point, true});
        std::string flipped = good;
        flipped[point] = char(flipped[point] ^ (1 << (point % 8)));
        cases.push_back({"bit flipped at " + std::to_string(point), flipped, point, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveDamagedCopies(UserPath(""));
        WriteFile("user/SaveGame.zef", c.Bytes);
        ZNReleaseAppData();
        {
            ErrorReportCapture errors;
            AppDataService::LoadSaveGameAndSettings();
        }
        EXPECT_EQ(ReadFile("user/" + ZNDamagedSaveGameFile(1)), c.Bytes);
        EXPECT_TRUE(ZNTakeSaveGameDamageNotice());
        EXPECT_FALSE(ZNTakeSaveGameDamageNotice()); // told once
        std::map<std::string, int32_t> kept;
        for (int i = 0; i < kDamageValueCount; ++i) {
            int32_t value = 0;
            if (ZefSucceeded(m_Data->GetInt(XString(DamageName(i).c_str()), &value)))
                kept[DamageName(i)] = value;
            if (wholeFrom[size_t(i)] <= c.Intact)
                EXPECT_EQ(kept.count(DamageName(i)) ? kept[DamageName(i)] : -1, DamageValue(i)) << DamageName(i);
            else if (c.Cut && payload[size_t(i)] + 4 > c.Intact)
                EXPECT_EQ(kept.count(DamageName(i)) ? kept[DamageName(i)] : -1, 0) << DamageName(i);
        }
        // The defaults fill in what the damage took: the window's place is there either way.
        int32_t x = 0;
        EXPECT_TRUE(ZefSucceeded(m_Data->GetInt(XString("SAVE.ScreenX"), &x)));

        // The next start finds the new save whole, with the same values, and says nothing.
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
        RemoveDamagedCopies(UserPath(""));
        ZNReleaseAppData();
        AppDataService::LoadSaveGameAndSettings();
        EXPECT_FALSE(ZNTakeSaveGameDamageNotice());
        EXPECT_FALSE(std::filesystem::exists(UserPath(ZNDamagedSaveGameFile(1))));
        for (const auto& [name, value] : kept) {
            int32_t again = 0;
            EXPECT_TRUE(ZefSucceeded(m_Data->GetInt(XString(name.c_str()), &again))) << name;
            EXPECT_EQ(again, value) << name;
        }
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    }

    // A save written before saves had a checksum (nor the seal) loads whole and quietly.
    AddValue("SAVE.Language", uint32_t(kLanguageSpanish), kDB_SaveGame);
    for (int i = 0; i < kDamageValueCount; ++i)
        AddValue(DamageName(i).c_str(), DamageValue(i), kDB_SaveGame);
    ASSERT_EQ(m_Data->SaveBank("SaveGame.zef", kDB_SaveGame, kADR_BinaryFormat), S_OK);
    const std::string unsealed = ReadFile("user/SaveGame.zef");
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    RemoveDamagedCopies(UserPath(""));
    WriteFile("user/SaveGame.zef", unsealed.substr(0, unsealed.size() - 12));
    ZNReleaseAppData();
    AppDataService::LoadSaveGameAndSettings();
    EXPECT_FALSE(ZNTakeSaveGameDamageNotice());
    EXPECT_FALSE(std::filesystem::exists(UserPath(ZNDamagedSaveGameFile(1))));
    EXPECT_EQ(SavedLanguage(), kLanguageSpanish);
    for (int i = 0; i < kDamageValueCount; ++i) {
        int32_t value = 0;
        EXPECT_TRUE(ZefSucceeded(m_Data->GetInt(XString(DamageName(i).c_str()), &value))) << i;
        EXPECT_EQ(value, DamageValue(i)) << i;
    }
}

// The names of the save game's bank in the manager now.
std::set<std::string> SaveGameNames(XDataResourceManager* data)
{
    std::set<std::string> names;
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (data->GetNextResource(&cursor, &resource))
        if (resource && resource->GetSection() == kDB_SaveGame)
            names.insert(resource->GetName());
    return names;
}

// A table of damages, each start after the last: every damaged save is kept under the next number
// (a save damaged twice in a row leaves both copies), past the bound the oldest goes and the log
// says so; the new save holds only names the game knows (a flipped letter in a name does not
// become a setting of its own) and no number it cannot take.
TEST_F(AppDataServiceTest, EveryDamagedSaveIsKeptAndTheNewSaveHoldsOnlyWhatTheGameKnows)
{
    AddValue("Audio.Vol.Sfx", 1.0f, kDB_SaveGame);
    AddValue("Audio.Vol.Music", 1.0f, kDB_SaveGame);
    WriteDefaultSave(kLanguageNone);
    const std::set<std::string> known = {"Audio.Vol.Sfx", "Audio.Vol.Music", "SAVE.Language",
                                         "SAVE.ScreenX",  "SAVE.ScreenY",    kSaveGameSealName};
    AddValue("Audio.Vol.Sfx", 0.25f, kDB_SaveGame);
    AddValue("Audio.Vol.Music", 0.5f, kDB_SaveGame);
    AddValue("SAVE.Language", uint32_t(kLanguageSpanish), kDB_SaveGame);
    AddValue(kSaveGameSealName, int32_t(1), kDB_SaveGame);
    ASSERT_EQ(m_Data->SaveBank("SaveGame.zef", kDB_SaveGame, kADR_BinaryFormat), S_OK);
    const std::string good = ReadFile("user/SaveGame.zef");
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    const size_t sfx = good.find("Audio.Vol.Sfx");
    const float quarter = 0.25f;
    const size_t sfxValue = good.find(std::string(reinterpret_cast<const char*>(&quarter), 4));
    ASSERT_NE(sfx, std::string::npos);
    ASSERT_NE(sfxValue, std::string::npos);

    struct Damage
    {
        const char* Name;
        std::function<void(std::string&)> Apply;
    };
    const Damage damages[] = {
        {"a letter of a name flipped", [&](std::string& b) { b[sfx + 1] = 'e'; }},
        {"the last letter of a name flipped", [&](std::string& b) { b[sfx + 12] = 'y'; }},
        {"the name's first letter flipped", [&](std::string& b) { b[sfx] = 'B'; }},
        {"a volume not a number",
         [&](std::string& b) {
             const float nan = std::nanf("");
             b.replace(sfxValue, 4, reinterpret_cast<const char*>(&nan), 4);
         }},
        {"cut just before the checksum", [](std::string& b) { b.resize(b.size() - 12); }},
        {"the checksum flipped", [](std::string& b) { b[b.size() - 1] = char(b[b.size() - 1] ^ 1); }},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
    };
    RemoveDamagedCopies(UserPath(""));
    std::vector<std::string> damagedFiles;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.Name);
        std::string bytes = good;
        damage.Apply(bytes);
        damagedFiles.push_back(bytes);
        WriteFile("user/SaveGame.zef", bytes);
        ZNReleaseAppData();
        ErrorReportCapture errors;
        AppDataService::LoadSaveGameAndSettings();
        EXPECT_TRUE(ZNTakeSaveGameDamageNotice());
        // The copies kept: the last kDamagedSaveGamesKept damaged files, oldest first.
        const size_t keptCount = std::min(damagedFiles.size(), size_t(kDamagedSaveGamesKept));
        for (size_t n = 1; n <= keptCount; ++n)
            EXPECT_EQ(ReadFile("user/" + ZNDamagedSaveGameFile(int(n))),
                      damagedFiles[damagedFiles.size() - keptCount + n - 1])
                << n;
        EXPECT_FALSE(std::filesystem::exists(UserPath(ZNDamagedSaveGameFile(kDamagedSaveGamesKept + 1))));
        EXPECT_EQ(errors.Occurrences("The oldest damaged save game"),
                  damagedFiles.size() > kDamagedSaveGamesKept ? 1 : 0);
        for (const std::string& name : SaveGameNames(m_Data))
            EXPECT_EQ(known.count(name), 1u) << name;
        float volume = 0.0f;
        EXPECT_TRUE(ZefSucceeded(m_Data->GetFloat(XString("Audio.Vol.Sfx"), &volume)));
        EXPECT_TRUE(std::isfinite(volume));
        // The save written anew holds the same: nothing but what the game knows.
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
        ASSERT_TRUE(ZefSucceeded(ZNLoadDataBank("SaveGame", kDB_SaveGame, kADR_BinaryFormat)));
        for (const std::string& name : SaveGameNames(m_Data))
            EXPECT_EQ(known.count(name), 1u) << name;
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    }
}

TEST_F(AppDataServiceTest, AnOutOfDateSaveIsMovedAsideOnlyInDeveloperBuilds)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char* Name;
        bool Developer;
        bool DefaultsNewer;
        bool Moved;
    };
    const Case cases[] = {
        {"developer build, defaults newer", true, true, true},
        {"player's build, defaults newer", false, true, false},
        {"developer build, same age", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(UserPath(""));
        std::filesystem::create_directories(UserPath(""));
        WriteFile("Data/Tweak/DefSave.xml", "<defaults/>");
        WriteFile("user/SaveGame.zef", "player's save");
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(UserPath("SaveGame.zef"), now - 1h);
        std::filesystem::last_write_time(Path("Data/Tweak/DefSave.xml"), c.DefaultsNewer ? now : now - 1h);
        EXPECT_EQ(AutoDeleteOutOfDateSaveGame(c.Developer), c.Moved);
        EXPECT_EQ(std::filesystem::exists(UserPath("SaveGame.zef")), !c.Moved);
        EXPECT_EQ(std::filesystem::exists(UserPath("SaveGame.zef.bak")), c.Moved);
        EXPECT_EQ(ReadFile(c.Moved ? "user/SaveGame.zef.bak" : "user/SaveGame.zef"), "player's save");
    }
    // A hand-made XML save counts for its age, and both files move.
    std::filesystem::remove_all(UserPath(""));
    std::filesystem::create_directories(UserPath(""));
    WriteFile("user/SaveGame.xml", "<save/>");
    WriteFile("user/SaveGame.zef", "binary");
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(UserPath("SaveGame.xml"), now - 1h);
    std::filesystem::last_write_time(Path("Data/Tweak/DefSave.xml"), now);
    EXPECT_TRUE(AutoDeleteOutOfDateSaveGame(true));
    EXPECT_TRUE(std::filesystem::exists(UserPath("SaveGame.xml.bak")));
    EXPECT_TRUE(std::filesystem::exists(UserPath("SaveGame.zef.bak")));
    // Nothing to compare: nothing moves.
    EXPECT_FALSE(AutoDeleteOutOfDateSaveGame(true));
}

TEST_F(AppDataServiceTest, TheEditorStartUpNeverMovesTheSave)
{
    using namespace std::chrono_literals;
    WriteFile("Data/Tweak/DefSave.xml", "<defaults/>");
    WriteFile("user/SaveGame.zef", "player's save");
    std::filesystem::last_write_time(UserPath("SaveGame.zef"), std::filesystem::file_time_type::clock::now() - 1h);
    GetAppData()->StartupName = "EDIT";
    ZefPtr<AppDataService> service(static_cast<AppDataService*>(AppDataService::sClass.CreateInstance()));
    EXPECT_EQ(service->AppInit(), S_OK);
    EXPECT_TRUE(std::filesystem::exists(UserPath("SaveGame.zef")));
}

XCamera* Camera(const ZefPtr<XUnknown>& held)
{
    return static_cast<XCamera*>(static_cast<ZefObjectBase*>(held.Get()));
}

TEST_F(AppDataServiceTest, TheSceneHasFourCamerasAndTheScreenCameraFollowsTheHudShrink)
{
    struct Case
    {
        float Shrink;
        float Adjust;
        float Right;
        float Top;
        float Distance;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.64f, 0.48f, 500.0f}, // an adjustment of 0 counts as 1
        {1.0f, 1.0f, 0.7f, 0.525f, 500.0f},
        {1.0f, 2.0f, 0.35f, 0.2625f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shrink);
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
        AddValue("ZNTEMP.CameraAdjust", c.Adjust);
        ZefPtr<AppDataService> service(static_cast<AppDataService*>(AppDataService::sClass.CreateInstance()));
        GetAppData()->ShrinkHud = c.Shrink;
        {
            ErrorReportCapture errors; // the scratch folder has no banks
            ASSERT_EQ(service->InitScene(), S_OK);
        }
        const AppData* data = GetAppData();
        XCamera* screen = Camera(data->ScreenCamera);
        ASSERT_NE(screen, nullptr);
        EXPECT_FLOAT_EQ(screen->GetFrustum().Right, c.Right);
        EXPECT_FLOAT_EQ(screen->GetFrustum().Left, -c.Right);
        EXPECT_FLOAT_EQ(screen->GetFrustum().Top, c.Top);
        EXPECT_FLOAT_EQ(screen->GetPosition().z, c.Distance);
        XCamera* world = Camera(data->WorldCamera);
        EXPECT_EQ(GetWorldCamera(), data->WorldCamera.Get());
        EXPECT_FLOAT_EQ(world->GetFrustum().Far, 15000.0f);
        // About (48.71, -83.41, -25.89): the engine's sine table for these large angles.
        EXPECT_NEAR(world->GetTarget().x, 48.71f, 0.1f);
        EXPECT_NEAR(world->GetTarget().y, -83.41f, 0.1f);
        EXPECT_NEAR(world->GetTarget().z, -25.89f, 0.1f);
        EXPECT_FLOAT_EQ(world->GetPosition().x, -46.944f);
        EXPECT_EQ(Camera(data->SkyCamera)->GetPosition().x, 0.0f);
        service->Shutdown();
        m_Tasks->RemoveAllTasks();
        m_Tasks->ReleaseRemovedTasks();
    }
}

// The shell's frame loop, one frame at a time.
struct PacedApp : Zef3dAppBase
{
    void NextFrame() { m_RestedThisFrame = false; }
};

TEST_F(AppDataServiceTest, EachFrameTheSkyFollowsTheWorldCameraAndThePhaseMayChange)
{
    static int s_Entered = 0;
    static bool s_Ready = false;
    s_Entered = 0;
    s_Ready = false;
    ZNGetFlowHooks().IsStateChangeReady = [] { return s_Ready; };
    ZNGetFlowHooks().EnterState = [] {
        ++s_Entered;
        s_Ready = false;
    };
    ZefPtr<AppDataService> service(static_cast<AppDataService*>(AppDataService::sClass.CreateInstance()));
    {
        ErrorReportCapture errors;
        ASSERT_EQ(service->InitScene(), S_OK);
    }
    AppData* data = GetAppData();
    XCamera* world = Camera(data->WorldCamera);
    EXPECT_TRUE(ZefSucceeded(world->SetPosition(XVector3{30.0f, 12.0f, -40.0f})));
    EXPECT_TRUE(ZefSucceeded(world->SetTarget(XVector3{31.0f, 11.0f, -38.0f})));
    data->NetRestart = true;
    PacedApp app;
    // The first frame's rest starts the pace; a loaded machine may take any time from there to the
    // next frame, which then rests only for what is left of its 16 ms.
    const uint64_t start = PlatMonotonicMicroseconds();
    service->UpdateScene(0);
    EXPECT_EQ(s_Entered, 0);
    EXPECT_TRUE(data->NetRestart);
    // The sky camera: the world camera's turn and height, over the origin.
    const XMatrix4& sky = Camera(data->SkyCamera)->GetInverseViewMatrix();
    const XMatrix4& seen = world->GetInverseViewMatrix();
    EXPECT_NEAR(sky.At(3, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(sky.At(3, 1), 12.0f, 1e-3f);
    EXPECT_NEAR(sky.At(3, 2), 0.0f, 1e-3f);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sky.At(r, k), seen.At(r, k), 1e-4f);
    s_Ready = true;
    // The frame cap: the next frame rests in the shell until 16 ms have passed since the last.
    app.NextFrame();
    service->UpdateScene(0);
    EXPECT_GE(PlatMonotonicMicroseconds() - start, (AppDataService::kFrameMs - 1) * 1000u);
    EXPECT_EQ(app.RestFrame(AppDataService::kFrameMs), 0u) << "one rest a frame";
    EXPECT_EQ(s_Entered, 1);
    EXPECT_FALSE(data->NetRestart);
    EXPECT_EQ(app.GetFrameCap(), AppDataService::kFrameMs);
    // "/MAXFPS:25": the frames are 40 ms apart, in the shell's own rest too.
    data->FrameMs = 40;
    app.NextFrame();
    const uint64_t slower = PlatMonotonicMicroseconds();
    service->UpdateScene(0);
    app.NextFrame();
    service->UpdateScene(0);
    EXPECT_GE(PlatMonotonicMicroseconds() - slower, 39u * 1000u);
    EXPECT_EQ(app.GetFrameCap(), 40u);
    data->FrameMs = AppDataService::kFrameMs;
    service->Shutdown();
}

} // namespace

namespace {

// Without a display (no application, no render manager, no graphical resources) the whole
// start-up still runs: a later match runs headless on it, and a wipe asked for then completes at
// once instead of waiting for a picture that cannot come.
TEST_F(AppDataServiceTest, TheStartUpRunsWithoutADisplay)
{
    ZefPtr<BaseTask> root(static_cast<BaseTask*>(AppRootService::sClass.CreateInstance()));
    const TaskId rootId = m_Tasks->AddTask(root.Get());
    ASSERT_NE(rootId, kNoTask);
    ZefPtr<BaseTask> service(static_cast<BaseTask*>(AppDataService::sClass.CreateInstance()));
    {
        ErrorReportCapture errors; // the scratch folder has no banks
        ASSERT_NE(m_Tasks->AddTask(service.Get(), rootId), kNoTask);
    }
    ASSERT_NE(MainServiceStartupLogicEntity::Get(), nullptr);
    EXPECT_GE(MainServiceStartupLogicEntity::Get()->GetStartSteps().size(), 18u);
    MessageNoter* noter = Noter({"TransitionComplete"});
    EXPECT_TRUE(Broadcast("TransitionFadeDown"));
    EXPECT_EQ(noter->Count("TransitionComplete"), 1u);
    for (uint32_t t = 20; t <= 100; t += 20)
        Pass(t);
    EXPECT_EQ(noter->Count("TransitionComplete"), 1u);
}

// The debug aids run only when the switch asks for them, under the application's root.
TEST_F(AppDataServiceTest, TheDebugServiceRunsOnlyWithItsSwitch)
{
    for (const bool on : {false, true}) {
        GetAppData()->DebugServiceOn = on;
        ZefPtr<BaseTask> root(static_cast<BaseTask*>(AppRootService::sClass.CreateInstance()));
        const TaskId rootId = m_Tasks->AddTask(root.Get());
        ASSERT_NE(rootId, kNoTask);
        ZefPtr<BaseTask> service(static_cast<BaseTask*>(AppDataService::sClass.CreateInstance()));
        {
            ErrorReportCapture errors; // the scratch folder has no banks
            ASSERT_NE(m_Tasks->AddTask(service.Get(), rootId), kNoTask);
        }
        DebugService* debug = DebugService::GetInstance();
        ASSERT_EQ(debug != nullptr, on);
        if (debug != nullptr) {
            bool underRoot = false;
            for (TaskId child = m_Tasks->GetFirstChildTask(rootId); child != 0;
                 child = m_Tasks->GetNextSiblingTask(child))
                underRoot = underRoot || child == debug->GetTaskId();
            EXPECT_TRUE(underRoot);
        }
        m_Tasks->RemoveTask(rootId);
        m_Tasks->ReleaseRemovedTasks();
        EXPECT_EQ(DebugService::GetInstance(), nullptr);
    }
    GetAppData()->DebugServiceOn = false;
}

} // namespace

namespace {

// A broken save game, or something that is no file where the save should be, never stops the
// start: the defaults and the settings file take over. A menu file named outside the data
// folders is refused.
TEST_F(AppDataServiceTest, AHostileSaveOrMenuFileIsPassedOver)
{
    struct Case
    {
        const char* Name;
        void (*Make)(const std::string& path);
        int NotAFileLines;
    };
    const Case cases[] = {
        {"garbage", [](const std::string& path) { std::ofstream(path) << "not a bank at all"; }, 0},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, 1},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(UserPath("SaveGame.zef"));
        c.Make(UserPath("SaveGame.zef"));
        WriteFile(std::string("user/") + kZefUserSettingsFileName, "SOFTWARE\\Quorvane\\Vorple\\Language = ITA\n");
        WriteDefaultSave(kLanguageNone);
        ZNReleaseAppData();
        {
            ErrorReportCapture errors;
            AppDataService::LoadSaveGameAndSettings();
            EXPECT_EQ(errors.Occurrences("SaveGame.zef' is not a regular file; the default settings are used\n"),
                      c.NotAFileLines);
        }
        EXPECT_EQ(SavedLanguage(), kLanguageItalian);
        EXPECT_EQ(GetAppData()->Language, kLanguageItalian);
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    }

    GetAppData()->MenuFile = "../outside";
    ZefPtr<AppDataService> service(static_cast<AppDataService*>(AppDataService::sClass.CreateInstance()));
    ErrorReportCapture errors;
    ASSERT_EQ(service->InitScene(), S_OK);
    // One line, and no attempt to read it.
    EXPECT_EQ(errors.Occurrences("Specified menu file ../outside is not a name inside the data folders; refused\n"), 1);
    EXPECT_EQ(errors.Occurrences("outside"), 1);
    service->Shutdown();
}

} // namespace
