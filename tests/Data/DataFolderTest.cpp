// The data folder the build makes from Data/: every bank loads without a single report in its
// XML form and in the object-file form the build saves beside it, and reads the same in both; every built
// asset loads and survives the trip through the XML encoding; the banks hold the records the game
// looks up, of the classes the game expects; and the XML sources pass xmllint.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/RequireTool.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MineFactoryContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/SentryGunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/StarburstPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/described/XContainerLinks.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XMultiStorage.h"
#include "engine/runtime/io/ZefStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kBuilt = ZEF_DATA_DIR;
const fs::path kSources = fs::path(ZEF_SOURCE_DIR) / "Data";
const char* const kBankFolders[] = {"Tweak", "Language"};

// Files under root whose names end in suffix, as paths relative to root, sorted.
std::vector<std::string> FilesEndingIn(const fs::path& root, const std::string& suffix)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(fs::relative(it->path(), root).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> Banks(const fs::path& root)
{
    std::vector<std::string> banks;
    for (const char* folder : kBankFolders)
        for (const std::string& file : FilesEndingIn(root / folder, ".xml"))
            banks.push_back(std::string(folder) + "/" + file);
    return banks;
}

// Built assets: every object file the pipeline made outside the bank folders.
std::vector<std::string> Assets()
{
    std::vector<std::string> assets;
    for (const std::string& file : FilesEndingIn(kBuilt, ".zef"))
        if (std::none_of(std::begin(kBankFolders), std::end(kBankFolders),
                         [&](const char* folder) { return file.rfind(std::string(folder) + "/", 0) == 0; }))
            assets.push_back(file);
    return assets;
}

// The object-file form the build makes beside a bank.
std::string ZefFormOf(const std::string& bank)
{
    return bank.substr(0, bank.size() - 4) + ".zef";
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TestName(const std::string& path)
{
    std::string name;
    for (char c : path)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

ZefPtr<XDataResourceManager> NewManager()
{
    return ZefPtr<XDataResourceManager>(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
}

// A folder of the test's own for the files it writes.
class Scratch
{
public:
    Scratch()
    {
        m_Path = fs::path(::testing::TempDir()) / ("data_folder_" + std::to_string(::getpid()));
        fs::create_directories(m_Path);
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(m_Path, ignored);
    }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }

private:
    fs::path m_Path;
};

// Banks are read and written by the file names the test gives.
class GivenPathsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_Storage = ZefPtr<XFileStorage>(XFileStorage::CreateForGivenPaths());
        ZefPublishDefaultStorage(m_Storage.Get());
    }
    void TearDown() override
    {
        ZefPublishDefaultStorage(nullptr);
        m_Storage.Reset();
        ZefStorageCleanup();
    }

private:
    ZefPtr<XFileStorage> m_Storage;
};
::testing::Environment* const gGivenPaths = ::testing::AddGlobalTestEnvironment(new GivenPathsEnvironment);

// ---------------------------------------------------------------------------------------------
// The folder as a whole

TEST(DataFolder, EveryBankSourceIsBuilt)
{
    const std::vector<std::string> sources = Banks(kSources);
    EXPECT_FALSE(sources.empty()) << "no bank under " << kSources;
    EXPECT_EQ(Banks(kBuilt), sources);
    for (const std::string& bank : sources)
        EXPECT_TRUE(fs::is_regular_file(kBuilt / ZefFormOf(bank))) << "no object-file form of " << bank;
}

TEST(DataFolder, TheBuiltFolderHoldsItsAssets)
{
    EXPECT_FALSE(Assets().empty()) << "no object file under " << kBuilt;
}

TEST(DataFolder, XmlSourcesPassXmllint)
{
    ZEF_REQUIRE(std::system("command -v xmllint >/dev/null 2>&1") == 0, "xmllint is not installed");
    for (const std::string& bank : Banks(kSources)) {
        const std::string command = "xmllint --noout '" + (kSources / bank).string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << bank;
    }
}

// ---------------------------------------------------------------------------------------------
// Each bank, in both encodings

class BankFile : public ::testing::TestWithParam<std::string>
{
protected:
    // Loads the file into a fresh manager's section 9; the load's status and report.
    void Load(XDataResourceManager* m, const std::string& path, uint32_t format)
    {
        ASSERT_EQ(m->LoadBank(path.c_str(), 9, format | kADR_Overwrite), S_OK) << path << "\n" << m->GetLoadReport();
        EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_Ok)) << path << "\n" << m->GetLoadReport();
    }
    // The section as XML, every value's flags included.
    std::string SaveXml(XDataResourceManager* m, const std::string& path)
    {
        EXPECT_EQ(m->SaveBank(path.c_str(), 9, kADR_XmlFormat), S_OK) << path;
        return ReadFile(path);
    }
};

TEST_P(BankFile, LoadsInBothEncodingsWithoutAReport)
{
    Scratch scratch;
    ZefPtr<XDataResourceManager> fromXml = NewManager();
    Load(fromXml.Get(), (kBuilt / GetParam()).string(), kADR_XmlFormat);
    ZefPtr<XDataResourceManager> fromZef = NewManager();
    Load(fromZef.Get(), (kBuilt / ZefFormOf(GetParam())).string(), kADR_BinaryFormat);
    EXPECT_EQ(fromZef->GetResourceCount(), fromXml->GetResourceCount());
    const std::string fromZefText = SaveXml(fromZef.Get(), scratch.File("from_zef.xml"));
    EXPECT_EQ(fromZefText, SaveXml(fromXml.Get(), scratch.File("from_xml.xml"))) << "the encodings read differently";
    // A bank saved again after a load is the bank that was loaded (its id and section aside).
    ZefPtr<XDataResourceManager> again = NewManager();
    Load(again.Get(), scratch.File("from_zef.xml"), kADR_XmlFormat);
    EXPECT_EQ(SaveXml(again.Get(), scratch.File("again.xml")), fromZefText) << "a load changed what is saved";
}

std::string BankTestName(const ::testing::TestParamInfo<std::string>& info)
{
    return TestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Data, BankFile, ::testing::ValuesIn(Banks(kBuilt)), BankTestName);

// ---------------------------------------------------------------------------------------------
// Each built asset, in both encodings

std::string StreamBytes(XMemoryStream* stream)
{
    void* buffer = nullptr;
    uint32_t capacity = 0;
    stream->GetBuffer(&buffer, &capacity);
    return std::string(static_cast<const char*>(buffer), size_t(stream->GetSize()));
}

class AssetFile : public ::testing::TestWithParam<std::string>
{
};

TEST_P(AssetFile, LoadsAndReadsTheSameThroughXml)
{
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(ZefLoadObject((kBuilt / GetParam()).string().c_str(), &loaded), S_OK) << GetParam();
    ZefPtr<ZefObjectBase> root;
    root.Attach(loaded);
    ASSERT_NE(root, nullptr);

    ZefPtr<XMemoryStream> xml(XMemoryStream::Create());
    ZefPtr<XXmlObjectOut> xmlOut(XXmlObjectOut::Create());
    xmlOut->SetStream(xml.Get());
    ASSERT_EQ(xmlOut->WriteReference(root.Get(), "Root"), S_OK);
    xml->Seek(0, kZefSeekSet, nullptr);
    ZefPtr<XXmlObjectIn> xmlIn(XXmlObjectIn::Create());
    xmlIn->SetStream(xml.Get());
    ZefObjectBase* again = nullptr;
    ASSERT_EQ(xmlIn->ReadReference(&again, "Root"), S_OK);
    ZefPtr<ZefObjectBase> reread;
    reread.Attach(again);

    // Both graphs written as object files give the same bytes.
    auto binary = [](ZefObjectBase* object) {
        ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
        ZefPtr<XBinaryObjectOut> out(XBinaryObjectOut::Create());
        out->SetStream(stream.Get());
        EXPECT_EQ(out->WriteReference(object, nullptr), S_OK);
        return StreamBytes(stream.Get());
    };
    EXPECT_EQ(binary(reread.Get()), binary(root.Get())) << GetParam();
}

std::string AssetTestName(const ::testing::TestParamInfo<std::string>& info)
{
    return TestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Data, AssetFile, ::testing::ValuesIn(Assets()), AssetTestName);

// ---------------------------------------------------------------------------------------------
// What the game looks up in the banks

class BankContents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = NewManager();
        for (const std::string& bank : Banks(kBuilt))
            ASSERT_EQ(m_Manager->LoadBank((kBuilt / bank).string().c_str(), 9, kADR_XmlFormat | kADR_Overwrite), S_OK)
                << bank;
    }
    // The record of a container value, or null.
    XContainer* Record(const std::string& name)
    {
        ZefPtr<XDataResource> resource;
        if (ZefFailed(m_Manager->GetResource(XString(name.c_str()), &resource)) || !resource ||
            resource->GetKind() != kDRK_Container)
            return nullptr;
        return resource->GetContainer();
    }
    template <class Class> void ExpectRecordOf(const std::string& name, bool exactly = false)
    {
        XContainer* record = Record(name);
        ASSERT_NE(record, nullptr) << name;
        if (exactly)
            EXPECT_EQ(record->GetClass(), &Class::sClass) << name;
        else
            EXPECT_TRUE(record->GetClass()->IsDerivedFrom(&Class::sClass))
                << name << " holds a " << record->GetClass()->GetName();
    }
    template <class Class> void ExpectNumbered(const char* form, int count)
    {
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, form, i);
            ExpectRecordOf<Class>(name);
        }
    }
    std::string Text(const std::string& name)
    {
        const char* text = nullptr;
        return ZefSucceeded(m_Manager->GetString(XString(name.c_str()), &text)) && text ? text : "";
    }

    ZefPtr<XDataResourceManager> m_Manager;
};

TEST_F(BankContents, EveryMatchRecordAndTemplateExists)
{
    ExpectNumbered<GribDataContainer>("Grib.Data%.2d", 16);
    ExpectNumbered<WeaponInventory>("Inventory.Grib%.2d", 16);
    ExpectNumbered<AIParametersContainer>("AIParams.Grib%.2d", 16);
    ExpectNumbered<TeamDataContainer>("Team.Data%.2d", 4);
    ExpectNumbered<WeaponInventory>("Inventory.Team%.2d", 4);
    ExpectNumbered<TeamPersistDataContainer>("TeamPersist.Data%.2d", 4);
    ExpectNumbered<WeaponInventory>("Inventory.Alliance%.2d", 4);
    ExpectNumbered<WeaponDelays>("Inventory%d.WeaponDelays", 4);
    for (const char* name : {"Inventory.Grib.Default", "Inventory.Team.Default", "Inventory.Alliance.Default"})
        ExpectRecordOf<WeaponInventory>(name);
    ExpectRecordOf<WeaponDelays>("Inventory.WeaponDelays.Default");
    ExpectRecordOf<MineFactoryContainer>("kMineFactoryData");
    int32_t active = -1;
    EXPECT_EQ(m_Manager->GetInt(XString("ActiveGribIndex"), &active), S_OK);
    EXPECT_EQ(active, 0);
}

TEST_F(BankContents, EveryComputerSkillHasItsSet)
{
    for (int level = 1; level <= 5; ++level)
        ExpectRecordOf<AIParametersContainer>("AIParams.CPU" + std::to_string(level));
}

TEST_F(BankContents, WeaponRecordsAreOfTheClassesTheWeaponCodeBinds)
{
    // Payload launchers: the weapon manager makes a payload weapon only for these.
    for (const char* name :
         {"kWeaponBazooka",     "kWeaponGrenade",         "kWeaponClusterGrenade", "kWeaponAirstrike",
          "kWeaponDynamite",    "kWeaponRidoViriVavoziv", "kWeaponBananaBomb",     "kWeaponLandmine",
          "kWeaponGasCanister", "kWeaponOldWoman",        "kWeaponDaredidoRodaze", "kWeaponFatkins",
          "kWeaponScouser",     "kWeaponPoisonArrow",     "kWeaponSuperAirstrike", "kWeaponClusterBomb",
          "kWeaponBananette",   "kWeaponFactoryWeapon",   "kWeaponFactoryCluster", "kWeaponMadCow"})
        ExpectRecordOf<PayloadWeaponPropertiesContainer>(name);
    for (const char* name : {"kWeaponSheep", "kWeaponSuperSheep", "kWeaponOldWoman", "kWeaponScouser", "kWeaponMadCow"})
        ExpectRecordOf<JumpingPayloadWeaponPropertiesContainer>(name);
    ExpectRecordOf<FlyingPayloadWeaponPropertiesContainer>("kWeaponSuperSheep", true);
    ExpectRecordOf<StarburstPayloadWeaponPropertiesContainer>("kWeaponStarburst");
    for (const char* name : {"kWeaponHomingMissile", "kWeaponHomingPidgeon", "kWeaponFactoryHoming"})
        ExpectRecordOf<HomingPayloadWeaponPropertiesContainer>(name);
    for (const char* name : {"kWeaponShotgun", "kWeaponSniperRifle"})
        ExpectRecordOf<GunWeaponPropertiesContainer>(name);
    for (const char* name : {"kWeaponBaseballBat", "kWeaponProd", "kWeaponFirePunch", "kWeaponNoMoreNails"})
        ExpectRecordOf<MeleeWeaponPropertiesContainer>(name);
    ExpectRecordOf<SentryGunWeaponPropertiesContainer>("kWeaponSentryGun");
    for (const char* name : {"kUtilityNinjaRope", "kUtilitySkipGo", "kUtilityRedbull", "kUtilityArmour"})
        ExpectRecordOf<BaseWeaponContainer>(name);
}

TEST_F(BankContents, TheSaveGameDefaultsHoldTheStockListsAndEmptyOwnLists)
{
    ExpectRecordOf<SchemeColective>("DATA.LockedSchemes");
    ExpectRecordOf<SchemeColective>("DATA.Schemes");
    ExpectRecordOf<WeaponFactoryCollective>("DATA.LockedWeapons");
    ExpectRecordOf<WeaponFactoryCollective>("DATA.Weapons");
    auto* locked = static_cast<SchemeColective*>(Record("DATA.LockedSchemes"));
    ASSERT_NE(locked, nullptr);
    EXPECT_GE(locked->m_Schemes.GetCount(), 1u);
    auto* own = static_cast<SchemeColective*>(Record("DATA.Schemes"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m_Schemes.GetCount(), 0u);
    // A new stored team's custom weapon is a stock weapon.
    auto* weapons = static_cast<WeaponFactoryCollective*>(Record("DATA.LockedWeapons"));
    ASSERT_NE(weapons, nullptr);
    ASSERT_GE(weapons->m_Weapons.GetCount(), 1u);
    StoreWeaponFactory* blaster = weapons->m_Weapons[0];
    ASSERT_NE(blaster->m_Weapon.Get(), nullptr);
    EXPECT_TRUE(blaster->m_StockWeapon);
    EXPECT_STREQ(blaster->m_Weapon.Get()->m_Name.c_str(), "FETXT.Factory.Blaster");
}

TEST_F(BankContents, EveryShownNameHasItsEnglishText)
{
    std::vector<std::string> names;
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        XContainer* record = resource->GetKind() == kDRK_Container ? resource->GetContainer() : nullptr;
        if (record != nullptr && record->GetClass()->IsDerivedFrom(&BaseWeaponContainer::sClass))
            names.push_back(static_cast<BaseWeaponContainer*>(record)->m_DisplayName.c_str());
    }
    EXPECT_GE(names.size(), 40u);
    auto* locked = static_cast<SchemeColective*>(Record("DATA.LockedSchemes"));
    ASSERT_NE(locked, nullptr);
    for (uint32_t i = 0; i < locked->m_Schemes.GetCount(); ++i)
        names.push_back(locked->m_Schemes[i]->m_Name.c_str());
    names.push_back("FETXT.Factory.Blaster");
    names.push_back("Lang.Grib");
    for (const std::string& name : names)
        EXPECT_FALSE(Text(name).empty()) << "no English text named " << name;
}

// ---------------------------------------------------------------------------------------------
// The game's own loaders, with the bank folders mounted as the program mounts them

class GameBanks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = ZefGetDefaultStorage();
        m_Folders = ZefPtr<XMultiStorageImpl>(XMultiStorageImpl::Create());
        for (const char* folder : kBankFolders) {
            ZefPtr<XFileStorage> files(XFileStorage::Create(((kBuilt / folder).string() + "/").c_str()));
            ASSERT_EQ(m_Folders->AddStorage(files.Get()), S_OK);
        }
        // The default storage is taken once; dropping it makes the next use take ours.
        ZefStorageCleanup();
        ZefPublishDefaultStorage(m_Folders.Get());
        m_Manager = ZefGetDataResourceManager();
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->Reset();
    }
    void TearDown() override
    {
        ZNReleaseGameDataHandles();
        ZNSetCurrentLanguage(kLanguageCurrent);
        if (m_Manager != nullptr)
            m_Manager->Reset();
        ZefStorageCleanup();
        ZefPublishDefaultStorage(m_Previous);
    }

    XStorage* m_Previous = nullptr;
    ZefPtr<XMultiStorageImpl> m_Folders;
    XDataResourceManager* m_Manager = nullptr;
};

TEST_F(GameBanks, TheGameFindsItsBanksByNameAndFillsItsCaches)
{
    for (uint32_t id : {kDB_Local, kDB_WeapTwk, kDB_AITwk})
        EXPECT_EQ(ZNLoadDataBankByIndex(id, kADR_XmlFormat), S_OK) << ZNGetDataBankName(id);
    EXPECT_EQ(ZNLoadDataBank("DefSave", kDB_SaveGame, kADR_XmlFormat), S_OK);
    // The language loaders try the object file first, then the XML form.
    EXPECT_EQ(ZNLoadLanguageBank(0), S_OK);
    EXPECT_EQ(ZNLoadFrontEndLanguageBank(kLanguageCurrent), S_OK);
    EXPECT_EQ(ZNLoadLevelLanguageBank(kLanguageCurrent), S_OK);
    EXPECT_EQ(ZNLoadLoadingLanguageBank(kLanguageCurrent), S_OK);

    ZNCacheGameDataHandles();
    for (int32_t grib = 0; grib < 16; ++grib) {
        EXPECT_NE(ZNGetGribData(grib), nullptr) << grib;
        EXPECT_NE(ZNGetGribAIParams(grib), nullptr) << grib;
    }
    for (int32_t team = 0; team < 4; ++team) {
        EXPECT_NE(ZNGetTeamData(team), nullptr) << team;
        EXPECT_NE(ZNGetTeamPersistData(team), nullptr) << team;
        EXPECT_NE(ZNGetAllianceInventory(team), nullptr) << team;
    }
    // Until a match fills the inventories from its scheme, nobody holds anything.
    EXPECT_EQ(ZNGetAvailableWeaponCount(0, kWeaponBazooka), 0);
}

} // namespace
