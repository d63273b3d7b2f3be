// The data folder the build makes from Data/: every bank loads without a single report in its
// XML form and in the object-file form the build saves beside it, and reads the same in both; every built
// asset loads and survives the trip through the XML encoding; the banks hold the records the game
// looks up, of the classes the game expects; and the XML sources pass xmllint.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RequireTool.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GraveStyles.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/player/InputEventMappingContainer.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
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
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/data/weapons/WeaponPanelGrid.h"
#include "code/brantle/data/world/ChaseCameraPropertiesContainer.h"
#include "code/brantle/data/world/EFMV_GribEventContainers.h"
#include "code/brantle/data/world/EffectDetailsContainer.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/data/world/SimpleCameraContainer.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/InputConversionService.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "code/brantle/frontend/ZNFE_BaseMenu.h"
#include "code/brantle/frontend/ZNFE_BorderLayout.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandLevelFile.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XContainerLinks.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XMultiStorage.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/io/ZefSourceStamp.h"
#include "engine/runtime/io/ZefStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kBuilt = ZEF_DATA_DIR;
const fs::path kSources = fs::path(ZEF_SOURCE_DIR) / "Data";
const char* const kBankFolders[] = {"Tweak", "Language", "databanks"};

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

// Built assets: every object file the pipeline made outside the bank folders, and the level
// landscapes.
std::vector<std::string> Assets()
{
    std::vector<std::string> assets;
    for (const std::string& file : FilesEndingIn(kBuilt, ".zef"))
        if (std::none_of(std::begin(kBankFolders), std::end(kBankFolders),
                         [&](const char* folder) { return file.rfind(std::string(folder) + "/", 0) == 0; }))
            assets.push_back(file);
    for (const std::string& file : FilesEndingIn(kBuilt / "Maps", ".xan"))
        assets.push_back("Maps/" + file);
    return assets;
}

// The level names of the descriptions in Data/Maps ("Greenhill" for Maps/Greenhill.txt).
std::vector<std::string> Levels()
{
    std::vector<std::string> levels;
    for (const std::string& file : FilesEndingIn(kSources / "Maps", ".txt"))
        if (file.find('/') == std::string::npos)
            levels.push_back(file.substr(0, file.size() - 4));
    return levels;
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
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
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
    for (const std::string& bank : sources) {
        EXPECT_TRUE(fs::is_regular_file(kBuilt / ZefFormOf(bank))) << "no object-file form of " << bank;
    }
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
    for (const std::string& level : Levels()) {
        const std::string command = "xmllint --noout '" + (kBuilt / "Maps" / (level + ".xan.xml")).string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << level;
    }
}

// Each level description gives a landscape in both forms, which the game's reader takes as a
// level, and a heightmap of 100 x 100 heights and blends.
TEST(DataFolder, EveryLevelHasItsLandscapeAndHeightmap)
{
    const std::vector<std::string> levels = Levels();
    ASSERT_FALSE(levels.empty());
    for (const std::string& level : levels) {
        for (const char* form : {".xan", ".xan.xml"}) {
            const fs::path path = kBuilt / "Maps" / (level + form);
            const std::string bytes = ReadFile(path);
            ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
            ASSERT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), nullptr), S_OK);
            EXPECT_TRUE(ZefSucceeded(stream->Seek(0, kZefSeekSet, nullptr)));
            ZefPtr<LandFrameStore> root;
            EXPECT_EQ(ReadLandscapeStream(stream.Get(), path.c_str(), &root), S_OK) << path;
        }
        EXPECT_EQ(fs::file_size(kBuilt / "Maps" / (level + ".hmp")), 50000u) << level;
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
    // A copy without the object file beside it, so that the XML itself is read.
    fs::copy_file(kBuilt / GetParam(), scratch.File("bank.xml"), fs::copy_options::overwrite_existing);
    ZefPtr<XDataResourceManager> fromXml = NewManager();
    Load(fromXml.Get(), scratch.File("bank.xml"), kADR_XmlFormat);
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

// The game reads a bank's object file in place of its XML when the object file is stamped with
// the XML's bytes: the build stamps every one, so no bank of the data folder is read as XML.
TEST_P(BankFile, TheObjectFileIsStampedWithTheXml)
{
    const std::string xml = ReadFile(kBuilt / GetParam());
    const std::string zef = ReadFile(kBuilt / ZefFormOf(GetParam()));
    const auto* bytes = reinterpret_cast<const uint8_t*>(zef.data());
    size_t body = 0;
    ASSERT_EQ(ZefCheckChecksumTrailer(bytes, zef.size(), &body), ZefChecksumCheck::Intact);
    ZefSourceStamp stamp;
    size_t rest = 0;
    ASSERT_TRUE(ZefFindSourceStamp(bytes, body, &stamp, &rest)) << "the XML's values are listed otherwise";
    EXPECT_TRUE(stamp == ZefMakeSourceStamp(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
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
    EXPECT_EQ(stream->GetBuffer(&buffer, &capacity), S_OK);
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
    EXPECT_EQ(xmlOut->SetStream(xml.Get()), S_OK);
    ASSERT_EQ(xmlOut->WriteReference(root.Get(), "Root"), S_OK);
    EXPECT_EQ(xml->Seek(0, kZefSeekSet, nullptr), S_OK);
    ZefPtr<XXmlObjectIn> xmlIn(XXmlObjectIn::Create());
    EXPECT_EQ(xmlIn->SetStream(xml.Get()), S_OK);
    ZefObjectBase* again = nullptr;
    ASSERT_EQ(xmlIn->ReadReference(&again, "Root"), S_OK);
    ZefPtr<ZefObjectBase> reread;
    reread.Attach(again);

    // Both graphs written as object files give the same bytes.
    auto binary = [](ZefObjectBase* object) {
        ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
        ZefPtr<XBinaryObjectOut> out(XBinaryObjectOut::Create());
        EXPECT_EQ(out->SetStream(stream.Get()), S_OK);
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

// Each level has its level bank, loaded into the level section when it starts: a theme and a
// time of day the game knows, and a material file of six texture names per material row.
// A phase change reloads the tweak bank from its file but keeps the Local bank: the level and time
// of day the player chose live in Local, so the next round of a game still plays them.
TEST(DataFolder, ThePlayersLevelChoiceOutlivesAReloadedTweakBank)
{
    for (const char* name : {"ZND.Level.Current", "ZND.Level.TimeOfDay"}) {
        for (const auto& [bank, holds] : {std::pair<const char*, bool>{"Tweak/Local.xml", true},
                                          std::pair<const char*, bool>{"Tweak/Tweak.xml", false}}) {
            ZefPtr<XDataResourceManager> m = NewManager();
            ASSERT_EQ(m->LoadBank((kBuilt / bank).string().c_str(), 9, kADR_XmlFormat | kADR_Overwrite), S_OK) << bank;
            ZefPtr<XDataResource> value;
            EXPECT_EQ(ZefSucceeded(m->GetResource(XString(name), &value)) && value, holds) << name << " in " << bank;
        }
    }
}

TEST(DataFolder, EveryLevelHasItsLevelBank)
{
    const std::vector<std::string> levels = Levels();
    ASSERT_FALSE(levels.empty());
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        ZefPtr<XDataResourceManager> manager = NewManager();
        const fs::path bank = kBuilt / "databanks" / (level + ".xml");
        ASSERT_EQ(manager->LoadBank(bank.string().c_str(), 18, kADR_XmlFormat | kADR_Overwrite), S_OK);
        auto text = [&](const char* name) {
            const char* value = nullptr;
            return ZefSucceeded(manager->GetString(XString(name), &value)) && value != nullptr ? std::string(value)
                                                                                               : std::string();
        };
        const std::string theme = text("Databank.Theme");
        EXPECT_TRUE(theme == "ARABIAN" || theme == "BUILDING" || theme == "CAMELOT" || theme == "PREHISTORIC" ||
                    theme == "WILDWEST")
            << theme;
        const std::string time = text("Databank.TimeOfDay");
        EXPECT_TRUE(time == "DAY" || time == "EVENING" || time == "NIGHT") << time;
        std::ifstream materials(kBuilt / text("Databank.MaterialFile"), std::ios::binary);
        ASSERT_TRUE(materials) << text("Databank.MaterialFile");
        int rows = 0;
        for (std::string row; std::getline(materials, row); ++rows)
            EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 5) << row;
        EXPECT_GE(rows, 6) << "a row for each material the levels use (0 to 5)";
    }
}

// ---------------------------------------------------------------------------------------------
// What the game looks up in the banks

class BankContents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = NewManager();
        for (const std::string& bank : Banks(kBuilt)) {
            ASSERT_EQ(m_Manager->LoadBank((kBuilt / bank).string().c_str(), 9, kADR_XmlFormat | kADR_Overwrite), S_OK)
                << bank;
        }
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
        if (exactly) {
            EXPECT_EQ(record->GetClass(), &Class::sClass) << name;
        } else {
            EXPECT_TRUE(record->GetClass()->IsDerivedFrom(&Class::sClass))
                << name << " holds a " << record->GetClass()->GetName();
        }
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

// The Gribs' acting scenes: each movie of the acting bank is filed by the scene manager under the
// acting event its name begins with, its tracks' tags a complete cast, and its actor says a line
// of the speech banks; the bank holds scenes for a crate collected, a miss and a victory.
TEST_F(BankContents, TheActingScenesAreFiledUnderTheirEvents)
{
    ZefPtr<ZNSceneManagerService> scenes(
        static_cast<ZNSceneManagerService*>(ZNSceneManagerService::sClass.CreateInstance()));
    ASSERT_TRUE(scenes);
    const std::string speech = ReadFile(fs::path(ZEF_SOURCE_DIR) / "Data" / "Audio" / "Speech.txt");
    uint32_t filed = 0;
    for (const char* name : {"Collect1.Mine", "Missed1.Disbelief", "Victory1.Cheer"}) {
        SCOPED_TRACE(name);
        XContainer* record = Record(name);
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->GetClass()->IsDerivedFrom(&EFMV_MovieContainer::sClass));
        const auto* movie = static_cast<const EFMV_MovieContainer*>(record);
        std::vector<std::string> cast;
        for (uint32_t i = 0; i < movie->m_Track.GetCount(); ++i) {
            cast.emplace_back(movie->m_Track[i]->m_Tag.c_str());
            for (uint32_t e = 0; e < movie->m_Track[i]->m_Event.GetCount(); ++e) {
                EFMV_BaseEventContainer* event = movie->m_Track[i]->m_Event[e];
                if (event->GetClass()->IsDerivedFrom(&EFMV_TriggerSpeechEventContainer::sClass)) {
                    const std::string phrase = static_cast<EFMV_TriggerSpeechEventContainer*>(event)->m_Speech.c_str();
                    EXPECT_NE(speech.find("line " + phrase + " "), std::string::npos) << phrase;
                }
            }
        }
        ASSERT_EQ(scenes->FileScene(name, cast), S_OK);
        int32_t event = -1;
        for (int32_t k = 0; k < kActingEventCount; ++k)
            if (std::strncmp(name, ActingEventName(k), std::strlen(ActingEventName(k))) == 0)
                event = k;
        ASSERT_GE(event, 0);
        bool found = false;
        for (const SceneEntry& scene : scenes->GetScenes(event))
            found = found || std::strcmp(scene.Name.c_str(), name) == 0;
        EXPECT_TRUE(found);
        ++filed;
    }
    EXPECT_EQ(filed, 3u);
}

TEST_F(BankContents, TheCommandLinesLevelIsARandomLandOfTheThemeGiven)
{
    // "/THEME" alone: the set-up sends "FE.SetLevel" "Test"; the record names no land file and no
    // theme of its own, so the theme given picks the random land, with the standard script.
    XContainer* record = Record("Test");
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass));
    auto* level = static_cast<ZNFE_LevelDetails*>(record);
    EXPECT_EQ(std::string(level->GetLevel_FileName().c_str()), "");
    EXPECT_EQ(std::string(level->GetLevel_ScriptName().c_str()), "stdvs");
    EXPECT_EQ(level->GetTheme_Type(), kTT_PreSelectedTheme);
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

// The factory's dropped weapons start from the stock chatter bomb, which is named by a text id.
TEST_F(BankContents, TheStockChatterBombIsADroppedWeaponNamedByItsText)
{
    auto* weapons = static_cast<WeaponFactoryCollective*>(Record("DATA.LockedWeapons"));
    ASSERT_NE(weapons, nullptr);
    const StoreWeaponFactory* chatter = nullptr;
    for (uint32_t i = 0; i < weapons->m_Weapons.GetCount(); ++i)
        if (weapons->m_Weapons[i]->m_Weapon.Get() != nullptr &&
            weapons->m_Weapons[i]->m_Weapon.Get()->m_Name == "FETXT.ChatterBomb")
            chatter = weapons->m_Weapons[i];
    ASSERT_NE(chatter, nullptr);
    EXPECT_TRUE(chatter->m_StockWeapon);
    ASSERT_NE(chatter->m_Cluster.Get(), nullptr);
    EXPECT_EQ(chatter->m_Weapon.Get()->GetProjectileLaunchType(), kWL_Dropped);
    EXPECT_EQ(chatter->m_Weapon.Get()->GetDetonate(), kWD_Fused);
    EXPECT_EQ(chatter->m_Cluster.Get()->GetType(), kWT_Cluster);
}

// The scheme editor steps an item's crate chance by 10 between 0 and 100: every scheme and menu
// value the banks start it from sits on that scale, or the first step lands between marks.
TEST_F(BankContents, EveryStartingCrateChanceSitsOnTheEditorsScale)
{
    std::vector<std::pair<std::string, SchemeData*>> schemes;
    auto* locked = static_cast<SchemeColective*>(Record("DATA.LockedSchemes"));
    ASSERT_NE(locked, nullptr);
    for (uint32_t i = 0; i < locked->m_Schemes.GetCount(); ++i)
        schemes.emplace_back("DATA.LockedSchemes " + std::to_string(i), locked->m_Schemes[i]);
    for (const char* name : {"ZND.DefaultSchemeData", "GM.SchemeData"}) {
        ExpectRecordOf<SchemeData>(name);
        schemes.emplace_back(name, static_cast<SchemeData*>(Record(name)));
    }
    size_t checked = 0;
    for (auto& [name, scheme] : schemes) {
        ASSERT_NE(scheme, nullptr) << name;
        for (uint32_t id = 0; id < kInventorySize; ++id)
            if (const WeaponSettingsData* settings = scheme->GetWeaponSettings(id); settings != nullptr) {
                EXPECT_EQ(settings->m_Crate % 10, 0) << name << " item " << id;
                EXPECT_TRUE(settings->m_Crate >= 0 && settings->m_Crate <= 100) << name << " item " << id;
                ++checked;
            }
    }
    for (const char* name : {"Q.Baz", "Q.Sheep", "Q.Star"}) {
        ExpectRecordOf<WeaponSettingsData>(name);
        auto* settings = static_cast<WeaponSettingsData*>(Record(name));
        ASSERT_NE(settings, nullptr) << name;
        EXPECT_EQ(settings->m_Crate % 10, 0) << name;
    }
    EXPECT_GT(checked, 100u);
}

TEST_F(BankContents, EveryCameraRecordTheWeaponsNameIsOfTheKindItsCameraReads)
{
    // The payloads start the camera the record's class asks for; the entity cameras read theirs.
    for (const char* name : {"ShoulderCamera", "NinjaCamera", "GirderCamera"})
        ExpectRecordOf<OccludingCameraPropertiesContainer>(name);
    ExpectRecordOf<ChaseCameraPropertiesContainer>("HomingMissileChaseCamera");
    for (const char* name : {"HomingMissileFlyCamera", "SuperSheepFlyCamera", "StarburstCamera", "FallCamera"})
        ExpectRecordOf<FlyCameraPropertiesContainer>(name);
    ExpectRecordOf<TrackCameraContainer>("FatkinsTrackCamera");
    for (const char* name : {"FloodCamera", "MineFactoryCamera", "AlienAbductionCamera"})
        ExpectRecordOf<SimpleCameraContainer>(name);
    // And any a weapon record lists.
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        XContainer* record = resource->GetKind() == kDRK_Container ? resource->GetContainer() : nullptr;
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass))
            continue;
        const auto* payload = static_cast<PayloadWeaponPropertiesContainer*>(record);
        for (uint32_t i = 0; i < payload->m_CameraId.GetCount(); ++i)
            EXPECT_NE(Record(payload->m_CameraId[i].c_str()), nullptr)
                << resource->GetName() << " names the camera " << payload->m_CameraId[i].c_str();
    }
}

TEST_F(BankContents, AFreshUserHasTheDefaultControlsInThePagesPlaces)
{
    // The controller pages count the controls by place; a fresh user's bindings and the ones the
    // pages restore are the same.
    struct Row
    {
        uint32_t Place;
        const char* Label;
        const char* Message;
        InputMappingTypeEnum Type;
        uint32_t Key;
    };
    const Row rows[] = {
        {0, "FETXT.Control.Forwards", "Input.MoveForward", kIM_Keyboard, 17},
        {4, "FETXT.Control.Jump", "Input.Jump", kIM_Keyboard, 28},
        {5, "FETXT.Control.RollLeft", "Fly.Roll.Left.", kIM_Keyboard, 16},
        {11, "FETXT.Control.Fire", "Input.Fire", kIM_Keyboard, 57},
        {17, "FETXT.Control.ZoomIn", "Camera.ZoomIn", kIM_MouseButton, 9},
        {21, "FETXT.Control.Sensitivity", "", kIM_MouseSensitivity, 50},
        {23, "FETXT.Control.Backflip", "", kIM_BackFlip, 0},
        {24, "FETXT.Control.Vibration", "", kIM_Vibration, 1},
        {27, "FETXT.Control.Inventory", "Input.OpenPanelPressed", kIM_Keyboard, 23}, // I, then the right button
        {34, "FETXT.Control.InvertYFP", "", kIM_InvertYFP, 0},
        {38, "FETXT.Control.Taunt", "Input.TauntPressed", kIM_Keyboard, 20},
        {39, "FETXT.Control.MenuUp", "Input.Menu.Up", kIM_JoystickAxis, 1},
        {44, "FETXT.Control.MenuCancel", "Input.Menu.Cancel", kIM_JoystickButton, 1},
    };
    for (const char* name : {"InputMapping", "DefInputMapping"}) {
        ExpectRecordOf<InputMappingDetails>(name);
        const auto* mapping = static_cast<InputMappingDetails*>(Record(name));
        ASSERT_NE(mapping, nullptr);
        ASSERT_EQ(mapping->m_InputEventMappings.GetCount(), 45u) << name;
        for (const Row& row : rows) {
            const InputEventMappingContainer* control = mapping->m_InputEventMappings[row.Place];
            EXPECT_STREQ(control->GetFEResourceID().GetText(), row.Label) << name << " " << row.Place;
            EXPECT_STREQ(control->GetMessage().GetText(), row.Message) << name << " " << row.Place;
            ASSERT_NE(control->m_InputMappings.GetCount(), 0u) << row.Label;
            EXPECT_EQ(control->m_InputMappings[0]->GetType(), row.Type) << row.Label;
            EXPECT_EQ(control->m_InputMappings[0]->GetKey(), row.Key) << row.Label;
            if (row.Place == 27) {
                // The weapon panel opens from the keyboard and, as before, from the right mouse button.
                ASSERT_EQ(control->m_InputMappings.GetCount(), 3u);
                EXPECT_EQ(control->m_InputMappings[1]->GetType(), kIM_MouseButton);
                EXPECT_EQ(control->m_InputMappings[1]->GetKey(), 2u);
            }
            // Every label is a text the bindings' names are written to.
            const char* text = nullptr;
            EXPECT_EQ(m_Manager->GetString(XString(row.Label), &text), S_OK) << row.Label;
        }
    }
}

TEST_F(BankContents, TheControllerPagesShowTheControlsOfTheirPlaces)
{
    // The places of each page, as the set-up data service marks the pages with unbound controls.
    const std::vector<std::vector<uint32_t>> places = {{0, 1, 2, 3, 4, 5, 6, 23},        {7, 8, 9, 10, 11, 12, 36, 38},
                                                       {13, 14, 15, 16, 17, 18, 22, 35}, {19, 20, 27, 37},
                                                       {39, 40, 41, 42, 43, 44},         {21, 32, 33, 34}};
    const auto* mapping = static_cast<InputMappingDetails*>(Record("DefInputMapping"));
    ASSERT_NE(mapping, nullptr);
    for (uint32_t page = 0; page < places.size(); ++page) {
        const std::string name = "ZNFE.ControlsPC" + std::to_string(page + 1);
        const auto* holder = dynamic_cast<ZNFE_BaseItemDesc*>(Record(name));
        ASSERT_NE(holder, nullptr) << name;
        EXPECT_STREQ(holder->m_ItemName.c_str(), ("PC Controller Page" + std::to_string(page + 1)).c_str());
        std::vector<std::string> shown;
        for (uint32_t i = 0; i < holder->m_ChildrenItems.GetCount(); ++i) {
            const auto* button = dynamic_cast<ZNFE_MenuButtonDesc*>(holder->m_ChildrenItems[i]);
            const auto* value = dynamic_cast<ZNFE_TextBoxDesc*>(holder->m_ChildrenItems[i]);
            if (value != nullptr)
                shown.push_back(value->m_TextGameDataId.c_str());
            if (button != nullptr) {
                EXPECT_FALSE(Text(button->m_ResourceName.c_str()).empty()) << button->m_ResourceName.c_str();
            }
        }
        std::vector<std::string> expected;
        for (uint32_t place : places[page])
            expected.push_back(mapping->m_InputEventMappings[place]->GetFEResourceID().GetText());
        EXPECT_EQ(shown, expected) << name;
    }
    ExpectRecordOf<ZNFE_MenuDescription>("ZNFE.ControlsPC");
}

// A key that moves to a named item finds the first item of that name, so every item a menu's
// keys move to must be the only one of its name that cannot take the focus: a heading of the same
// name kept the host screen's title box out of reach of the keys.
TEST_F(BankContents, EveryItemTheMenuKeysMoveToCanTakeTheFocus)
{
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    uint32_t menus = 0;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        if (!resource || resource->GetKind() != kDRK_Container)
            continue;
        const auto* menu = dynamic_cast<const ZNFE_BaseItemDesc*>(resource->GetContainer());
        if (menu == nullptr || menu->m_ChildrenItems.GetCount() == 0)
            continue;
        ++menus;
        std::multimap<std::string, const ZNFE_BaseItemDesc*> byName;
        std::vector<const ZNFE_BaseInputItemDesc*> inputs;
        std::function<void(const ZNFE_BaseItemDesc*)> walk = [&](const ZNFE_BaseItemDesc* item) {
            for (uint32_t i = 0; i < item->m_ChildrenItems.GetCount(); ++i) {
                const ZNFE_BaseItemDesc* child = item->m_ChildrenItems[i];
                if (child == nullptr)
                    continue;
                byName.emplace(child->m_ItemName.c_str(), child);
                if (const auto* input = dynamic_cast<const ZNFE_BaseInputItemDesc*>(child))
                    inputs.push_back(input);
                walk(child);
            }
        };
        walk(menu);
        for (const ZNFE_BaseInputItemDesc* input : inputs) {
            for (const XString* to :
                 {&input->m_Navigate_Up, &input->m_Navigate_Down, &input->m_Navigate_Left, &input->m_Navigate_Right}) {
                const std::string name = to->c_str() != nullptr ? to->c_str() : "";
                if (name.empty() || name[0] == '+')
                    continue; // none, or named by a value at run time
                const auto [first, last] = byName.equal_range(name);
                for (auto at = first; at != last; ++at)
                    EXPECT_NE(dynamic_cast<const ZNFE_BaseInputItemDesc*>(at->second), nullptr)
                        << resource->GetName() << ": " << input->m_ItemName.c_str() << " moves to " << name
                        << ", which is also the name of an item without focus";
            }
        }
    }
    EXPECT_GT(menus, 20u);
}

// The on-screen keyboard shows what is being typed above its keys: every box but a chat line, which
// goes on typing in its console, hands it a title (the Grib names had none).
TEST_F(BankContents, EveryBoxTheKeyboardTypesForNamesItsTitle)
{
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    uint32_t boxes = 0;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        if (!resource || resource->GetKind() != kDRK_Container)
            continue;
        const auto* menu = dynamic_cast<const ZNFE_BaseItemDesc*>(resource->GetContainer());
        if (menu == nullptr)
            continue;
        std::function<void(const ZNFE_BaseItemDesc*)> walk = [&](const ZNFE_BaseItemDesc* item) {
            for (uint32_t i = 0; i < item->m_ChildrenItems.GetCount(); ++i) {
                const ZNFE_BaseItemDesc* child = item->m_ChildrenItems[i];
                if (child == nullptr)
                    continue;
                const auto* box = dynamic_cast<const ZNFE_TextEditBoxDesc*>(child);
                if (box != nullptr && std::strstr(box->m_ItemName.c_str(), "Chat") == nullptr) {
                    ++boxes;
                    EXPECT_FALSE(Text(box->m_SoftwareKeyboardTitleID.c_str()).empty())
                        << resource->GetName() << ": " << box->m_ItemName.c_str();
                }
                walk(child);
            }
        };
        walk(menu);
    }
    EXPECT_GE(boxes, 9u); // six Grib names, a team's, a weapon's, a hosted game's and a password
}

// Escape on a menu does what its Back button does: the scheme editor's Escape dropped the changes
// its Back button keeps.
TEST_F(BankContents, EscapeLeavesAMenuAsItsBackButtonDoes)
{
    const auto list = [](const MFieldArray<XString>& actions) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < actions.GetCount(); ++i)
            out.emplace_back(actions[i].c_str() != nullptr ? actions[i].c_str() : "");
        return out;
    };
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    uint32_t checked = 0;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        if (!resource || resource->GetKind() != kDRK_Container)
            continue;
        const auto* menu = dynamic_cast<const ZNFE_MenuDescription*>(resource->GetContainer());
        if (menu == nullptr)
            continue;
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i) {
            const auto* back = dynamic_cast<const ZNFE_MenuButtonDesc*>(menu->m_ChildrenItems[i]);
            if (back == nullptr || std::string(back->m_ItemName.c_str()) != "Back")
                continue;
            ++checked;
            EXPECT_EQ(list(menu->m_Messages_CancelPressed), list(back->m_Messages_Selected)) << resource->GetName();
        }
    }
    EXPECT_GT(checked, 5u);
}

// A list's frame pads its box by 12 units each way; the weapon factory's list ran off the screen's
// left edge (the menus' screen is 640 units wide, centred on 0).
TEST_F(BankContents, EveryMenusListFrameStaysOnTheScreen)
{
    constexpr float kListFramePadding = 12.0f;
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    uint32_t checked = 0;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        if (!resource || resource->GetKind() != kDRK_Container)
            continue;
        const auto* menu = dynamic_cast<const ZNFE_MenuDescription*>(resource->GetContainer());
        if (menu == nullptr)
            continue;
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i) {
            const auto* list = dynamic_cast<const ZNFE_ListControlDesc*>(menu->m_ChildrenItems[i]);
            if (list == nullptr)
                continue;
            ++checked;
            EXPECT_LE(std::fabs(list->m_Position.x) + list->m_Scale.x + kListFramePadding, 320.0f)
                << resource->GetName() << ": " << list->m_ItemName.c_str();
        }
    }
    EXPECT_GT(checked, 5u);
}

// A title shrinks its text to its own width: a pop-up's title wider than the pop-up's paper ran
// out over the paper's edges ("Choose a custom weapon").
// The items under a descriptor built as plain items (menus as menus), for the menu to measure.
void BuildPlainItems(ZNFE_BaseItem& parent, ZNFE_BaseItemDesc& descriptor, int depth,
                     std::vector<std::unique_ptr<ZNFE_BaseItem>>* items)
{
    for (uint32_t i = 0; depth < kZNFE_MaxItemDepth && i < descriptor.m_ChildrenItems.GetCount(); ++i) {
        ZNFE_BaseItemDesc* child = descriptor.m_ChildrenItems[i];
        if (child == nullptr)
            continue;
        const bool menu = child->GetClass()->IsDerivedFrom(&ZNFE_MenuDescription::sClass);
        items->push_back(menu ? std::make_unique<ZNFE_BaseMenu>() : std::make_unique<ZNFE_BaseItem>());
        ZNFE_BaseItem& item = *items->back();
        item.SetDescription(child);
        parent.AddChild(&item);
        BuildPlainItems(item, *child, depth + 1, items);
    }
}

TEST_F(BankContents, APopUpsTitleFitsOnItsPaper)
{
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    uint32_t checked = 0;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        if (!resource || resource->GetKind() != kDRK_Container)
            continue;
        auto* popUp = dynamic_cast<ZNFE_MenuDescription*>(resource->GetContainer());
        if (popUp == nullptr || popUp->m_BorderType == kMT_NoBorder || popUp->m_Scale.x <= 0.0f)
            continue;
        // The paper as the game sizes it (an auto-sized one by the pop-up's items).
        std::vector<std::unique_ptr<ZNFE_BaseItem>> items;
        ZNFE_BaseMenu menu;
        menu.SetDescription(popUp);
        BuildPlainItems(menu, *popUp, 1, &items);
        const ZNFE_FrameBox paper = menu.GetFrameBox();
        for (uint32_t i = 0; i < popUp->m_ChildrenItems.GetCount(); ++i) {
            const auto* title = dynamic_cast<const ZNFE_TitleControlDesc*>(popUp->m_ChildrenItems[i]);
            if (title == nullptr || title->m_TextResourceID.IsEmpty())
                continue;
            ++checked;
            // Clear of the paper's rim, which is drawn inside the paper's own width.
            EXPECT_LE(std::fabs(title->m_Position.x - paper.X) + title->m_Scale.x, paper.W - 20.0f)
                << resource->GetName();
        }
    }
    EXPECT_GT(checked, 5u);
}

// A value box's text strip frame pads round the box: boxes in one column placed closer than their
// frames overlapped the rows above and below them (the sound options, the controller pages).
TEST_F(BankContents, FramedValueBoxesOfAMenuStayApart)
{
    struct Box
    {
        std::string Name;
        float Left, Right, Bottom, Top;
    };
    const auto framed = [](const ZNFE_TextBoxDesc* box) {
        switch (box->m_Border_Normal) {
        case kMT_TextNormalBorder:
        case kMT_TextDisabledBorder:
        case kMT_TextEditBorder:
        case kMT_TextHighlightBorder:
        case kMT_TextActiveBorder:
            return true;
        default:
            return false;
        }
    };
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    uint32_t checked = 0;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        if (!resource || resource->GetKind() != kDRK_Container)
            continue;
        const auto* holder = dynamic_cast<const ZNFE_BaseItemDesc*>(resource->GetContainer());
        if (holder == nullptr)
            continue;
        std::vector<Box> boxes;
        for (uint32_t i = 0; i < holder->m_ChildrenItems.GetCount(); ++i) {
            const auto* box = dynamic_cast<const ZNFE_TextBoxDesc*>(holder->m_ChildrenItems[i]);
            if (box == nullptr || !framed(box))
                continue;
            const ZNFE_FrameGrid g =
                ZNFE_LayoutFrameGrid(ZNFE_FrameShape::TextStrip, box->m_Scale.x, box->m_Scale.y, 0.0f, false);
            const XVector3 at = box->m_Position;
            boxes.push_back({box->m_ItemName.c_str(), at.x + g.X[0], at.x + g.X[3], at.y + g.Y[1], at.y + g.Y[0]});
        }
        for (size_t a = 0; a < boxes.size(); ++a)
            for (size_t b = a + 1; b < boxes.size(); ++b) {
                ++checked;
                const float across = std::min(boxes[a].Right, boxes[b].Right) - std::max(boxes[a].Left, boxes[b].Left);
                const float down = std::min(boxes[a].Top, boxes[b].Top) - std::max(boxes[a].Bottom, boxes[b].Bottom);
                EXPECT_FALSE(across > 1.0f && down > 1.0f) << resource->GetName() << ": " << boxes[a].Name << " and "
                                                           << boxes[b].Name << " overlap by " << down;
            }
    }
    EXPECT_GT(checked, 0u);
}

// The LAN game preview's lines show values the browser sets: a value missing from the banks
// cannot be set and showed as its own name.
TEST_F(BankContents, TheGamePreviewShowsValuesOfTheBanks)
{
    const auto* preview = dynamic_cast<ZNFE_BaseItemDesc*>(Record("ZNNET.MainMenu.GamePreview"));
    ASSERT_NE(preview, nullptr);
    uint32_t values = 0;
    for (uint32_t i = 0; i < preview->m_ChildrenItems.GetCount(); ++i) {
        const auto* line = dynamic_cast<ZNFE_TextBoxDesc*>(preview->m_ChildrenItems[i]);
        if (line == nullptr || std::strncmp(line->m_TextGameDataId.c_str(), "ZNNET.", 6) != 0)
            continue;
        ++values;
        ZefPtr<XDataResource> value;
        EXPECT_TRUE(ZefSucceeded(m_Manager->GetResource(line->m_TextGameDataId, &value)) && value &&
                    value->GetKind() == kDRK_String)
            << line->m_TextGameDataId.c_str();
    }
    EXPECT_EQ(values, 5u);
}

// The pop-ups the front end opens by name: the capture of a new binding holds the item that
// listens for it; the error and the note show the text the front end leaves for them and close
// with OK or Escape, the error asking for the next one queued; the lobbies' pop-ups (a nick in
// use, the message of the day) show their text the same way. Every error the network screens
// name has its English text.
TEST_F(BankContents, TheFrontEndsPopUpsHoldTheirItemsAndActions)
{
    const auto* capture = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFEP.GetControllerInput"));
    ASSERT_NE(capture, nullptr);
    int listeners = 0;
    for (uint32_t i = 0; i < capture->m_ChildrenItems.GetCount(); ++i) {
        listeners += dynamic_cast<ZNFE_GetControllerInputDesc*>(capture->m_ChildrenItems[i]) != nullptr ? 1 : 0;
        if (const auto* title = dynamic_cast<ZNFE_TitleControlDesc*>(capture->m_ChildrenItems[i]))
            EXPECT_FALSE(Text(title->m_TextResourceID.c_str()).empty()) << title->m_TextResourceID.c_str();
    }
    EXPECT_EQ(listeners, 1);
    EXPECT_EQ(capture->m_Messages_CancelPressed.GetCount(), 0u) << "Escape is the capture item's to take";
    // Each row of the controls pages asks for a capture or steps an option.
    const auto* page = dynamic_cast<ZNFE_BaseItemDesc*>(Record("ZNFE.ControlsPC1"));
    ASSERT_NE(page, nullptr);
    const auto* row = dynamic_cast<ZNFE_MenuButtonDesc*>(page->m_ChildrenItems[0]);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->m_Messages_Selected.GetCount(), 1u);
    EXPECT_STREQ(row->m_Messages_Selected[0].c_str(), "ZNMsg.ControllerSetup^GetInput^Up");

    const struct
    {
        const char* Name;
        std::vector<std::string> Closing;
        const char* Shown;
    } boxes[] = {{"ZNFEP.DisplayError", {"ZNMsg.KillPopUp", "FE.HideError"}, "FE.ErrorMessage"},
                 {"ZNFEP.DisplayInfo", {"ZNMsg.KillPopUp"}, "FE.ErrorMessage"},
                 {"ZNNETP.DuplicateNick", {"ZNMsg.KillPopUp"}, "GS.Error.DuplicateNick"},
                 {"ZNNETP.DisplayMotd", {"ZNMsg.KillPopUp"}, "ZNNET.Display.Motd"}};
    const auto list = [](const MFieldArray<XString>& actions) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < actions.GetCount(); ++i)
            out.push_back(actions[i].c_str());
        return out;
    };
    for (const auto& box : boxes) {
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record(box.Name));
        ASSERT_NE(menu, nullptr) << box.Name;
        EXPECT_EQ(list(menu->m_Messages_CancelPressed), box.Closing) << box.Name;
        std::vector<std::string> shown;
        const ZNFE_MenuButtonDesc* ok = nullptr;
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i) {
            if (const auto* text = dynamic_cast<ZNFE_TextBoxDesc*>(menu->m_ChildrenItems[i]))
                shown.push_back(text->m_TextGameDataId.c_str());
            if (const auto* button = dynamic_cast<ZNFE_MenuButtonDesc*>(menu->m_ChildrenItems[i]))
                ok = button;
        }
        EXPECT_EQ(shown, std::vector<std::string>{box.Shown}) << box.Name;
        // What it shows is a value of the banks.
        ZefPtr<XDataResource> value;
        EXPECT_TRUE(ZefSucceeded(m_Manager->GetResource(XString(box.Shown), &value)) && value) << box.Shown;
        ASSERT_NE(ok, nullptr) << box.Name;
        EXPECT_STREQ(menu->m_DefaultSelectedItem.c_str(), ok->m_ItemName.c_str()) << box.Name;
        EXPECT_FALSE(Text(ok->m_ResourceName.c_str()).empty()) << box.Name;
        EXPECT_EQ(list(ok->m_Messages_Selected), box.Closing) << box.Name;
    }
    for (const char* name : {"GS.Error.AddTeamTimeout",
                             "GS.Error.AlreadyInRoom",
                             "GS.Error.BannedFromRoom",
                             "GS.Error.Connection",
                             "GS.Error.DuplicateNick",
                             "GS.Error.DuplicateTeam",
                             "GS.Error.DuplicateTitle",
                             "GS.Error.FullGame",
                             "GS.Error.FullRoom",
                             "GS.Error.HostTimeOut",
                             "GS.Error.InvalidGameTitle",
                             "GS.Error.InvalidLogin",
                             "GS.Error.InvalidNick",
                             "GS.Error.InvalidUniqueNick",
                             "GS.Error.InviteOnlyRoom",
                             "GS.Error.JoinFailed",
                             "GS.Error.KickedFromGame",
                             "GS.Error.NoConnection",
                             "GS.Error.NoTitleSet",
                             "GS.Error.NoUniqueNick",
                             "GS.Error.Password",
                             "GS.Error.RemoveTeamTimeout",
                             "GS.Error.RequestTeamsTimeout",
                             "GS.Error.SetTitleFail",
                             "GS.Error.StartNotReady",
                             "GS.Error.StartOneSide",
                             "GS.Error.StartTeams",
                             "GS.Error.Unknown",
                             "GS.Error.Upgrade",
                             "GS.Tip.Hosting",
                             "GS.Tip.Joining",
                             "Text.GS.CreatingGame",
                             "Text.GS.FindingGame"}) {
        EXPECT_FALSE(Text(name).empty()) << "no English text named " << name;
    }
}

// The chat console the chat service opens by name: the history and the players lists the chat's
// tables fill, and the entry line (its name says chat, and the players' rows select it by name)
// that sends on Enter; Escape closes the console. The password pop-up of a joined game takes the
// password hidden and joins again.
TEST_F(BankContents, TheChatConsoleAndThePasswordPopUpHoldTheirItemsAndActions)
{
    const auto list = [](const MFieldArray<XString>& actions) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < actions.GetCount(); ++i)
            out.push_back(actions[i].c_str());
        return out;
    };
    const auto* console = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNNETP.Chat"));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(list(console->m_Messages_CancelPressed), std::vector<std::string>{"Chat.CloseConsole"});
    EXPECT_STREQ(console->m_DefaultSelectedItem.c_str(), "Chat Edit");
    std::vector<std::string> lists;
    const ZNFE_TextEditBoxDesc* entry = nullptr;
    for (uint32_t i = 0; i < console->m_ChildrenItems.GetCount(); ++i) {
        if (const auto* shown = dynamic_cast<ZNFE_ListControlDesc*>(console->m_ChildrenItems[i]))
            lists.push_back(shown->m_GameDataId.c_str());
        if (const auto* edit = dynamic_cast<ZNFE_TextEditBoxDesc*>(console->m_ChildrenItems[i]))
            entry = edit;
    }
    EXPECT_EQ(lists, (std::vector<std::string>{"ZNNET.ChatHistory", "ZNNETP.ChatNames"}));
    for (const std::string& name : lists)
        ExpectRecordOf<ZNFE_ListBoxContents>(name.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->m_ItemName.c_str(), "Chat Edit");
    EXPECT_STREQ(entry->m_TextGameDataId.c_str(), "ZNNET.Chat.Out");
    EXPECT_EQ(list(entry->m_Messages_Edited), std::vector<std::string>{"Chat.Send"});

    const auto* password = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNNETP.EnterPassword"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(list(password->m_Messages_CancelPressed), std::vector<std::string>{"ZNMsg.KillPopUp"});
    const ZNFE_TextEditBoxDesc* typed = nullptr;
    const ZNFE_MenuButtonDesc* join = nullptr;
    for (uint32_t i = 0; i < password->m_ChildrenItems.GetCount(); ++i) {
        if (const auto* edit = dynamic_cast<ZNFE_TextEditBoxDesc*>(password->m_ChildrenItems[i]))
            typed = edit;
        if (const auto* button = dynamic_cast<ZNFE_MenuButtonDesc*>(password->m_ChildrenItems[i]))
            join = button;
        if (const auto* title = dynamic_cast<ZNFE_TitleControlDesc*>(password->m_ChildrenItems[i]))
            EXPECT_FALSE(Text(title->m_TextResourceID.c_str()).empty()) << title->m_TextResourceID.c_str();
    }
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed->m_TextGameDataId.c_str(), "ZNNET.Value.Password");
    EXPECT_TRUE(typed->m_PassWord);
    EXPECT_STREQ(password->m_DefaultSelectedItem.c_str(), typed->m_ItemName.c_str());
    ASSERT_NE(join, nullptr);
    EXPECT_FALSE(Text(join->m_ResourceName.c_str()).empty());
    EXPECT_EQ(list(join->m_Messages_Selected), (std::vector<std::string>{"ZNMsg.KillPopUp", "GS.JoinPreviewedGame"}));
}

// The menus that set up a local game: reached from the main menu, each showing the list its table
// fills, and every title and label with its English text.
// The game browser swaps the LAN screen's preview: it adds the items by their resource names to
// the item named "ZNNET.MainMenu" and removes them by their item names. The details show the
// display values the browser fills from the game's keys, each under an English label; the no-game
// lines show English texts.
TEST_F(BankContents, TheLanScreensPreviewItemsAreTheOnesTheBrowserSwaps)
{
    const auto* lan = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNNET.MainMenu"));
    ASSERT_NE(lan, nullptr);
    EXPECT_STREQ(lan->m_ItemName.c_str(), "ZNNET.MainMenu");
    const struct
    {
        const char* Resource;
        const char* ItemName;
    } items[] = {{"ZNNET.MainMenu.GamePreview", "GamePreview"},
                 {"ZNNET.MainMenu.NoGamePreview", "ZNNET.MainMenu.NoGamePreview"},
                 {"ZNNET.MainMenu.NoGamePreview2", "ZNNET.MainMenu.NoGamePreview2"}};
    std::set<std::string> shown;
    for (const auto& entry : items) {
        const auto* item = dynamic_cast<ZNFE_BaseItemDesc*>(Record(entry.Resource));
        ASSERT_NE(item, nullptr) << entry.Resource;
        EXPECT_STREQ(item->m_ItemName.c_str(), entry.ItemName);
        std::vector<const ZNFE_BaseItemDesc*> boxes{item};
        for (uint32_t i = 0; i < item->m_ChildrenItems.GetCount(); ++i)
            boxes.push_back(item->m_ChildrenItems[i]);
        for (const ZNFE_BaseItemDesc* box : boxes)
            if (const auto* text = dynamic_cast<const ZNFE_TextBoxDesc*>(box)) {
                const std::string data = text->m_TextGameDataId.c_str();
                shown.insert(data);
                if (data.rfind("FETXT.", 0) == 0)
                    EXPECT_FALSE(Text(data).empty()) << "no English text named " << data;
            }
    }
    for (const char* value : {"ZNNET.Display.GameName", "ZNNET.Display.SubGameType", "ZNNET.Display.Scheme",
                              "ZNNET.Display.MaxPlayers", "ZNNET.Display.Password", "FETXT.Lan.NoGame"})
        EXPECT_EQ(shown.count(value), 1u) << value;
    // Previewing a game sets the value that opens the screen's join button, shut until then.
    const ZNFE_BaseItemDesc* join = nullptr;
    for (uint32_t i = 0; i < lan->m_ChildrenItems.GetCount(); ++i)
        if (std::strcmp(lan->m_ChildrenItems[i]->m_ItemName.c_str(), "Join") == 0)
            join = lan->m_ChildrenItems[i];
    ASSERT_NE(join, nullptr);
    EXPECT_STREQ(join->m_EnableId.c_str(), "ZNNET.JoinGameEnabled");
    int32_t enabled = -1;
    EXPECT_EQ(m_Manager->GetInt(XString("ZNNET.JoinGameEnabled"), &enabled), S_OK);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(Text("FETXT.Lan.Join"), "Join");
}

// The pop-up a text entry box opens with "/KEY": the keyboard alone, fed by the box's template,
// closing its pop-up when done; its layouts and help have their English texts.
TEST_F(BankContents, TheOnScreenKeyboardsPopUpHoldsTheKeyboardOfTheTemplate)
{
    const auto* popUp = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.SoftwareKeyboard"));
    ASSERT_NE(popUp, nullptr);
    ASSERT_EQ(popUp->m_ChildrenItems.GetCount(), 1u);
    const auto* keyboard = dynamic_cast<const ZNFE_SoftwareKeyBoardDesc*>(popUp->m_ChildrenItems[0]);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_STREQ(popUp->m_DefaultSelectedItem.c_str(), keyboard->m_ItemName.c_str());
    EXPECT_STREQ(keyboard->m_SoftwareKeyBoardDataID.c_str(), "ZNFE.KeyboardTemplate");
    ASSERT_EQ(keyboard->m_Messages_FinishedUsing.GetCount(), 1u);
    EXPECT_STREQ(keyboard->m_Messages_FinishedUsing[0].c_str(), "ZNMsg.KillPopUp");
    ExpectRecordOf<ZNFE_SoftwareKeyBoardData>("ZNFE.KeyboardTemplate");
    for (const char* text :
         {"FETXT.SK.Full", "FETXT.SK.Numbers", "KEY.PS2.SQUARE", "FETXT.KeyName211", "KEY.PS2.LEFT.SHOULDER.1",
          "FETXT.KeyName58", "KEY.PS2.TRIANGLE", "FETXT.Cancel", "KEY.PS2.CIRCLE", "FETXT.Accept"})
        EXPECT_FALSE(Text(text).empty()) << text;
}

// The divide frames the main menu with its curve and the set-up page with its split; each asks
// for its way in once it shows, and the front end takes the other way out first.
TEST_F(BankContents, TheMenusTheDivideFramesAskForItsWayIn)
{
    const std::pair<const char*, const char*> framed[] = {{"ZNFE.MainMenu", "ZNMsg.AnimDivide$In_Curve"},
                                                          {"ZNFE.CreateAGame", "ZNMsg.AnimDivide$In_Split"}};
    for (const auto& [name, request] : framed) {
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record(name));
        ASSERT_NE(menu, nullptr) << name;
        bool asked = false;
        for (uint32_t i = 0; i < menu->m_Messages_AfterMenuDisplayed.GetCount(); ++i)
            asked = asked || std::strcmp(menu->m_Messages_AfterMenuDisplayed[i].c_str(), request) == 0;
        EXPECT_TRUE(asked) << name << " " << request;
    }
}

// The tutorials from the main menu: the button sets up a tutorial game and asks for the team;
// the team picked opens the tutorial page, which shows the tutorial the mission service chose,
// steps only where the list goes on, starts the one shown, and is where a tutorial's end returns.
TEST_F(BankContents, TheTutorialsOpenFromTheMainMenuAndStartTheTutorialShown)
{
    const auto actions = [](const MFieldArray<XString>& list) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list[i].c_str());
        return out;
    };
    const auto item = [](const ZNFE_BaseItemDesc* menu, const char* name) -> const ZNFE_BaseItemDesc* {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (std::strcmp(menu->m_ChildrenItems[i]->m_ItemName.c_str(), name) == 0)
                return menu->m_ChildrenItems[i];
        return nullptr;
    };
    const auto button = [&item](const ZNFE_BaseItemDesc* menu, const char* name) {
        return dynamic_cast<const ZNFE_MenuButtonDesc*>(item(menu, name));
    };
    const auto* main = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.MainMenu"));
    ASSERT_NE(main, nullptr);
    const auto* tutorials = button(main, "Tutorials");
    ASSERT_NE(tutorials, nullptr);
    EXPECT_EQ(actions(tutorials->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZNFE.MainMenu.Focus^Tutorials",
                                        "ZNMsg.SetDataResource^GameOver.GameType^Tutorial", "ZNMsg.SetUpGame$Tutorial",
                                        "ZNMsg.CreatePopUp$ZNFEP.SelectTeam"}));
    // The picker the set-up's table fills with the human teams.
    const auto* picker = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFEP.SelectTeam"));
    ASSERT_NE(picker, nullptr);
    const auto* list = dynamic_cast<const ZNFE_ListControlDesc*>(item(picker, "List"));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->m_GameDataId.c_str(), "ZNFEP.SelectTeamList");

    const auto* page = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.Tutorial"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(actions(page->m_Messages_BeforeMenuDisplayed), std::vector<std::string>{"ZNMsg.Tutorial^SetUp^"});
    const auto* play = button(page, "Play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(actions(play->m_Messages_Selected), std::vector<std::string>{"ZNMsg.StartGame$NOW"});
    for (const auto& [name, enable, action] : {std::tuple{"Previous", "ZND.Previous", "ZNMsg.Tutorial^Previous^"},
                                               std::tuple{"Next", "ZND.Next", "ZNMsg.Tutorial^Next^"}}) {
        const auto* step = button(page, name);
        ASSERT_NE(step, nullptr) << name;
        EXPECT_STREQ(step->m_EnableId.c_str(), enable);
        EXPECT_EQ(actions(step->m_Messages_Selected), std::vector<std::string>{action});
    }
    EXPECT_EQ(Text("GameOver.TutorialMenu"), "ZNFE.Tutorial");
    // A lost tutorial says so on a page of its own, which goes back to the tutorial page; a loss
    // shows no coins.
    EXPECT_EQ(Text("GameOver.TutorialFailedMenu"), "ZNFE.LoseTutorial");
    {
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.LoseTutorial"));
        ASSERT_NE(menu, nullptr);
        const auto* onward = button(menu, "Continue");
        ASSERT_NE(onward, nullptr);
        EXPECT_EQ(actions(onward->m_Messages_Selected), std::vector<std::string>{"FE.ChangeMenu$ZNFE.Tutorial"});
        EXPECT_NE(item(menu, "Winner"), nullptr);
        EXPECT_EQ(item(menu, "Coins"), nullptr);
        EXPECT_FALSE(Text("FETXT.LoseTutorial.Title").empty());
    }
    // A won tutorial shows its results page first, which goes on to the tutorial page; the last
    // one won the first time goes on to the main menu.
    EXPECT_EQ(Text("GameOver.TutorialSuccessMenu"), "ZNFE.WinTutorial");
    for (const auto& [won, next] : {std::pair{"ZNFE.WinTutorial", "FE.ChangeMenu$ZNFE.Tutorial"},
                                    std::pair{"ZNFE.WinAllTutorials", "FE.ChangeMenu$ZNFE.MainMenu"}}) {
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record(won));
        ASSERT_NE(menu, nullptr) << won;
        const auto* onward = button(menu, "Continue");
        ASSERT_NE(onward, nullptr) << won;
        EXPECT_EQ(actions(onward->m_Messages_Selected), std::vector<std::string>{next}) << won;
        EXPECT_NE(item(menu, "Coins"), nullptr) << won;
    }
    // Both tutorials are listed, in order, with their titles and briefings.
    for (const auto& [name, number] : {std::pair{"Tutorial.Moving", 0u}, std::pair{"Tutorial.Weapons", 1u}}) {
        const auto* level = dynamic_cast<const ZNFE_LevelDetails*>(Record(name));
        ASSERT_NE(level, nullptr) << name;
        EXPECT_EQ(level->m_Level_Type, kLT_Tutorial);
        EXPECT_EQ(level->m_Level_Number, number);
        EXPECT_FALSE(Text(level->m_Frontend_Name.c_str()).empty()) << name;
        EXPECT_FALSE(Text(level->m_Frontend_Briefing.c_str()).empty()) << name;
        for (const char* objective : {".A", ".B"})
            EXPECT_FALSE(Text(level->m_Objectives.c_str() + std::string(objective)).empty()) << name;
    }
}

// The challenges and the story from the main menu: each button asks for the team; the challenge
// page steps through the challenges and shows the record, the story page the team's missions and
// a mission's time bonus; a game's end comes back to its page, a won mission by its own results
// page. The chapter's four missions and its fifth are story records of chapter 0, the challenges
// one of each kind, each with its title, briefing and objectives, and the barracks keeps a record
// for every challenge number.
TEST_F(BankContents, TheChallengesAndTheStoryOpenFromTheMainMenuAndComeBackAfterAGame)
{
    const auto actions = [](const MFieldArray<XString>& list) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list[i].c_str());
        return out;
    };
    const auto item = [](const ZNFE_BaseItemDesc* menu, const char* name) -> const ZNFE_BaseItemDesc* {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (std::strcmp(menu->m_ChildrenItems[i]->m_ItemName.c_str(), name) == 0)
                return menu->m_ChildrenItems[i];
        return nullptr;
    };
    const auto* main = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.MainMenu"));
    ASSERT_NE(main, nullptr);
    const auto* challenges = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(main, "Challenges"));
    const auto* story = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(main, "Story"));
    ASSERT_NE(challenges, nullptr);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(actions(challenges->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZNFE.MainMenu.Focus^Challenges",
                                        "ZNMsg.SetDataResource^GameOver.GameType^Challenge",
                                        "ZNMsg.SetUpGame$Challenges", "ZNMsg.CreatePopUp$ZNFEP.SelectTeam"}));
    EXPECT_EQ(actions(story->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZNFE.MainMenu.Focus^Story",
                                        "ZNMsg.SetDataResource^GameOver.GameType^Story", "FE.PopulateTable$ZNStoryTeam",
                                        "ZNMsg.CreatePopUp$ZNFEP.SelectTeam"}));

    const struct
    {
        const char* Page;
        const char* Before;
        const char* Extra;
        std::vector<std::string> Play;
        const char* Previous;
        const char* Next;
        const char* PreviousOpen;
        const char* NextOpen;
    } pages[] = {
        {"ZNFE.Challenges",
         "ZNMsg.Challenge^SetUp^",
         "ZND.MissionRecord",
         {"ZNMsg.StartGame$NOW"},
         "ZNMsg.Challenge^Previous^",
         "ZNMsg.Challenge^Next^",
         "ZND.Previous",
         "ZND.Next"},
        {"ZNFE.Story",
         "ZNFE.ShowCurLevel",
         "ZNFE.MissionBonusTime",
         {"FE.Prepare$Story", "ZNMsg.StartGame$NOW"},
         "ZNFE.ShowPrevLevel",
         "ZNFE.ShowNextLevel",
         "ZNFE.PrevLevelEnabled",
         "ZNFE.NextLevelEnabled"},
    };
    for (const auto& expected : pages) {
        const auto* page = dynamic_cast<ZNFE_MenuDescription*>(Record(expected.Page));
        ASSERT_NE(page, nullptr) << expected.Page;
        EXPECT_EQ(actions(page->m_Messages_BeforeMenuDisplayed), std::vector<std::string>{expected.Before});
        const auto* extra = dynamic_cast<const ZNFE_TextBoxDesc*>(item(page, "Extra"));
        ASSERT_NE(extra, nullptr) << expected.Page;
        EXPECT_STREQ(extra->m_TextGameDataId.c_str(), expected.Extra);
        const auto* play = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(page, "Play"));
        ASSERT_NE(play, nullptr) << expected.Page;
        EXPECT_EQ(actions(play->m_Messages_Selected), expected.Play);
        for (const auto& [name, action, open] : {std::tuple{"Previous", expected.Previous, expected.PreviousOpen},
                                                 std::tuple{"Next", expected.Next, expected.NextOpen}}) {
            const auto* step = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(page, name));
            ASSERT_NE(step, nullptr) << expected.Page << " " << name;
            EXPECT_STREQ(step->m_EnableId.c_str(), open);
            EXPECT_EQ(actions(step->m_Messages_Selected), std::vector<std::string>{action});
        }
    }
    // A team new to the story reads its opening, then the story page opens.
    const auto* opening = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.PlayMovieThenMenu"));
    ASSERT_NE(opening, nullptr);
    const auto* onward = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(opening, "Continue"));
    ASSERT_NE(onward, nullptr);
    EXPECT_EQ(actions(onward->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.KillPopUp", "FE.ChangeMenu$ZNFE.Story"}));
    EXPECT_FALSE(Text("FETXT.Story.Opening").empty());
    for (const auto& [won, next] : {std::pair{"ZNFE.WinMission", "FE.ChangeMenu$ZNFE.Story"},
                                    std::pair{"ZNFE.WinAllMissions", "FE.ChangeMenu$ZNFE.MainMenu"}}) {
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record(won));
        ASSERT_NE(menu, nullptr) << won;
        const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(menu, "Continue"));
        ASSERT_NE(button, nullptr) << won;
        EXPECT_EQ(actions(button->m_Messages_Selected), std::vector<std::string>{next}) << won;
    }
    EXPECT_EQ(Text("GameOver.ChallengeMenu"), "ZNFE.Challenges");
    EXPECT_EQ(Text("GameOver.StoryMenu"), "ZNFE.Story");
    // A challenge won or lost and a story mission lost each say so on a page of their own, which
    // goes back to the page the game was played from; only a win shows coins.
    for (const auto& [end, page, next, coins] :
         {std::tuple{"GameOver.ChallengeSuccessMenu", "ZNFE.WinChallenge", "FE.ChangeMenu$ZNFE.Challenges", true},
          std::tuple{"GameOver.ChallengeFailedMenu", "ZNFE.LoseChallenge", "FE.ChangeMenu$ZNFE.Challenges", false},
          std::tuple{"GameOver.StoryFailedMenu", "ZNFE.LoseMission", "FE.ChangeMenu$ZNFE.Story", false}}) {
        EXPECT_EQ(Text(end), page) << end;
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record(page));
        ASSERT_NE(menu, nullptr) << page;
        const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(menu, "Continue"));
        ASSERT_NE(button, nullptr) << page;
        EXPECT_EQ(actions(button->m_Messages_Selected), std::vector<std::string>{next}) << page;
        EXPECT_EQ(item(menu, "Coins") != nullptr, coins) << page;
    }

    const struct
    {
        const char* Name;
        ZNFE_LevelTypeEnum Type;
        uint32_t Number;
    } levels[] = {{"Challenge.Gallery", kLT_Challenge_Endurance, 0},
                  {"Challenge.Dash", kLT_Challenge_Quickest, 1},
                  {"Story.Landing", kLT_Story, 0},
                  {"Story.Supplies", kLT_Story, 1},
                  {"Story.Gate", kLT_Story, 2},
                  {"Story.Tower", kLT_Story, 3},
                  {"Story.Laboratory", kLT_Story, 4}};
    for (const auto& expected : levels) {
        const auto* level = dynamic_cast<const ZNFE_LevelDetails*>(Record(expected.Name));
        ASSERT_NE(level, nullptr) << expected.Name;
        EXPECT_EQ(level->m_Level_Type, expected.Type) << expected.Name;
        EXPECT_EQ(level->m_Level_Number, expected.Number) << expected.Name;
        EXPECT_GT(level->m_BonusTime, 0u) << expected.Name;
        EXPECT_FALSE(Text(level->m_Frontend_Name.c_str()).empty()) << expected.Name;
        EXPECT_FALSE(Text(level->m_Frontend_Briefing.c_str()).empty()) << expected.Name;
        for (const char* objective : {".A", ".B"})
            EXPECT_FALSE(Text(level->m_Objectives.c_str() + std::string(objective)).empty()) << expected.Name;
        const auto* trophy =
            dynamic_cast<const ZNFE_UnlockableItem*>(Record(("Lock.T." + std::string(expected.Name)).c_str()));
        ASSERT_NE(trophy, nullptr) << expected.Name;
        EXPECT_EQ(trophy->m_State, kUS_Hidden) << expected.Name;
    }
    const auto* barracks = dynamic_cast<const TeamDataColective*>(Record("DATA.TeamBarracks"));
    ASSERT_NE(barracks, nullptr);
    ASSERT_EQ(barracks->m_HighScores.GetCount(), 30u);
    for (uint32_t n = 0; n < barracks->m_HighScores.GetCount(); ++n)
        EXPECT_EQ(barracks->m_HighScores[n]->m_WinnerTime, 99999u) << n;
    // The stock computer teams a new player meets in a first game: whole records (the start's
    // check repairs nothing), names a set-up row can carry, the machines' flag, and room left for
    // the player's own teams of either kind.
    ASSERT_GE(barracks->m_Teams.GetCount(), 2u);
    EXPECT_LT(barracks->m_Teams.GetCount(), 18u);
    std::set<std::string> names;
    for (uint32_t n = 0; n < barracks->m_Teams.GetCount(); ++n) {
        ZefPtr<StoredTeamData> team(static_cast<StoredTeamData*>(XContainer::Clone(barracks->m_Teams[n])));
        ASSERT_TRUE(team) << n;
        const std::string name = team->m_TeamName.c_str();
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_FALSE(TeamNameRules::IsRefusedTeamNameShape(name)) << name;
        EXPECT_GE(team->m_Skill, 1) << name;
        EXPECT_LE(team->m_Skill, kMaxTeamSkill) << name;
        EXPECT_STREQ(team->m_Flag.c_str(), "Flag.Terminator") << name;
        EXPECT_NE(Record(team->m_Flag.c_str()), nullptr) << name;
        EXPECT_EQ(team->m_Gribs.GetCount(), StoredTeamData::kDefaultGribCount) << name;
        EXPECT_FALSE(team->m_InGame) << name;
        EXPECT_EQ(CheckStoredTeam(team.Get()), 0u) << name;
    }
}

TEST_F(BankContents, TheLocalGamesSetUpMenusShowTheirListsAndStartTheGame)
{
    const auto actions = [](const MFieldArray<XString>& list) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list[i].c_str());
        return out;
    };
    const auto item = [](const ZNFE_BaseItemDesc* menu, const char* name) -> const ZNFE_BaseItemDesc* {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (std::strcmp(menu->m_ChildrenItems[i]->m_ItemName.c_str(), name) == 0)
                return menu->m_ChildrenItems[i];
        return nullptr;
    };
    const auto* main = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.MainMenu"));
    ASSERT_NE(main, nullptr);
    const auto* multiplayer = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(main, "Multiplayer"));
    ASSERT_NE(multiplayer, nullptr);
    EXPECT_EQ(actions(multiplayer->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZNFE.MainMenu.Focus^Multiplayer",
                                        "ZNMsg.SetDataResource^GameOver.GameType^Multiplayer",
                                        "ZNMsg.SetUpGame$Multiplayer", "FE.ChangeMenu$ZNFE.CreateAGame"}));
    const auto* destruction = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(main, "Destruction"));
    ASSERT_NE(destruction, nullptr);
    EXPECT_EQ(actions(destruction->m_Messages_Selected).back(), "ZNMsg.StartGame$NOW");
    // Statue defence starts at once on its level, whose record has the match assemble statue land;
    // the demonstration games' random lands are generated, not statue land.
    const auto* statue = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(main, "Statue"));
    ASSERT_NE(statue, nullptr);
    const std::vector<std::string> statueActions = actions(statue->m_Messages_Selected);
    EXPECT_NE(std::find(statueActions.begin(), statueActions.end(), "ZNMsg.SetUpGame$Statue"), statueActions.end());
    EXPECT_NE(std::find(statueActions.begin(), statueActions.end(), "FE.SetLevel$Stat.CastleIsles"),
              statueActions.end());
    EXPECT_EQ(statueActions.back(), "ZNMsg.StartGame$NOW");
    const auto* statueLevel = dynamic_cast<const ZNFE_LevelDetails*>(Record("Stat.CastleIsles"));
    ASSERT_NE(statueLevel, nullptr);
    EXPECT_EQ(statueLevel->m_Level_Type, kLT_MultiplayerDefend);
    EXPECT_TRUE(statueLevel->BuildsStatueLand());
    for (const char* attract : {"Multi.MineAllMine", "Multi.NiceToSiege", "Multi.DestructAndServe",
                                "Multi.ValleyOfDinoGribs", "Multi.CarpetCapers"}) {
        const auto* level = dynamic_cast<const ZNFE_LevelDetails*>(Record(attract));
        ASSERT_NE(level, nullptr) << attract;
        EXPECT_FALSE(level->BuildsStatueLand()) << attract;
    }

    const auto* page = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.CreateAGame"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(actions(page->m_Messages_CancelPressed),
              std::vector<std::string>{"ZNMsg.Request^Leave^ZNFE.CreateAGame"});
    const auto* teams = dynamic_cast<const ZNFE_ListControlDesc*>(item(page, page->m_DefaultSelectedItem.c_str()));
    ASSERT_NE(teams, nullptr);
    EXPECT_STREQ(teams->m_GameDataId.c_str(), "ZNFE.CreateAGameList");
    const auto* landscape = dynamic_cast<const ZNFE_LandscapeBoxDesc*>(item(page, "Landscape"));
    ASSERT_NE(landscape, nullptr);
    EXPECT_STREQ(landscape->m_ResourceId.c_str(), "ZND.Level.Current");
    EXPECT_EQ(actions(landscape->m_Messages_Selected), std::vector<std::string>{"ZNMsg.Request^Menu^Landscape"});
    // A first run's barracks holds no persons' team: the page puts two persons' teams in at once.
    const auto* twoSides = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(page, "TwoSides"));
    ASSERT_NE(twoSides, nullptr);
    EXPECT_EQ(actions(twoSides->m_Messages_Selected),
              (std::vector<std::string>{"FE.Prepare$TwoLocalSides", "FE.PopulateTable$ZNCreateAGame",
                                        "FE.CheckGameStart$LocalGame"}));
    const auto* start = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(page, "Start"));
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start->m_EnableId.c_str(), "FE.CanGameStart");
    EXPECT_EQ(actions(start->m_Messages_Selected), std::vector<std::string>{"ZNMsg.StartGame$Multiplayer"});
    const auto* preStart = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.PreStart"));
    ASSERT_NE(preStart, nullptr);
    EXPECT_EQ(actions(preStart->m_Messages_AfterMenuDisplayed), std::vector<std::string>{"ZNMsg.StartGame$NOW"});

    // The menus and the lists they show, as the tables and the leave request name them.
    const struct
    {
        const char* Menu;
        const char* List;
    } shown[] = {{"ZNFE.CreateAGame", "ZNFE.CreateAGameList"},
                 {"ZNFEP.InsertTeam", "ZNFEP.SelectTeamList"},
                 {"ZNFEP.TeamSettings", "ZNFEP.TeamSettingsList"},
                 {"ZNFEP.TeamSettingsNoAlly", "ZNFEP.TeamSettingsList"},
                 {"ZNFEP.TeamSettingsNoHandicap", "ZNFEP.TeamSettingsList"},
                 {"ZNFEP.SelectScheme", "ZNFEP.SelectSchemeList"},
                 {"ZNFEP.SelectLandscape", "ZNFEP.SelectLandscapeList"},
                 {"ZNFEP.SelectLandscape2", "ZNFEP.SelectLandscapeList"},
                 {"ZNFEP.QuitCreateAGame", "ZNFEP.QuitCreateAGameList"}};
    for (const auto& entry : shown) {
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record(entry.Menu));
        ASSERT_NE(menu, nullptr) << entry.Menu;
        EXPECT_NE(item(menu, menu->m_DefaultSelectedItem.c_str()), nullptr) << entry.Menu;
        EXPECT_FALSE(menu->m_Messages_CancelPressed.GetCount() == 0) << entry.Menu;
        bool showsList = false;
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i) {
            const ZNFE_BaseItemDesc* child = menu->m_ChildrenItems[i];
            if (const auto* list = dynamic_cast<const ZNFE_ListControlDesc*>(child)) {
                showsList |= std::strcmp(list->m_GameDataId.c_str(), entry.List) == 0;
                // The scheme and landscape tables give each row a sort key (headers first, own
                // schemes before the stock ones): their lists show rows in that order.
                const bool keyed = std::strncmp(entry.Menu, "ZNFEP.SelectScheme", 18) == 0 ||
                                   std::strncmp(entry.Menu, "ZNFEP.SelectLandscape", 21) == 0;
                EXPECT_EQ(list->m_SortContents, keyed) << entry.Menu;
            }
            if (const auto* title = dynamic_cast<const ZNFE_TitleControlDesc*>(child))
                EXPECT_FALSE(Text(title->m_TextResourceID.c_str()).empty()) << title->m_TextResourceID.c_str();
            if (const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(child))
                EXPECT_FALSE(Text(button->m_ResourceName.c_str()).empty()) << button->m_ResourceName.c_str();
        }
        EXPECT_TRUE(showsList) << entry.Menu << " shows no " << entry.List;
        EXPECT_TRUE(dynamic_cast<ZNFE_ListBoxContents*>(Record(entry.List)) != nullptr) << entry.List;
    }
    const auto* answers = dynamic_cast<ZNFE_ListBoxContents*>(Record("ZNFEP.QuitCreateAGameList"));
    ASSERT_NE(answers, nullptr);
    ASSERT_EQ(answers->m_Rows.GetCount(), 2u);
    EXPECT_EQ(
        actions(answers->m_Rows[1]->m_Messages_Selected),
        (std::vector<std::string>{"ZNMsg.KillPopUp", "FE.RemoveAllTeamsFromGame", "FE.ChangeMenu$ZNFE.MainMenu"}));
    // The words the team tables put in their rows.
    for (const char* name : {"FETXT.InsertTeam", "FETXT.SelectTeam", "FETXT.CreateTeam", "FETXT.RemoveTeam",
                             "FETXT.Accept", "FE.Tip.StartGame", "FE.Tip.Please"})
        EXPECT_FALSE(Text(name).empty()) << "no English text named " << name;
}

// The team screens: the start menu opens the barracks, which shows the stored teams the edit
// table fills; the team editor carries the name the team control service adds its pages to, the
// pages the names it adds and selects, and the team's Grib wearing the outfit values; every
// pop-up the service and the tables open exists, can be left with Escape and shows a list its
// table fills (or its own rows), and every title and button has its English text.
// A local game's round and match end on screens that name the winner; a round's goes on to the next.
TEST_F(BankContents, TheRoundAndMatchEndOnResultsScreensThatNameTheWinner)
{
    const auto find = [](const ZNFE_BaseItemDesc* menu, const char* name) -> const ZNFE_BaseItemDesc* {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (std::strcmp(menu->m_ChildrenItems[i]->m_ItemName.c_str(), name) == 0)
                return menu->m_ChildrenItems[i];
        return nullptr;
    };
    const struct
    {
        const char* Value;
        const char* Button;
        const char* Action;
    } screens[] = {{"GameOver.NextRoundMenu", "NextRound", "ZNMsg.StartGame$NextRound"},
                   {"GameOver.GameCompletedMenu", "Continue", "FE.ChangeMenu$ZNFE.MainMenu"}};
    for (const auto& screen : screens) {
        const std::string name = Text(screen.Value);
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record(name));
        ASSERT_NE(menu, nullptr) << screen.Value << " names " << name;
        EXPECT_STREQ(menu->m_DefaultSelectedItem.c_str(), screen.Button) << name;
        const auto* winner = dynamic_cast<const ZNFE_TextBoxDesc*>(find(menu, "Winner"));
        ASSERT_NE(winner, nullptr) << name;
        EXPECT_STREQ(winner->m_TextGameDataId.c_str(), "FE.WinString");
        const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(find(menu, screen.Button));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_EQ(button->m_Messages_Selected.GetCount(), 1u) << name;
        EXPECT_STREQ(button->m_Messages_Selected[0].c_str(), screen.Action);
    }
}

// The statistics the end of a game fills are shown: the round's accolades on its results screen,
// the match's summary and team pages added to the match's results by their item names (the front
// end adds and removes them by those names, under the menu's item "ZNFE.WinMatch"), which its page
// buttons step through. Awards and finds put over the results have their pages: the award page
// asks the awards for the first as it opens and for the next on continue (they close it after the
// last), the find's page goes back to the results.
TEST_F(BankContents, TheEndOfAGameShowsItsStatisticsAwardsAndFinds)
{
    const auto find = [](const ZNFE_BaseItemDesc* menu, const char* name) -> const ZNFE_BaseItemDesc* {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (std::strcmp(menu->m_ChildrenItems[i]->m_ItemName.c_str(), name) == 0)
                return menu->m_ChildrenItems[i];
        return nullptr;
    };
    const auto actions = [](const MFieldArray<XString>& list) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list[i].c_str());
        return out;
    };
    const auto listShown = [&find](const ZNFE_BaseItemDesc* holder, const char* item) {
        const auto* list = dynamic_cast<const ZNFE_ListControlDesc*>(find(holder, item));
        return list != nullptr ? std::string(list->m_GameDataId.c_str()) : std::string();
    };
    const auto* round = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.WinRound"));
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(listShown(round, "Accolades"), "ZNFE.WinRoundList");

    const auto* match = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.WinMatch"));
    ASSERT_NE(match, nullptr);
    EXPECT_STREQ(match->m_ItemName.c_str(), "ZNFE.WinMatch");
    EXPECT_EQ(actions(match->m_Messages_AfterMenuDisplayed), std::vector<std::string>{"ZNMsg.Match.TeamStats.Init"});
    for (const auto& [name, action, enable] :
         {std::tuple{"PagePrev", "ZNMsg.Match.TeamStats.Prev", "ZNFE.EnableTeamPagePrev"},
          std::tuple{"PageNext", "ZNMsg.Match.TeamStats.Next", "ZNFE.EnableTeamPageNext"}}) {
        const auto* step = dynamic_cast<const ZNFE_MenuButtonDesc*>(find(match, name));
        ASSERT_NE(step, nullptr) << name;
        EXPECT_EQ(actions(step->m_Messages_Selected), std::vector<std::string>{action});
        EXPECT_STREQ(step->m_EnableId.c_str(), enable);
    }
    for (uint32_t page = 0; page <= 4; ++page) {
        const std::string name = "ZNFE.MatchStatsDetail.Team" + std::to_string(page);
        const auto* holder = dynamic_cast<ZNFE_BaseItemDesc*>(Record(name));
        ASSERT_NE(holder, nullptr) << name;
        EXPECT_EQ(holder->m_ItemName.c_str(), name);
        EXPECT_EQ(listShown(holder, "Statistics"),
                  page == 0 ? std::string("ZNFE.WinRoundList") : "ZNFE.MatchStatsList.Team" + std::to_string(page));
    }

    const auto* award = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.WinAward"));
    ASSERT_NE(award, nullptr);
    EXPECT_EQ(actions(award->m_Messages_AfterMenuDisplayed), std::vector<std::string>{"Awards.ShowFirst"});
    EXPECT_EQ(actions(award->m_Messages_CancelPressed), std::vector<std::string>{"Awards.ShowNext"});
    const auto* next = dynamic_cast<const ZNFE_MenuButtonDesc*>(find(award, "Continue"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(actions(next->m_Messages_Selected), std::vector<std::string>{"Awards.ShowNext"});
    const auto* egg = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.EasterEggFound"));
    ASSERT_NE(egg, nullptr);
    const auto* back = dynamic_cast<const ZNFE_MenuButtonDesc*>(find(egg, "Continue"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(actions(back->m_Messages_Selected), std::vector<std::string>{"FE.PreviousMenu"});
    for (const auto& [menu, item, value] :
         {std::tuple{award, "Name", "ZNFE.Award.Name"}, std::tuple{award, "Summary", "ZNFE.Award.Summary"},
          std::tuple{award, "Coins", "ZNFE.Award.Coins"}, std::tuple{egg, "Name", "ZNFE.EasterEgg.Name"},
          std::tuple{egg, "Coins", "ZNFE.EasterEgg.Coins"}}) {
        const auto* box = dynamic_cast<const ZNFE_TextBoxDesc*>(find(menu, item));
        ASSERT_NE(box, nullptr) << item;
        EXPECT_STREQ(box->m_TextGameDataId.c_str(), value);
    }
}

// The trophy room opens from the main menu: its cabinet comes first (the trophies hang on it), then
// one trophy for each award in order, moving in a grid; the items its trophies add are there by
// the names they remove them by, and its requirement list has two fixed rows and the template.
// How to play, from the tips, is a picture over a briefing that closes its pop-up after the last page.
TEST_F(BankContents, TheTrophyRoomAndHowToPlayAreBuiltAsTheirItemsNeedThem)
{
    const auto* main = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.MainMenu"));
    ASSERT_NE(main, nullptr);
    bool opens = false;
    for (uint32_t i = 0; i < main->m_ChildrenItems.GetCount(); ++i)
        if (const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(main->m_ChildrenItems[i]))
            for (uint32_t a = 0; a < button->m_Messages_Selected.GetCount(); ++a)
                opens =
                    opens || std::string(button->m_Messages_Selected[a].c_str()) == "FE.ChangeMenu$ZNFE.TrophyCabinet";
    EXPECT_TRUE(opens);
    const auto* room = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.TrophyCabinet"));
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->m_ItemName.c_str(), "ZNFE.TrophyCabinet");
    std::vector<const ZNFE_BaseItemDesc*> items;
    for (uint32_t i = 0; i < room->m_ChildrenItems.GetCount(); ++i)
        if (dynamic_cast<const ZNFE_TrophyCabinetDesc*>(room->m_ChildrenItems[i]) != nullptr ||
            dynamic_cast<const ZNFE_TrophyDesc*>(room->m_ChildrenItems[i]) != nullptr)
            items.push_back(room->m_ChildrenItems[i]);
    ASSERT_EQ(items.size(), 16u);
    const auto* cabinet = dynamic_cast<const ZNFE_TrophyCabinetDesc*>(items[0]);
    ASSERT_NE(cabinet, nullptr);
    ASSERT_NE(cabinet->m_Mesh.Get(), nullptr);
    for (uint32_t award = 0; award < 15; ++award) {
        const auto* trophy = dynamic_cast<const ZNFE_TrophyDesc*>(items[1 + award]);
        ASSERT_NE(trophy, nullptr) << award;
        EXPECT_EQ(trophy->m_AwardIndex, award);
        EXPECT_EQ(std::string(trophy->m_Navigate_Right.c_str()),
                  "Trophy" + std::to_string(award % 5 == 4 ? award - 4 : award + 1));
    }
    const auto* summary = dynamic_cast<ZNFE_ScrollingTextDesc*>(Record("ZNFE.TrophySummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_STREQ(summary->m_ItemName.c_str(), "ZNFE.TrophySummary");
    EXPECT_STREQ(summary->m_TextResourceID.c_str(), "ZNFE.TrophyStats");
    const auto* requirements = dynamic_cast<ZNFE_ListControlDesc*>(Record("ZNFE.TrophyRequirements"));
    ASSERT_NE(requirements, nullptr);
    EXPECT_STREQ(requirements->m_ItemName.c_str(), "ZNFE.TrophyRequirements");
    const auto* list = dynamic_cast<ZNFE_ListBoxContents*>(Record(requirements->m_GameDataId.c_str()));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Rows.GetCount(), 3u);
    ASSERT_EQ(list->m_Rows[2]->m_Columns.GetCount(), 2u);
    EXPECT_NE(dynamic_cast<const ZNFE_StringColumns*>(list->m_Rows[2]->m_Columns[1]), nullptr);

    const auto* howToPlay = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFEP.HowToPlay"));
    ASSERT_NE(howToPlay, nullptr);
    const ZNFE_BriefingDesc* briefing = nullptr;
    const ZNFE_ImageViewDesc* picture = nullptr;
    for (uint32_t i = 0; i < howToPlay->m_ChildrenItems.GetCount(); ++i) {
        if (briefing == nullptr)
            briefing = dynamic_cast<const ZNFE_BriefingDesc*>(howToPlay->m_ChildrenItems[i]);
        if (picture == nullptr)
            picture = dynamic_cast<const ZNFE_ImageViewDesc*>(howToPlay->m_ChildrenItems[i]);
    }
    ASSERT_NE(briefing, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(howToPlay->m_DefaultSelectedItem.c_str(), briefing->m_ItemName.c_str());
    ASSERT_EQ(briefing->m_Messages_Selected.GetCount(), 1u);
    EXPECT_STREQ(briefing->m_Messages_Selected[0].c_str(), "ZNMsg.KillPopUp");
}

// The sound and video options open from the main menu; they take a copy of the sound and the
// display on opening, accepting saves them, and leaving any other way puts the copies back.
TEST_F(BankContents, TheSoundOptionsOpenFromTheMainMenuAndPutTheSoundBackUnlessAccepted)
{
    const auto actions = [](const MFieldArray<XString>& list) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list[i].c_str());
        return out;
    };
    const auto find = [](const ZNFE_BaseItemDesc* menu, const char* name) -> const ZNFE_BaseItemDesc* {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (std::strcmp(menu->m_ChildrenItems[i]->m_ItemName.c_str(), name) == 0)
                return menu->m_ChildrenItems[i];
        return nullptr;
    };
    const auto* main = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.MainMenu"));
    ASSERT_NE(main, nullptr);
    const auto* entry = dynamic_cast<const ZNFE_MenuButtonDesc*>(find(main, "Sound"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(actions(entry->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZNFE.MainMenu.Focus^Sound",
                                        "ZNMsg.SetDataResource^ZNFE.SoundAndVideo.Focus^Sfx",
                                        "ZNMsg.SetupData^SoundOptions^Store", "ZNMsg.SetupData^VideoOptions^Store",
                                        "FE.ChangeMenu$ZNFE.SoundAndVideo"}));
    // The settings to go back to are kept as the page is opened, not each time it is built: a
    // display change builds it again in place.
    const auto* sound = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.SoundAndVideo"));
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->m_DefaultSelectedItem.c_str(), "+ZNFE.SoundAndVideo.Focus");
    EXPECT_EQ(
        actions(sound->m_Messages_AfterMenuDisplayed),
        (std::vector<std::string>{"ZNMsg.SetupData^SoundOptions^Display", "ZNMsg.SetupData^VideoOptions^Display"}));
    const std::vector<std::string> revert{"ZNMsg.SetupData^SoundOptions^Revert", "ZNMsg.SetupData^VideoOptions^Revert",
                                          "FE.PreviousMenu"};
    EXPECT_EQ(actions(sound->m_Messages_CancelPressed), revert);
    const auto* back = dynamic_cast<const ZNFE_MenuButtonDesc*>(find(sound, "Back"));
    const auto* accept = dynamic_cast<const ZNFE_MenuButtonDesc*>(find(sound, "Accept"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(actions(back->m_Messages_Selected), revert);
    EXPECT_EQ(actions(accept->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetupData^SoundOptions^Save", "FE.PreviousMenu"}));
    // Each row toggles one setting and shows the value the toggle writes.
    const char* const rows[][3] = {{"Sfx", "SoundOptions^Sfx", "ZND.Vol.Sfx"},
                                   {"Music", "SoundOptions^Music", "ZND.Vol.Mus"},
                                   {"Ambient", "SoundOptions^Ambient", "ZND.Vol.Amb"},
                                   {"Output", "SoundOptions^Audio", "Q.NameTemp"},
                                   {"WindowSize", "VideoOptions^Size", "ZND.Video.Size"},
                                   {"FullScreen", "VideoOptions^FullScreen", "ZND.Video.FullScreen"}};
    for (const auto& row : rows) {
        const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(find(sound, row[0]));
        ASSERT_NE(button, nullptr) << row[0];
        const std::string action = std::string("ZNMsg.SetupData^") + row[1];
        if (std::strncmp(row[1], "VideoOptions^", 13) == 0)
            EXPECT_EQ(actions(button->m_Messages_Selected),
                      (std::vector<std::string>{std::string("ZNMsg.SetDataResource^ZNFE.SoundAndVideo.Focus^") + row[0],
                                                action, "FE.ResetMenu"}));
        else
            EXPECT_EQ(actions(button->m_Messages_Selected), std::vector<std::string>{action});
        EXPECT_EQ(button->m_Anim_Incoming, kANIM_In_SpringX) << row[0];
        const auto* value = dynamic_cast<const ZNFE_TextBoxDesc*>(find(sound, (std::string(row[0]) + "Value").c_str()));
        ASSERT_NE(value, nullptr) << row[0];
        EXPECT_STREQ(value->m_TextGameDataId.c_str(), row[2]);
        ZefPtr<XDataResource> shown;
        EXPECT_EQ(m_Manager->GetResource(XString(row[2]), &shown), S_OK) << row[2];
    }
}

TEST_F(BankContents, TheTeamScreensHoldWhatTheTeamServiceAddsAndOpens)
{
    const auto actions = [](const MFieldArray<XString>& list) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list[i].c_str());
        return out;
    };
    const auto item = [](const ZNFE_BaseItemDesc* menu, const char* name) -> const ZNFE_BaseItemDesc* {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (std::strcmp(menu->m_ChildrenItems[i]->m_ItemName.c_str(), name) == 0)
                return menu->m_ChildrenItems[i];
        return nullptr;
    };
    const auto expectTexts = [this](const ZNFE_BaseItemDesc* menu, const char* name) {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i) {
            const ZNFE_BaseItemDesc* child = menu->m_ChildrenItems[i];
            if (const auto* title = dynamic_cast<const ZNFE_TitleControlDesc*>(child))
                EXPECT_FALSE(Text(title->m_TextResourceID.c_str()).empty() && !title->m_TextResourceID.IsEmpty())
                    << name << ": " << title->m_TextResourceID.c_str();
            if (const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(child))
                EXPECT_FALSE(Text(button->m_ResourceName.c_str()).empty())
                    << name << ": " << button->m_ResourceName.c_str();
        }
    };
    const auto* main = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.MainMenu"));
    ASSERT_NE(main, nullptr);
    const auto* teams = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(main, "Teams"));
    ASSERT_NE(teams, nullptr);
    EXPECT_EQ(
        actions(teams->m_Messages_Selected),
        (std::vector<std::string>{"ZNMsg.SetDataResource^ZNFE.MainMenu.Focus^Teams", "FE.ChangeMenu$ZNFE.Barracks"}));

    const auto* barracks = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.Barracks"));
    ASSERT_NE(barracks, nullptr);
    EXPECT_EQ(actions(barracks->m_Messages_BeforeMenuDisplayed),
              (std::vector<std::string>{"FE.RoomForTeam$ZNFE.BarracksRoom", "FE.PopulateTable$ZNEditTeam",
                                        "ZNMsg.SetupData^CustomiseMenu^"}));
    const auto* list = dynamic_cast<const ZNFE_ListControlDesc*>(item(barracks, "Teams"));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->m_GameDataId.c_str(), "ZNFEP.TeamList");
    const auto* create = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(barracks, "NewTeam"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(actions(create->m_Messages_Selected), std::vector<std::string>{"ZNMsg.PrepareTeam$CreateNew"});
    EXPECT_STREQ(create->m_EnableId.c_str(), "ZNFE.BarracksRoom");
    const auto* remove = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(barracks, "DeleteTeam"));
    ASSERT_NE(remove, nullptr);
    EXPECT_STREQ(remove->m_EnableId.c_str(), "!ZND.E.DeleteTeam"); // off with fewer than two teams
    expectTexts(barracks, "ZNFE.Barracks");

    const auto* editor = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.TeamOptions"));
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(editor->m_ItemName.c_str(), "Team Options Menu");
    EXPECT_EQ(actions(editor->m_Messages_AfterMenuDisplayed),
              std::vector<std::string>{"ZNMsg.PrepareTeam$DisplayCurrentPage"});
    EXPECT_EQ(actions(editor->m_Messages_CancelPressed),
              std::vector<std::string>{"ZNMsg.Request^Leave^ZNFE.TeamOptions"});
    const auto* grib = dynamic_cast<const ZNFE_GribDesc*>(item(editor, "Grib"));
    ASSERT_NE(grib, nullptr);
    EXPECT_STREQ(grib->m_Hat.c_str(), "User.Hat");
    EXPECT_STREQ(grib->m_Glasses.c_str(), "User.Glasses");
    EXPECT_STREQ(grib->m_Tash.c_str(), "User.Tash");
    EXPECT_STREQ(grib->m_Gloves.c_str(), "User.Gloves");
    const auto* accept = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(editor, "Accept"));
    ASSERT_NE(accept, nullptr);
    EXPECT_STREQ(accept->m_EnableId.c_str(), "TM.Accept");
    expectTexts(editor, "ZNFE.TeamOptions");
    const struct
    {
        const char* Page;
        const char* ItemName;
        const char* First;
    } pages[] = {{"ZNFE.TeamPage1", "Team Page 1", "Grib1"},
                 {"ZNFE.TeamPage2", "Team Page 2", "Detail 2"},
                 {"ZNFE.TeamPage3", "Team Page 3", "DETAIL Weapon"}};
    for (const auto& page : pages) {
        const auto* holder = dynamic_cast<ZNFE_BaseItemDesc*>(Record(page.Page));
        ASSERT_NE(holder, nullptr) << page.Page;
        EXPECT_STREQ(holder->m_ItemName.c_str(), page.ItemName);
        EXPECT_NE(item(holder, page.First), nullptr) << page.Page << " has no " << page.First;
        // The page turns below reach the page's last row by one name.
        EXPECT_NE(item(holder, "Last Row"), nullptr) << page.Page;
        expectTexts(holder, page.Page);
    }
    // The six names, each bound to its Grib's edit value.
    const auto* names = dynamic_cast<ZNFE_BaseItemDesc*>(Record("ZNFE.TeamPage1"));
    ASSERT_NE(names, nullptr);
    std::vector<std::string> bound;
    for (uint32_t i = 0; i < names->m_ChildrenItems.GetCount(); ++i)
        if (const auto* edit = dynamic_cast<const ZNFE_TextEditBoxDesc*>(names->m_ChildrenItems[i]))
            bound.push_back(edit->m_TextGameDataId.c_str());
    EXPECT_EQ(bound, (std::vector<std::string>{"User.HumanGrib1", "User.HumanGrib2", "User.HumanGrib3",
                                               "User.HumanGrib4", "User.HumanGrib5", "User.HumanGrib6"}));

    const struct
    {
        const char* PopUp;
        const char* List;
    } popUps[] = {{"ZNFEP.NewTeamControl", "ZNFEP.NewTeamControlList"},
                  {"ZNFEP.QuitTeamOptions", "ZNFEP.QuitTeamOptionsList"},
                  {"ZNFEP.DeleteTeam", "ZNFEP.TeamList"},
                  {"ZNFEP.ConfirmDeleteTeam", "ZNFEP.ConfirmDeleteTeamList"},
                  {"ZNFEP.SelectFlag", "ZNFEP.SelectFlagList"},
                  {"ZNFEP.SelectGrave", "ZNFEP.SelectGraveList"},
                  {"ZNFEP.SelectSoundbank", "ZNFEP.SelectSoundbankList"},
                  {"ZNFEP.SelectWeapon", "ZNFEP.WeaponList"},
                  {"ZNFEP.Outfit", "ZNFEP.OutfitList"},
                  {"ZNFEP.SelectSpecialWeapon", "ZNFEP.SelectSpecialWeaponList"},
                  {"ZNFEP.NewTeamName", nullptr}};
    for (const auto& entry : popUps) {
        const auto* menu = dynamic_cast<ZNFE_MenuDescription*>(Record(entry.PopUp));
        ASSERT_NE(menu, nullptr) << entry.PopUp;
        EXPECT_NE(item(menu, menu->m_DefaultSelectedItem.c_str()), nullptr) << entry.PopUp;
        EXPECT_NE(menu->m_Messages_CancelPressed.GetCount(), 0u) << entry.PopUp;
        expectTexts(menu, entry.PopUp);
        if (entry.List == nullptr)
            continue;
        bool shown = false;
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (const auto* control = dynamic_cast<const ZNFE_ListControlDesc*>(menu->m_ChildrenItems[i]))
                shown |= std::strcmp(control->m_GameDataId.c_str(), entry.List) == 0;
        EXPECT_TRUE(shown) << entry.PopUp << " shows no " << entry.List;
        EXPECT_NE(dynamic_cast<ZNFE_ListBoxContents*>(Record(entry.List)), nullptr) << entry.List;
    }
    // A new team's controller is set before it is made; the naming pop-up's OK waits for a name
    // the service accepts and hands it over before the save.
    const auto* controllers = dynamic_cast<ZNFE_ListBoxContents*>(Record("ZNFEP.NewTeamControlList"));
    ASSERT_NE(controllers, nullptr);
    ASSERT_EQ(controllers->m_Rows.GetCount(), 6u);
    EXPECT_EQ(actions(controllers->m_Rows[0]->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^User.Skill^0", "ZNMsg.PrepareTeam$SetUpNew"}));
    const auto* naming = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFEP.NewTeamName"));
    ASSERT_NE(naming, nullptr);
    const auto* ok = dynamic_cast<const ZNFE_MenuButtonDesc*>(item(naming, "OK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->m_EnableId.c_str(), "!USER.NameCheck");
    EXPECT_EQ(actions(ok->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.CopyString^User.TeamName^User.HumanTeamName", "ZNMsg.KillPopUp",
                                        "ZNMsg.PrepareTeam$AcceptChanges"}));
    const auto* typed = dynamic_cast<const ZNFE_TextEditBoxDesc*>(item(naming, "TeamName"));
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed->m_TextGameDataId.c_str(), "User.TeamName");
    EXPECT_EQ(actions(typed->m_Messages_Edited), std::vector<std::string>{"FE.CheckTeamName$USER.NameCheck"});
    // Every naming pop-up opens on its name, which takes typing at once; Return there presses OK.
    for (const char* name : {"ZNFEP.NewTeamName", "ZNFEP.NewWeaponName", "ZNFEP.NewSchemeName"}) {
        const auto* popUp = dynamic_cast<ZNFE_MenuDescription*>(Record(name));
        ASSERT_NE(popUp, nullptr) << name;
        const auto* box = dynamic_cast<const ZNFE_TextEditBoxDesc*>(item(popUp, popUp->m_DefaultSelectedItem.c_str()));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->m_AutoActive) << name;
        EXPECT_EQ(actions(popUp->m_Messages_AcceptPressed), std::vector<std::string>{"Input.Menu.ForceSelect$OK"})
            << name;
        EXPECT_NE(item(popUp, "OK"), nullptr) << name;
    }
    // The Grib names are edited, not typed over: Return opens one.
    const auto* gribName = dynamic_cast<const ZNFE_TextEditBoxDesc*>(item(names, "Grib1"));
    ASSERT_NE(gribName, nullptr);
    EXPECT_FALSE(gribName->m_AutoActive);
}

// The weapon factory that "create a new weapon" opens: its list is the one the team control
// service fills, its buttons post the commands the service takes, and the pop-ups the service and
// the list's rows open exist with what they bind.
TEST_F(BankContents, TheWeaponFactoryHoldsWhatTheTeamServiceFillsAndOpens)
{
    const auto actions = [](const MFieldArray<XString>& list) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list[i].c_str());
        return out;
    };
    const auto item = [](const ZNFE_BaseItemDesc* menu, const char* name) -> const ZNFE_BaseItemDesc* {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i)
            if (std::strcmp(menu->m_ChildrenItems[i]->m_ItemName.c_str(), name) == 0)
                return menu->m_ChildrenItems[i];
        return nullptr;
    };
    const auto expectTexts = [this](const ZNFE_BaseItemDesc* menu, const char* name) {
        for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i) {
            const ZNFE_BaseItemDesc* child = menu->m_ChildrenItems[i];
            if (const auto* title = dynamic_cast<const ZNFE_TitleControlDesc*>(child))
                EXPECT_FALSE(Text(title->m_TextResourceID.c_str()).empty())
                    << name << ": " << title->m_TextResourceID.c_str();
            if (const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(child))
                EXPECT_FALSE(Text(button->m_ResourceName.c_str()).empty())
                    << name << ": " << button->m_ResourceName.c_str();
        }
    };
    const auto button = [&item](const ZNFE_BaseItemDesc* menu, const char* name) {
        return dynamic_cast<const ZNFE_MenuButtonDesc*>(item(menu, name));
    };

    const auto* factory = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.WeaponFactory1"));
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(item(factory, factory->m_DefaultSelectedItem.c_str()), nullptr);
    EXPECT_EQ(actions(factory->m_Messages_BeforeMenuDisplayed), std::vector<std::string>{"ZNMsg.CreateFactoryList"});
    EXPECT_EQ(actions(factory->m_Messages_CancelPressed),
              std::vector<std::string>{"ZNMsg.Request^Leave^ZNFE.WeaponFactory1"});
    expectTexts(factory, "ZNFE.WeaponFactory1");
    const auto* list = dynamic_cast<const ZNFE_ListControlDesc*>(item(factory, "FactoryList"));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->m_GameDataId.c_str(), "ZNFE.WeaponFactory1List");
    EXPECT_NE(dynamic_cast<ZNFE_ListBoxContents*>(Record("ZNFE.WeaponFactory1List")), nullptr);
    const struct
    {
        const char* Item;
        const char* Action;
        const char* EnableId;
    } buttons[] = {
        {"Airstrike", "ZNMsg.AdjustFactoryList^LaunchTypeAirstrike^", ""},
        {"Launched", "ZNMsg.AdjustFactoryList^LaunchTypeLaunched^", ""},
        {"Thrown", "ZNMsg.AdjustFactoryList^LaunchTypeThrown^", ""},
        {"Dropped", "ZNMsg.AdjustFactoryList^LaunchTypeDropped^", ""},
        {"PagePrev", "ZNMsg.AdjustFactoryList^PagePrev^", "ZNFE.EnableWFPagePrev"},
        {"PageNext", "ZNMsg.AdjustFactoryList^PageNext^", "ZNFE.EnableWFPageNext"},
        {"Accept", "ZNMsg.CustomWeapon^SelectName^", "Q.Changed"},
        {"Back", "ZNMsg.Request^Leave^ZNFE.WeaponFactory1", ""},
    };
    for (const auto& expected : buttons) {
        const auto* found = button(factory, expected.Item);
        ASSERT_NE(found, nullptr) << expected.Item;
        EXPECT_EQ(actions(found->m_Messages_Selected), std::vector<std::string>{expected.Action}) << expected.Item;
        EXPECT_STREQ(found->m_EnableId.c_str(), expected.EnableId) << expected.Item;
    }
    // The values the factory shows and enables by are the service's, of the kinds it writes.
    for (const char* text : {"ZNFE.WeaponFactoryType", "ZNFE.MissionPage", "Q.WeaponNewName", "Q.NameWeapon"}) {
        const char* value = nullptr;
        EXPECT_TRUE(ZefSucceeded(m_Manager->GetString(XString(text), &value))) << text;
    }
    for (const char* number : {"ZNFE.EnableWFPagePrev", "ZNFE.EnableWFPageNext", "Q.Changed", "Q.WeaponNameCheck"}) {
        int32_t value = -1;
        EXPECT_TRUE(ZefSucceeded(m_Manager->GetInt(XString(number), &value))) << number;
    }

    // Accepting a new weapon names it: the proposal is checked as it opens and at every change,
    // and OK (off while the name is refused) hands the name over before the weapon is stored.
    const auto* naming = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFEP.NewWeaponName"));
    ASSERT_NE(naming, nullptr);
    EXPECT_NE(naming->m_Messages_CancelPressed.GetCount(), 0u);
    expectTexts(naming, "ZNFEP.NewWeaponName");
    const std::vector<std::string> check{"ZNMsg.CustomWeapon^CheckName^Q.WeaponNameCheck"};
    EXPECT_EQ(actions(naming->m_Messages_BeforeMenuDisplayed), check);
    const auto* typed = dynamic_cast<const ZNFE_TextEditBoxDesc*>(item(naming, "WeaponName"));
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed->m_TextGameDataId.c_str(), "Q.WeaponNewName");
    EXPECT_EQ(actions(typed->m_Messages_Edited), check);
    EXPECT_EQ(actions(typed->m_Messages_NewChar), check);
    const auto* ok = button(naming, "OK");
    ASSERT_NE(ok, nullptr);
    // The pop-up opens on the name; Return there presses OK.
    EXPECT_STREQ(naming->m_DefaultSelectedItem.c_str(), "WeaponName");
    EXPECT_EQ(actions(naming->m_Messages_AcceptPressed), std::vector<std::string>{"Input.Menu.ForceSelect$OK"});
    EXPECT_STREQ(ok->m_EnableId.c_str(), "!Q.WeaponNameCheck");
    EXPECT_EQ(actions(ok->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.CopyString^Q.WeaponNewName^Q.NameWeapon", "ZNMsg.KillPopUp",
                                        "ZNMsg.CustomWeapon^CreateNew^", "FE.DoneSomething", "FE.PreviousMenu"}));

    // The payload choice the list's payload row opens: every payload a player may pick, by number.
    const auto* payloads = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFEP.SelectDropped"));
    ASSERT_NE(payloads, nullptr);
    expectTexts(payloads, "ZNFEP.SelectDropped");
    const auto* payloadList = dynamic_cast<const ZNFE_ListControlDesc*>(item(payloads, "List"));
    ASSERT_NE(payloadList, nullptr);
    EXPECT_STREQ(payloadList->m_GameDataId.c_str(), "ZNFEP.SelectDroppedList");
    const auto* rows = dynamic_cast<ZNFE_ListBoxContents*>(Record("ZNFEP.SelectDroppedList"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->m_Rows.GetCount(), uint32_t(kWP_Bullet));
    for (uint32_t payload = 0; payload < rows->m_Rows.GetCount(); ++payload) {
        const ZNFE_ListBoxRows* row = rows->m_Rows[payload];
        ASSERT_EQ(row->m_Columns.GetCount(), 1u);
        const auto* shown = dynamic_cast<const ZNFE_StringTableColumns*>(row->m_Columns[0]);
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(Text(shown->m_Text.c_str()).empty()) << shown->m_Text.c_str();
        EXPECT_EQ(actions(row->m_Messages_Selected),
                  (std::vector<std::string>{"ZNMsg.AdjustFactoryList^Payload^" + std::to_string(payload),
                                            "ZNMsg.KillPopUp"}));
    }

    // The barracks changes or deletes the player's own weapons while the customise flags allow;
    // the pop-ups fill the weapon list as they open, and deleting asks before it removes.
    const auto* barracks = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFE.Barracks"));
    ASSERT_NE(barracks, nullptr);
    const struct
    {
        const char* Item;
        const char* EnableId;
        const char* PopUp;
        const char* Fill;
    } weaponButtons[] = {
        {"EditWeapon", "!ZND.E.EditWeapon", "ZNFEP.EditWeapon", "ZNMsg.CustomWeapon^EditList^"},
        {"DeleteWeapon", "!ZND.E.DeleteWeapon", "ZNFEP.DeleteWeapon", "ZNMsg.CustomWeapon^DeleteList^"},
    };
    for (const auto& expected : weaponButtons) {
        const auto* found = button(barracks, expected.Item);
        ASSERT_NE(found, nullptr) << expected.Item;
        EXPECT_STREQ(found->m_EnableId.c_str(), expected.EnableId);
        EXPECT_EQ(actions(found->m_Messages_Selected),
                  std::vector<std::string>{std::string("ZNMsg.CreatePopUp$") + expected.PopUp});
        const auto* popUp = dynamic_cast<ZNFE_MenuDescription*>(Record(expected.PopUp));
        ASSERT_NE(popUp, nullptr) << expected.PopUp;
        expectTexts(popUp, expected.PopUp);
        EXPECT_EQ(actions(popUp->m_Messages_BeforeMenuDisplayed), std::vector<std::string>{expected.Fill});
        const auto* weapons = dynamic_cast<const ZNFE_ListControlDesc*>(item(popUp, "List"));
        ASSERT_NE(weapons, nullptr);
        EXPECT_STREQ(weapons->m_GameDataId.c_str(), "ZNFEP.WeaponList");
    }
    expectTexts(barracks, "ZNFE.Barracks");
    const auto* confirm = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFEP.ConfirmDeleteWeapon"));
    ASSERT_NE(confirm, nullptr);
    expectTexts(confirm, "ZNFEP.ConfirmDeleteWeapon");
    const auto* confirmRows = dynamic_cast<ZNFE_ListBoxContents*>(Record("ZNFEP.ConfirmDeleteWeaponList"));
    ASSERT_NE(confirmRows, nullptr);
    ASSERT_EQ(confirmRows->m_Rows.GetCount(), 2u);
    EXPECT_EQ(actions(confirmRows->m_Rows[1]->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.KillAllPopUp", "ZNMsg.CustomWeapon^Remove^",
                                        "ZNMsg.SetupData^CustomiseMenu^"}));

    // Leaving with a changed weapon asks first; dropping the changes goes back.
    const auto* quit = dynamic_cast<ZNFE_MenuDescription*>(Record("ZNFEP.QuitWeaponFactory"));
    ASSERT_NE(quit, nullptr);
    expectTexts(quit, "ZNFEP.QuitWeaponFactory");
    const auto* answers = dynamic_cast<ZNFE_ListBoxContents*>(Record("ZNFEP.QuitWeaponFactoryList"));
    ASSERT_NE(answers, nullptr);
    ASSERT_EQ(answers->m_Rows.GetCount(), 2u);
    EXPECT_EQ(actions(answers->m_Rows[1]->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.KillPopUp", "FE.PreviousMenu"}));
}

// Every flag a new team or a set-up gives a team is a flag record with a picture and an English
// name, so the flag pop-up lists it and the editor shows its name.
TEST_F(BankContents, TheFlagsTeamsAreGivenExistWithTheirNames)
{
    for (const char* name :
         {"Flag.Afro",    "Flag.UK",       "Flag.USA",        "Flag.Czech",    "Flag.France",
          "Flag.Germany", "Flag.Italy",    "Flag.Japan",      "Flag.Poland",   "Flag.RussianFederation",
          "Flag.Spain",   "Flag.Slovakia", "Flag.NorthKorea", "Flag.Chinese",  "Flag.Terminator",
          "Flag.OldGrib", "Flag.Crown",    "Flag.Police",     "Flag.Innocent", "Flag.Cool"}) {
        const auto* flag = dynamic_cast<FlagDataContainer*>(Record(name));
        ASSERT_NE(flag, nullptr) << name;
        EXPECT_FALSE(flag->m_TargaName.IsEmpty()) << name;
        EXPECT_FALSE(Text(flag->m_TextResource.c_str()).empty()) << name;
    }
}

// Each flag record's picture is built beside the other pictures: a 64 x 32 picture of its own,
// so that the flag list and the energy bars show every team's flag and tell them apart.
TEST_F(BankContents, EveryFlagRecordHasItsOwnPicture)
{
    std::set<std::string> seen;
    uint32_t cursor = 0, flags = 0;
    ZefPtr<XDataResource> resource;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        XContainer* record = resource->GetKind() == kDRK_Container ? resource->GetContainer() : nullptr;
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&FlagDataContainer::sClass))
            continue;
        ++flags;
        const std::string file = std::string(static_cast<FlagDataContainer*>(record)->m_TargaName.c_str()) + ".tga";
        std::ifstream picture(kBuilt / file, std::ios::binary);
        ASSERT_TRUE(picture) << file;
        const std::string bytes((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 18u + 64u * 32u * 4u) << file;
        EXPECT_EQ(bytes[2], 2) << file;
        EXPECT_EQ(uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8, 64) << file;
        EXPECT_EQ(uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8, 32) << file;
        EXPECT_EQ(bytes[16], 32) << file;
        EXPECT_TRUE(seen.insert(bytes.substr(18)).second) << file << " looks like another flag";
    }
    EXPECT_EQ(flags, 21u);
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
    for (const std::string& name : names) {
        EXPECT_FALSE(Text(name).empty()) << "no English text named " << name;
    }
}

// What the banks' teams wear (the default game's teams of "GM.GameInitData", the match's team
// and Grib records) names accessories that have their record, so no default team goes without.
TEST_F(BankContents, EveryAccessoryTheBanksDressATeamInHasItsRecord)
{
    std::vector<XContainer*> work;
    std::set<XContainer*> seen;
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (m_Manager->GetNextResource(&cursor, &resource))
        if (resource->GetKind() == kDRK_Container && resource->GetContainer() != nullptr)
            work.push_back(resource->GetContainer());
    std::set<std::string> worn;
    bool defaultTeamsSeen = false;
    while (!work.empty()) {
        XContainer* record = work.back();
        work.pop_back();
        if (!seen.insert(record).second)
            continue;
        XContainerClass* cls = record->GetContainerClass();
        for (uint32_t i = 0; cls != nullptr && i < cls->GetAllFieldCount(); ++i) {
            const XField* field = cls->GetField(i);
            const std::string fieldName = field->GetName();
            const bool accessoryField =
                fieldName.rfind("ATT_", 0) == 0 || (fieldName.size() > 10 && fieldName.ends_with("Attachment"));
            if (field->IsArray() || field->GetKind() != XFieldKind::String || !accessoryField)
                continue;
            std::string name = static_cast<const XString*>(field->GetConstPointer(record))->c_str();
            name = name.substr(0, name.find(':')); // "Name:n" picks an offset entry of the record
            if (name.empty())
                continue;
            worn.insert(name);
            defaultTeamsSeen = defaultTeamsSeen || record == Record("GM.GameInitData");
            XContainer* accessory = Record(name);
            EXPECT_TRUE(accessory != nullptr && accessory->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
                << record->GetClass()->GetName() << "." << fieldName << " names " << name
                << ", which has no accessory record";
        }
        std::vector<ZefObjectBase*> links;
        XContainerCollectLinks(record, &links);
        for (ZefObjectBase* link : links)
            if (auto* linked = dynamic_cast<XContainer*>(link))
                work.push_back(linked);
    }
    EXPECT_TRUE(defaultTeamsSeen) << "the default game's teams wear nothing";
    EXPECT_GE(worn.size(), 4u);
}

// The landscape pop-ups list every level of their game types; one without a text of its own showed
// as its data name between '>' and '<' (the random level's script record and the command line's level).
TEST_F(BankContents, EveryLevelALandscapeListShowsHasItsText)
{
    const std::set<uint32_t> listed = {kLT_Multiplayer,         kLT_MultiplayerDestruction, kLT_MultiplayerDefend,
                                       kLT_MultiplayerSurvivor, kLT_MultiplayerFort,        kLT_Network};
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    uint32_t shown = 0;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        if (!resource || resource->GetKind() != kDRK_Container)
            continue;
        const auto* level = dynamic_cast<const ZNFE_LevelDetails*>(resource->GetContainer());
        if (level == nullptr || listed.count(uint32_t(level->m_Level_Type)) == 0)
            continue;
        ++shown;
        EXPECT_FALSE(Text(level->m_Frontend_Name.c_str()).empty()) << resource->GetName();
    }
    EXPECT_GT(shown, 0u);
    // The quick start picks among the prebuilt landscapes of the local games.
    const auto* greenhill = dynamic_cast<const ZNFE_LevelDetails*>(Record("Multi.Greenhill"));
    ASSERT_NE(greenhill, nullptr);
    EXPECT_EQ(greenhill->m_Level_Type, kLT_Multiplayer);
    EXPECT_EQ(greenhill->m_Theme_Type, kTT_PreSelectedTheme);
    for (const char* unlisted : {"ZNFE.L.RANDOM", "Test"}) {
        const auto* level = dynamic_cast<const ZNFE_LevelDetails*>(Record(unlisted));
        ASSERT_NE(level, nullptr) << unlisted;
        EXPECT_EQ(level->m_Level_Type, kLT_Random) << unlisted;
    }
}

// The fields of the banks' records that name a display text: menu items and buttons, list
// columns, input names, voices, accessories, weapons, unlockables, levels and a team's weapon.
static bool IsGameBitmap(const std::string& name)
{
    static const std::vector<ZefBitmapResourceRow> rows = ZNGetGameBitmapRows();
    return std::any_of(rows.begin(), rows.end(), [&name](const ZefBitmapResourceRow& row) { return name == row.Name; });
}

const char* const kTextNameFields[] = {
    "TextResourceID", "SoftwareKeyboardTitleID", "ToolTipId",    "ResourceName", "Text",
    "NameID",         "MeshTextNameID",          "FEResourceID", "DisplayName",  "DescriptionName",
    "Frontend_Name",  "Frontend_Briefing",       "CustomWeapon"};

// A text name built further at run time ("FETXT.Tip" ...) or a message line is no name to look up.
bool IsWholeTextName(const std::string& name)
{
    return !name.empty() && name.back() != '.' && name.find_first_of("%$^#") == std::string::npos;
}

// Every display text a record of the banks names, whatever holds it; every text the code names
// by a literal name of a text family ("FETXT.", "Lang.", network errors and notices); and the sets the code builds
// names from (payloads, gun parts, gravestones) have their text, so the game never shows a raw name.
TEST_F(BankContents, EveryTextTheBanksAndTheCodeNameHasItsText)
{
    std::map<std::string, std::string> named; // text name -> where it is named
    std::vector<XContainer*> work;
    std::set<XContainer*> seen;
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        if (resource->GetKind() == kDRK_Container && resource->GetContainer() != nullptr)
            work.push_back(resource->GetContainer());
    }
    ASSERT_GT(work.size(), 100u);
    while (!work.empty()) {
        XContainer* record = work.back();
        work.pop_back();
        if (!seen.insert(record).second)
            continue;
        XContainerClass* cls = record->GetContainerClass();
        for (uint32_t i = 0; cls != nullptr && i < cls->GetAllFieldCount(); ++i) {
            const XField* field = cls->GetField(i);
            if (field->IsArray() || field->GetKind() != XFieldKind::String ||
                std::find_if(std::begin(kTextNameFields), std::end(kTextNameFields), [field](const char* n) {
                    return std::strcmp(n, field->GetName()) == 0;
                }) == std::end(kTextNameFields))
                continue;
            std::string name = static_cast<const XString*>(field->GetConstPointer(record))->c_str();
            // An accessory without a text name of its own shows its mesh name as one.
            if (name.empty() && std::strcmp(field->GetName(), "MeshTextNameID") == 0)
                if (const XField* mesh = cls->FindField("MeshID"))
                    name = static_cast<const XString*>(mesh->GetConstPointer(record))->c_str();
            // A button's face may be a bitmap the game registers instead of a text.
            if (std::strcmp(field->GetName(), "ResourceName") == 0 && IsGameBitmap(name))
                continue;
            if (IsWholeTextName(name))
                named.emplace(name, std::string(record->GetClass()->GetName()) + "." + field->GetName());
        }
        std::vector<ZefObjectBase*> links;
        XContainerCollectLinks(record, &links);
        for (ZefObjectBase* link : links)
            if (auto* linked = dynamic_cast<XContainer*>(link))
                work.push_back(linked);
    }

    // The code's own literal text names; a literal that more is appended to is a prefix.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZEF_SOURCE_DIR) / "code")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* prefix :
             {"\"FETXT.", "\"FETXTH.", "\"GS.Error.", "\"GS.Tip.", "\"GS.Notice.", "\"Net.Info.", "\"Lang."}) {
            for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
                size_t end = at + 1;
                while (end < text.size() && (std::isalnum(uint8_t(text[end])) || text[end] == '.' || text[end] == '_'))
                    ++end;
                if (end >= text.size() || text[end] != '"')
                    continue;
                const size_t next = text.find_first_not_of(" )\t\n", end + 1);
                const std::string name = text.substr(at + 1, end - at - 1);
                if ((next == std::string::npos || text[next] != '+') && IsWholeTextName(name))
                    named.emplace(name, fs::relative(entry.path(), ZEF_SOURCE_DIR).string());
            }
        }
    }
    EXPECT_GT(files, 100u);

    // The weapon factory's payloads: "FETXT." and the name without "kWP_", five of their own.
    const std::map<std::string, std::string> ownPayloadTexts = {{"Classic", "ClassicBomb"},
                                                                {"Grenade", "SpecialGrenade"},
                                                                {"Looroll", "Loo"},
                                                                {"Monkey", "ApeHead"},
                                                                {"Present", "Gift"}};
    for (uint32_t k = 0; k < kWP_LAST; ++k) {
        const std::string payload = ZnEnumInfo<WeaponPayLoadEnum>().Names[k] + 4;
        const auto own = ownPayloadTexts.find(payload);
        named.emplace("FETXT." + (own != ownPayloadTexts.end() ? own->second : payload), "the payloads");
    }
    // The gun parts' families and their second looks.
    for (const char* family : {"Tank", "Ray", "Revolver", "Blaster"}) {
        named.emplace(std::string("FETXT.Factory.") + family, "the gun parts");
        named.emplace(std::string("FETXT.Factory.") + family + "1", "the gun parts");
    }
    for (uint32_t style = 0; style < kGraveStyleCount; ++style)
        named.emplace(GraveStyleTextName(style), "the gravestones");

    // Values the game writes before they are shown (the controls' binding names, the front end's
    // own display values, the network lobby's) may stand empty in the banks; they must exist all
    // the same.
    const auto filledByTheGame = [](const std::string& name) {
        return name.rfind("FETXT.Control.", 0) == 0 || name.rfind("ZND.", 0) == 0 || name.rfind("ZNFE.", 0) == 0 ||
               name.rfind("ZNNET.Display.", 0) == 0;
    };
    EXPECT_GT(named.size(), 300u);
    for (const auto& [name, where] : named) {
        const char* text = nullptr;
        EXPECT_TRUE(ZefSucceeded(m_Manager->GetString(XString(name.c_str()), &text)) && text != nullptr &&
                    (text[0] != '\0' || filledByTheGame(name)))
            << "no text named " << name << " (named by " << where << ")";
    }
}

// The display templates the front end fills by name take the values it gives, in order (else
// it shows its own bare form instead): "d" a number, "s" a text.
TEST_F(BankContents, TheTemplatesTheFrontEndFillsTakeItsValues)
{
    const auto conversions = [](const std::string& form) {
        std::string kinds;
        for (size_t at = form.find('%'); at != std::string::npos; at = form.find('%', at + 1)) {
            const size_t kind = form.find_first_not_of("0123456789.-+ #", at + 1);
            if (kind == std::string::npos)
                return kinds + "?";
            if (form[kind] != '%')
                kinds += form[kind] == 'i' || form[kind] == 'u' ? 'd' : form[kind];
            at = kind;
        }
        return kinds;
    };
    const struct
    {
        const char* Name;
        const char* Kinds;
    } templates[] = {{"FETXT.PageN", "d"},
                     {"FETXT.TimeBonusFormat", "dd"},
                     {"FETXT.TimeBonusWon", "dd"},
                     {"FETXT.EasterEgg.Name.Template", "s"},
                     {"FETXT.EasterEgg.Coins.Template", "d"},
                     {"FETXT.Round", "d"}};
    for (const auto& t : templates)
        EXPECT_EQ(conversions(Text(t.Name)), t.Kinds) << t.Name << ": \"" << Text(t.Name) << "\"";
}

// What a weapon record needs to do something when fired; empty when it has it. Utilities are
// tuned by data values, which the bank must hold with values that do something.
std::string InertnessOf(const std::string& name, XContainer* record, const std::function<float(const char*)>& value)
{
    ZefClass* cls = record->GetClass();
    if (cls->IsDerivedFrom(&GunWeaponPropertiesContainer::sClass)) {
        auto* g = static_cast<GunWeaponPropertiesContainer*>(record);
        if (g->m_NumberOfBullets == 0 || g->m_Range == 0)
            return "fires no bullet that flies";
        if (g->m_GribDamageMagnitude <= 0.0f && g->m_ImpulseMagnitude <= 0.0f)
            return "its bullets do nothing";
        return "";
    }
    if (cls->IsDerivedFrom(&MeleeWeaponPropertiesContainer::sClass)) {
        auto* m = static_cast<MeleeWeaponPropertiesContainer*>(record);
        if (m->m_MeleeType == kNoMeleeType)
            return "has no melee type";
        if (m->m_Radius <= 0.0f || (m->m_GribDamageMagnitude <= 0.0f && m->m_ImpulseMagnitude <= 0.0f))
            return "its blow reaches nothing or does nothing";
        return "";
    }
    if (cls->IsDerivedFrom(&SentryGunWeaponPropertiesContainer::sClass)) {
        auto* s = static_cast<SentryGunWeaponPropertiesContainer*>(record);
        if (s->m_WeaponHealth <= 0.0f || s->m_MaxWeaponRange <= s->m_MinWeaponRange || s->m_WeaponReloadTime == 0 ||
            s->m_ShotGribDamageMagnitude <= 0.0f)
            return "the turret has no health, range, reload time or damage";
        return "";
    }
    if (cls->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass)) {
        auto* p = static_cast<PayloadWeaponPropertiesContainer*>(record);
        const bool launched = (p->m_IsAimedWeapon && p->m_IsPoweredWeapon && p->m_MaxPower > 0.0f) ||
                              p->m_IsLaunchedFromGrib || p->m_IsTargetingWeapon;
        const bool goesOff = p->m_DetonatesOnLandImpact || p->m_DetonatesOnGribImpact || p->m_DetonatesOnExpiry ||
                             p->m_DetonatesOnFirePress || p->m_ArmingRadius > 0.0f;
        const bool hurts = (p->m_GribDamageMagnitude > 0.0f && p->m_GribDamageRadius > 0.0f) || p->m_NumBomblets > 0;
        if (!launched)
            return "has no way to leave the Grib";
        if (!goesOff || !hurts)
            return "never goes off or its blast does nothing";
        if (p->m_Radius <= 0.0f)
            return "its payload has no size";
        return "";
    }
    struct Need
    {
        const char* Utility;
        const char* Value;
    };
    const Need needs[] = {
        {"kUtilityNinjaRope", "Ninja.MaxLength"},
        {"kUtilityNinjaRope", "Ninja.NumShots"},
        {"kUtilityJetpack", "Jetpack.InitFuel"},
        {"kUtilityJetpack", "Jetpack.ThrustScale"},
        {"kUtilityGirder", "Weapon.Girder.MaxDistance"},
        {"kUtilityRedbull", "Weapon.Redbull.FlapVelocity"},
        {"kUtilityBubbleTrouble", "Bubble.Radius"},
        {"kUtilityBubbleTrouble", "Bubble.Health"},
        {"kWeaponFlood", "Flood.Delta"},
        {"kUtilityParachute", "Low.Gravity.Multiplier"},
    };
    for (const Need& need : needs)
        if (name == need.Utility && !(value(need.Value) != 0.0f))
            return std::string("its tuning value ") + need.Value + " is missing or 0";
    return "";
}

TEST_F(BankContents, NoWeaponASchemeMakesAvailableIsInert)
{
    auto value = [this](const char* name) {
        ZefPtr<XDataResource> resource;
        if (ZefFailed(m_Manager->GetResource(XString(name), &resource)) || !resource)
            return 0.0f;
        switch (resource->GetKind()) {
        case kDRK_Float32:
            return resource->GetFloat();
        case kDRK_Int32:
            return float(resource->GetInt());
        case kDRK_Uint32:
            return float(uint32_t(resource->GetInt()));
        default:
            return 0.0f;
        }
    };
    std::vector<SchemeData*> schemes;
    auto* locked = static_cast<SchemeColective*>(Record("DATA.LockedSchemes"));
    ASSERT_NE(locked, nullptr);
    for (uint32_t i = 0; i < locked->m_Schemes.GetCount(); ++i)
        schemes.push_back(locked->m_Schemes[i]);
    ExpectRecordOf<SchemeData>("GM.SchemeData");
    schemes.push_back(static_cast<SchemeData*>(Record("GM.SchemeData")));
    size_t available = 0;
    for (SchemeData* scheme : schemes) {
        for (uint32_t id = 1; id <= kUtilityArmour; ++id) {
            WeaponSettingsData* settings = scheme->GetWeaponSettings(id);
            if (settings == nullptr || settings->m_Ammo == 0)
                continue;
            ++available;
            const char* name = ZnWeaponName(id);
            XContainer* record = Record(name);
            ASSERT_NE(record, nullptr) << scheme->m_Name.c_str() << " offers " << name << ", which has no record";
            EXPECT_EQ(InertnessOf(name, record, value), "") << scheme->m_Name.c_str() << " offers " << name;
        }
    }
    EXPECT_GE(available, 20u);
}

// The starburst's fuse runs from the strapping on, 3.5 s before it takes off, so its lifetime must
// leave a flight after that, and it goes off on what it flies into; the super airstrike is the
// steered bomb run, whose held yaw key grows the bank and whose bombs leave below the helicopter.
TEST_F(BankContents, TheSteeredSpecialsFlyLongEnoughAndCanBeSteered)
{
    const auto* starburst = dynamic_cast<StarburstPayloadWeaponPropertiesContainer*>(Record("kWeaponStarburst"));
    ASSERT_NE(starburst, nullptr);
    EXPECT_GE(starburst->GetLifeTime(), 3500 + 5000) << "at least five seconds of flight";
    EXPECT_TRUE(starburst->GetDetonatesOnExpiry());
    EXPECT_TRUE(starburst->GetDetonatesOnLandImpact());
    EXPECT_TRUE(starburst->GetDetonatesOnGribImpact());
    EXPECT_TRUE(starburst->GetDetonatesOnObjectImpact());

    const auto* strike = dynamic_cast<PayloadWeaponPropertiesContainer*>(Record("kWeaponSuperAirstrike"));
    ASSERT_NE(strike, nullptr);
    EXPECT_TRUE(strike->GetIsBomberWeapon());
    EXPECT_TRUE(strike->GetIsControlledBomber());
    EXPECT_GT(strike->GetNumStrikeBombs(), 0u);
    auto value = [this](const char* name) {
        ZefPtr<XDataResource> resource;
        return ZefSucceeded(m_Manager->GetResource(XString(name), &resource)) && resource &&
                       resource->GetKind() == kDRK_Float32
                   ? resource->GetFloat()
                   : -1.0f;
    };
    EXPECT_GT(value("SuperBomber.BankingAcceleration"), 1.0f) << "a held key banks ever harder";
    EXPECT_GT(value("SuperBomber.MaxBankSpeed"), 0.0f);
    EXPECT_GE(value("SuperBomber.PayloadYOffset"), 0.0f) << "the bombs leave below the helicopter";
}

TEST(DataFolder, TheSoundProjectAndEveryBankTheAudioServiceLoadsAreBuilt)
{
    const std::filesystem::path folder = kBuilt / "Audio" / "ZNSoundBanks" / "PC";
    EXPECT_TRUE(std::filesystem::exists(folder / "brantle.cpd"));
    for (const char* bank : {"weapons", "cheer", "streamfx", "ambience", "sfxfront", "mufronte", "muvictor", "musudden",
                             "muarabi1", "muarabi2", "muconst1", "muconst2", "mucamel1", "mucamel2", "muprehi1",
                             "muprehi2", "muwildw1", "muwildw2", "voclassi"})
        for (const char* extension : {".sab", ".sob"})
            EXPECT_TRUE(std::filesystem::exists(folder / (std::string(bank) + extension))) << bank << extension;
    EXPECT_TRUE(std::filesystem::exists(kBuilt / "voclassi.txt"));
}

TEST(DataFolder, TheHudPicturesAreBuilt)
{
    // Uncompressed 32-bit pictures: the bomb counter's icon, the chat's telephone with its two
    // frames side by side, the ninja rope's strand and the white strand of tracers and trails.
    const std::tuple<const char*, int, int> pictures[] = {{"HUD_SASBomb.tga", 32, 32},
                                                          {"Chat_Indicator.tga", 64, 32},
                                                          {"RopeTrail.tga", 64, 16},
                                                          {"TrailSprite_W.tga", 64, 16}};
    for (const auto& [file, width, height] : pictures) {
        std::ifstream icon(kBuilt / file, std::ios::binary);
        ASSERT_TRUE(icon) << file;
        unsigned char header[18] = {};
        ASSERT_TRUE(icon.read(reinterpret_cast<char*>(header), sizeof header)) << file;
        EXPECT_EQ(header[2], 2) << file;
        EXPECT_EQ(header[12] | header[13] << 8, width) << file;
        EXPECT_EQ(header[14] | header[15] << 8, height) << file;
        EXPECT_EQ(header[16], 32) << file;
    }
}

// The demo's last two pictures are drawn by the build: opaque 256 x 256 pictures with a sky, the
// sea and the island in many colours, and each its own.
TEST(DataFolder, TheDemoSplashPicturesAreDrawnPictures)
{
    std::vector<std::vector<unsigned char>> pictures;
    for (const char* file : {"FE_DemoSplash1.tga", "FE_DemoSplash2.tga"}) {
        std::ifstream picture(kBuilt / file, std::ios::binary);
        ASSERT_TRUE(picture) << file;
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 18u + 256u * 256u * 4u) << file;
        EXPECT_EQ(bytes[2], 2) << file;
        EXPECT_EQ(bytes[16], 32) << file;
        std::set<uint32_t> colours;
        uint32_t clear = 0;
        for (size_t i = 18; i + 3 < bytes.size(); i += 4) {
            colours.insert(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16);
            clear += bytes[i + 3] != 255 ? 1u : 0u;
        }
        EXPECT_EQ(clear, 0u) << file << ": the picture covers the screen";
        EXPECT_GT(colours.size(), 200u) << file << ": a picture, not a plain fill";
        pictures.push_back(std::move(bytes));
    }
    size_t differing = 0;
    for (size_t i = 18; i < pictures[0].size(); ++i)
        differing += pictures[0][i] != pictures[1][i] ? 1u : 0u;
    EXPECT_GT(differing, pictures[0].size() / 2) << "the second picture is not the first again";
}

// Every weapon of the panel's grid has an icon drawn at its sheet and frame; no frame is drawn
// for nothing.
TEST(DataFolder, EachWeaponOfThePanelHasAnIcon)
{
    std::vector<std::vector<unsigned char>> sheets;
    for (const char* file : {"HUD_WeaponIcons1.tga", "HUD_WeaponIcons2.tga", "HUD_WeaponIcons3.tga"}) {
        std::ifstream picture(kBuilt / file, std::ios::binary);
        ASSERT_TRUE(picture) << file;
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 18u + 128u * 128u * 4u) << file;
        EXPECT_EQ(bytes[12] | bytes[13] << 8, 128) << file;
        EXPECT_EQ(bytes[14] | bytes[15] << 8, 128) << file;
        sheets.push_back(std::move(bytes));
    }
    // Opaque texels of a frame (rows are stored bottom first).
    const auto inked = [&sheets](uint8_t sheet, uint8_t frame) {
        const std::vector<unsigned char>& bytes = sheets[sheet - 1u];
        int count = 0;
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const uint32_t top = (frame / 4u) * 32u + y, left = (frame % 4u) * 32u + x;
                count += bytes[18 + ((127u - top) * 128u + left) * 4u + 3u] != 0 ? 1 : 0;
            }
        return count;
    };
    bool used[3][16] = {};
    for (int32_t row = 0; row < kWeaponPanelRows; ++row)
        for (int32_t column = 0; column < kWeaponPanelColumns; ++column) {
            const WeaponPanelCell& cell = WeaponPanelGridCell(row, column);
            if (cell.sheet == 0)
                continue;
            used[cell.sheet - 1][cell.frame] = true;
            EXPECT_GT(inked(cell.sheet, cell.frame), 100) << ZnWeaponName(uint32_t(cell.id));
        }
    for (uint8_t sheet = 1; sheet <= 3; ++sheet)
        for (uint8_t frame = 0; frame < 16; ++frame)
            if (!used[sheet - 1][frame]) {
                EXPECT_EQ(inked(sheet, frame), 0) << "sheet " << int(sheet) << " frame " << int(frame);
            }
}

TEST_F(BankContents, EveryParticleEffectAWeaponNamesExists)
{
    std::vector<std::pair<std::string, std::string>> named; // (record, effect list)
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        XContainer* record = resource->GetKind() == kDRK_Container ? resource->GetContainer() : nullptr;
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&BaseWeaponContainer::sClass))
            continue;
        const std::string name = resource->GetName();
        named.emplace_back(name, static_cast<BaseWeaponContainer*>(record)->m_HoldParticleFX.c_str());
        if (record->GetClass()->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass)) {
            auto* p = static_cast<PayloadWeaponPropertiesContainer*>(record);
            for (const XString* fx : {&p->m_ArielFx, &p->m_DetonationFx, &p->m_ExpiryFx, &p->m_SplashFx, &p->m_SplishFx,
                                      &p->m_SinkingFx, &p->m_BounceFx})
                named.emplace_back(name, fx->c_str());
        }
        if (record->GetClass()->IsDerivedFrom(&GunWeaponPropertiesContainer::sClass)) {
            auto* g = static_cast<GunWeaponPropertiesContainer*>(record);
            for (const XString* fx : {&g->m_DischargeFX, &g->m_DischargeEndFX, &g->m_SecondaryDischargeFX,
                                      &g->m_GribCollisionFX, &g->m_LandCollisionFX, &g->m_WaterCollisionFX})
                named.emplace_back(name, fx->c_str());
        }
        if (record->GetClass()->IsDerivedFrom(&MeleeWeaponPropertiesContainer::sClass)) {
            auto* m = static_cast<MeleeWeaponPropertiesContainer*>(record);
            for (const XString* fx : {&m->m_DischargeFX, &m->m_GribCollisionFX, &m->m_LandCollisionFX})
                named.emplace_back(name, fx->c_str());
        }
        if (record->GetClass()->IsDerivedFrom(&SentryGunWeaponPropertiesContainer::sClass)) {
            auto* g = static_cast<SentryGunWeaponPropertiesContainer*>(record);
            for (const XString* fx : {&g->m_ActivatedFx, &g->m_ReloadFx, &g->m_PreExplosionFx, &g->m_DamageFx,
                                      &g->m_ExplosionFx, &g->m_FireFx, &g->m_SplishFx, &g->m_SplashFx, &g->m_SinkingFx})
                named.emplace_back(name, fx->c_str());
        }
    }
    named.emplace_back("Bomber.EffectName", Text("Bomber.EffectName"));
    ExpectRecordOf<EffectDetailsContainer>("XXX_PlaceholderPP");
    size_t checked = 0;
    for (const auto& [record, list] : named) {
        // A list of effects is comma-separated.
        std::string rest = list;
        while (!rest.empty()) {
            const std::string effect = rest.substr(0, rest.find(','));
            rest = rest.find(',') == std::string::npos ? "" : rest.substr(rest.find(',') + 1);
            if (effect.empty())
                continue;
            ++checked;
            EXPECT_EQ(effect.rfind("ZN", 0), 0u) << record << " names " << effect << ", which plays the placeholder";
            EXPECT_NE(Record(effect), nullptr) << record << " names the effect " << effect << ", which no bank holds";
        }
    }
    EXPECT_GE(checked, 20u);
}

// The effects a match shows most are shaped of their own parts: a blast is a fireball, sparks and
// dirt that fall back, and smoke; a splash throws drops that fall back, with its sound; a landing
// kicks up dust with a thud. Every part is an emitter of the bank.
TEST_F(BankContents, TheBlastsSplashesAndLandingsAreShapedOfTheirParts)
{
    struct Shape
    {
        const char* Effect;
        size_t Parts;
        const char* Sound; // of one of its parts; empty: none
    };
    for (const Shape& shape : {Shape{"ZNP_Explosion_Small", 4, ""}, Shape{"ZNP_ExplosionX_Med", 4, ""},
                               Shape{"ZNP_ExplosionX_Large", 4, ""}, Shape{"ZNP_Explosion_Mine", 4, ""},
                               Shape{"ZNP_WaterSplash", 2, "Splash"}, Shape{"ZNP_WaterSmallSplash", 2, "Splash"},
                               Shape{"ZNP_Smoke_ThinBase_Light", 1, ""}, Shape{"ZNP_Grib_Land_Poof", 1, "GribLand"}}) {
        const auto* effect = dynamic_cast<EffectDetailsContainer*>(Record(shape.Effect));
        ASSERT_NE(effect, nullptr) << shape.Effect;
        ASSERT_EQ(effect->m_EffectNames.GetCount(), shape.Parts) << shape.Effect;
        bool falls = false, sounds = false;
        for (uint32_t i = 0; i < effect->m_EffectNames.GetCount(); ++i) {
            const auto* part = dynamic_cast<ParticleEmitterContainer*>(Record(effect->m_EffectNames[i].c_str()));
            ASSERT_NE(part, nullptr) << shape.Effect << " part " << effect->m_EffectNames[i].c_str();
            EXPECT_GT(part->m_EmitterNumSpawn, 0) << effect->m_EffectNames[i].c_str();
            falls = falls || (part->m_ParticleAcceleration.y < 0.0f && part->m_ParticleMass > 0.0f);
            sounds = sounds || std::strcmp(part->m_EmitterSoundFX.c_str(), shape.Sound) == 0;
        }
        if (shape.Parts > 1)
            EXPECT_TRUE(falls) << shape.Effect << ": nothing thrown falls back";
        EXPECT_TRUE(sounds) << shape.Effect << " should sound '" << shape.Sound << "'";
    }
}

// Effects the code starts by name: the trails behind rockets and the parachute are trail
// emitters that run until their owner ends them (the parachute's is an emitter record, whose
// colour it sets to its team's), and the weapon factory's steam and plasma bolt exist.
TEST_F(BankContents, TheTrailsAndTheFrontEndsEffectsExist)
{
    for (const char* name :
         {"ZNP_HomingMissileTrail", "ZNP_ParachuteTrails", "ZNP_BazookaTrail", "ZNP_ExplosionG_Tail"}) {
        const auto* trail = dynamic_cast<ParticleEmitterContainer*>(Record(name));
        ASSERT_NE(trail, nullptr) << name;
        EXPECT_EQ(trail->m_EmitterType, kTrail) << name;
        EXPECT_EQ(trail->m_EmitterLifeTime, 0xFFFF) << name;
        EXPECT_GT(trail->m_EmitterMaxParticles, 0) << name;
    }
    const auto* bazooka = dynamic_cast<EffectDetailsContainer*>(Record("ZNP_BazookaTrailPack"));
    ASSERT_NE(bazooka, nullptr);
    ASSERT_GE(bazooka->m_EffectNames.GetCount(), 1u);
    EXPECT_STREQ(bazooka->m_EffectNames[0].c_str(), "ZNP_BazookaTrail");
    const auto* steam = dynamic_cast<ParticleEmitterContainer*>(Record("ZNP_FE_GuageSteam"));
    ASSERT_NE(steam, nullptr);
    EXPECT_EQ(steam->m_EmitterLifeTime, 0xFFFF) << "it steams until the cost falls";
    EXPECT_NE(Record("ZNP_PlasmaBomb"), nullptr);
    // Rain's streaks are drawn in a plane the rain turns to the camera.
    const auto* rain = dynamic_cast<ParticleEmitterContainer*>(Record("ZNP_RainFall"));
    ASSERT_NE(rain, nullptr);
    EXPECT_STREQ(rain->m_SpriteSet.c_str(), "Particle.RainStreak");
}

// A game set up with weather on draws its chances by theme and time of day: every pair has both,
// as percentages, and somewhere rain falls and somewhere snow does (where rain has no chance,
// since rain wins a draw where both have one).
TEST_F(BankContents, EveryThemeAndTimeOfDayHasItsWeatherChances)
{
    auto chance = [this](const std::string& name) {
        ZefPtr<XDataResource> resource;
        return ZefSucceeded(m_Manager->GetResource(XString(name.c_str()), &resource)) && resource &&
                       resource->GetKind() == kDRK_Float32
                   ? resource->GetFloat()
                   : -1.0f;
    };
    bool rains = false;
    bool snows = false;
    for (const char* theme : {"ARABIAN", "BUILDING", "CAMELOT", "PREHISTORIC", "WILDWEST"})
        for (const char* time : {"DAY", "EVENING", "NIGHT"}) {
            const std::string where = std::string(theme) + "." + time;
            const float rain = chance("Prob.Rain." + where);
            const float snow = chance("Prob.Snow." + where);
            EXPECT_GE(rain, 0.0f) << where;
            EXPECT_LE(rain, 100.0f) << where;
            EXPECT_GE(snow, 0.0f) << where;
            EXPECT_LE(snow, 100.0f) << where;
            rains = rains || rain > 0.0f;
            snows = snows || (snow > 0.0f && rain == 0.0f);
        }
    EXPECT_TRUE(rains);
    EXPECT_TRUE(snows);
}

// The sounds the placeholder list names (Data/Audio/Sounds.txt: "<bank> <name> ...").
std::set<std::string> PlaceholderSounds()
{
    std::set<std::string> names;
    std::ifstream in(kSources / "Audio" / "Sounds.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string bank, name;
        if (words >> bank >> name)
            names.insert(name);
    }
    return names;
}

// The looping sounds the weapons start by name are in the weapons bank's list.
TEST(DataFolder, EveryLoopTheWeaponsStartByNameIsListed)
{
    const std::set<std::string> sounds = PlaceholderSounds();
    for (const char* loop : {"ParachuteLoop", "jetpackmatrix", "SentryGun", "alienufoengineloop", "alienufobeamloop",
                             "BuffaloOfLies", "Bomber"})
        EXPECT_EQ(sounds.count(loop), 1u) << loop;
}

// The chat's telephone rings in the lobbies and in the match: it is listed in a flat bank of each
// (the front end's and the match's crowd bank).
TEST(DataFolder, TheChatTelephoneIsInAFlatBankOfEachPhase)
{
    std::set<std::string> banks;
    std::ifstream in(kSources / "Audio" / "Sounds.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string bank, name;
        if (words >> bank >> name && name == "Telephone")
            banks.insert(bank);
    }
    EXPECT_EQ(banks, (std::set<std::string>{"cheer", "sfxfront"}));
}

TEST_F(BankContents, EverySoundAWeaponNamesIsListed)
{
    const std::set<std::string> sounds = PlaceholderSounds();
    ASSERT_FALSE(sounds.empty());
    size_t checked = 0;
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        XContainer* record = resource->GetKind() == kDRK_Container ? resource->GetContainer() : nullptr;
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&BaseWeaponContainer::sClass))
            continue;
        std::vector<const XString*> named;
        if (record->GetClass()->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass)) {
            auto* p = static_cast<PayloadWeaponPropertiesContainer*>(record);
            named = {&p->m_DetonationSfx, &p->m_BounceSfx, &p->m_PreDetonationSfx, &p->m_ArmSfx1Shot, &p->m_ArmSfxLoop,
                     &p->m_LaunchSfx,     &p->m_LoopSfx,   &p->m_BigJumpSfx,       &p->m_WalkSfx};
        } else if (record->GetClass()->IsDerivedFrom(&GunWeaponPropertiesContainer::sClass)) {
            auto* g = static_cast<GunWeaponPropertiesContainer*>(record);
            named = {&g->m_DischargeSoundFX, &g->m_DischargeEndSoundFX};
        } else if (record->GetClass()->IsDerivedFrom(&MeleeWeaponPropertiesContainer::sClass)) {
            named = {&static_cast<MeleeWeaponPropertiesContainer*>(record)->m_DischargeSoundFX};
        } else if (record->GetClass()->IsDerivedFrom(&SentryGunWeaponPropertiesContainer::sClass)) {
            auto* g = static_cast<SentryGunWeaponPropertiesContainer*>(record);
            named = {&g->m_ReloadSfx, &g->m_ExplosionSfx, &g->m_FireSfx, &g->m_SplashSfx};
        }
        for (const XString* sound : named)
            if (!sound->IsEmpty()) {
                ++checked;
                EXPECT_EQ(sounds.count(sound->c_str()), 1u) << resource->GetName() << " plays " << sound->c_str();
            }
    }
    EXPECT_GE(checked, 10u);
}

// Every sound a particle effect plays is a sound of the list.
TEST_F(BankContents, EveryParticleEffectsSoundIsListed)
{
    const std::set<std::string> sounds = PlaceholderSounds();
    size_t checked = 0;
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (m_Manager->GetNextResource(&cursor, &resource)) {
        XContainer* record = resource->GetKind() == kDRK_Container ? resource->GetContainer() : nullptr;
        const auto* emitter = record != nullptr ? dynamic_cast<ParticleEmitterContainer*>(record) : nullptr;
        if (emitter == nullptr || emitter->m_EmitterSoundFX.IsEmpty())
            continue;
        ++checked;
        EXPECT_EQ(sounds.count(emitter->m_EmitterSoundFX.c_str()), 1u)
            << resource->GetName() << " plays " << emitter->m_EmitterSoundFX.c_str();
    }
    EXPECT_GE(checked, 3u);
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
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(m_Folders.Get());
        m_Manager = ZefGetDataResourceManager();
        ASSERT_NE(m_Manager, nullptr);
        EXPECT_EQ(m_Manager->Reset(), S_OK);
    }
    void TearDown() override
    {
        ZNReleaseGameDataHandles();
        ZNSetCurrentLanguage(kLanguageCurrent);
        if (m_Manager != nullptr) {
            EXPECT_EQ(m_Manager->Reset(), S_OK);
        }
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(m_Previous);
    }

    XStorage* m_Previous = nullptr;
    ZefPtr<XMultiStorageImpl> m_Folders;
    XDataResourceManager* m_Manager = nullptr;
};

TEST_F(GameBanks, TheGameFindsItsBanksByNameAndFillsItsCaches)
{
    for (uint32_t id : {kDB_Local, kDB_WeapTwk, kDB_AITwk}) {
        EXPECT_EQ(ZNLoadDataBankByIndex(id, kADR_XmlFormat), S_OK) << ZNGetDataBankName(id);
    }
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

// The first tutorial's briefing names the keys the default controls bind: the ones that move, jump,
// turn, aim and fire, as the Controls pages name them.
TEST_F(GameBanks, TheFirstTutorialsBriefingNamesTheDefaultKeys)
{
    ASSERT_EQ(ZNLoadDataBank("DefSave", kDB_SaveGame, kADR_XmlFormat), S_OK);
    ASSERT_EQ(ZNLoadLanguageBank(0), S_OK);
    ASSERT_EQ(ZNLoadFrontEndLanguageBank(kLanguageCurrent), S_OK);
    const char* briefing = nullptr;
    ASSERT_EQ(ZNGetDataString("FETXT.Brief.TutorialMoving", &briefing), S_OK);
    ASSERT_NE(briefing, nullptr);
    const std::string text = briefing;
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("InputMapping", &record), S_OK);
    const auto* mapping = dynamic_cast<const InputMappingDetails*>(record);
    ASSERT_NE(mapping, nullptr);
    const std::set<std::string> named = {"Input.MoveForward", "Input.MoveBackward", "Input.MoveLeft", "Input.MoveRight",
                                         "Input.Jump",        "Input.AimUp",        "Input.AimDown",  "Input.TurnLeft",
                                         "Input.TurnRight",   "Input.Fire"};
    size_t found = 0;
    for (uint32_t c = 0; c < mapping->m_InputEventMappings.GetCount(); ++c) {
        const InputEventMappingContainer* control = mapping->m_InputEventMappings[c];
        if (control == nullptr || named.count(control->GetMessage().GetText()) == 0 ||
            control->m_InputMappings.GetCount() == 0 || control->m_InputMappings[0] == nullptr)
            continue;
        ++found;
        std::string key;
        InputConversionService::GetBindingName(*control->m_InputMappings[0], &key);
        ASSERT_FALSE(key.empty()) << control->GetMessage().GetText();
        // The key's name as a word of its own.
        bool said = false;
        for (size_t at = text.find(key); at != std::string::npos && !said; at = text.find(key, at + 1)) {
            const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
            const size_t end = at + key.size();
            const bool after = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
            said = before && after;
        }
        EXPECT_TRUE(said) << control->GetMessage().GetText() << " is bound to " << key << ": " << text;
    }
    EXPECT_EQ(found, named.size());
}

// A network match's phase changes load the tweak bank again over its values: the lobby's values
// live where that keeps them, so the lobby after a match still has its title, scope, host and
// players, and its Start and Join switches, and its next match the level, theme, time of day,
// land seed and game type the host chose.
TEST_F(GameBanks, TheLobbysValuesOutliveTheTweakBanksReload)
{
    for (uint32_t id : {kDB_Local, kDB_Tweak})
        ASSERT_EQ(ZNLoadDataBankByIndex(id, kADR_XmlFormat), S_OK) << ZNGetDataBankName(id);
    const char* const numbers[] = {"Game.Scope", "Game.HostIsLocal", "GS.StartEnabled", "ZNNET.JoinGameEnabled",
                                   "GS.Ready",   "ZND.Level.Seed"};
    const char* const texts[] = {
        "Game.hostname",     "GS.Login.Nick",   "GS.CurrentRoomName",  "ZNNET.SelectedPlayerNick",
        "ZND.Level.Current", "ZND.Level.Theme", "ZND.Level.TimeOfDay", "GameOver.SubGameType"};
    for (const char* name : numbers)
        ASSERT_EQ(ZNSetDataInt(name, 1), S_OK) << name;
    for (const char* name : texts)
        ASSERT_EQ(ZNSetDataString(name, "anna"), S_OK) << name;
    XContainer* players = nullptr;
    ASSERT_EQ(ZNGetDataContainer("GS.PlayerList", &players), S_OK);
    ASSERT_EQ(ZNLoadDataBankByIndex(kDB_Tweak, kADR_XmlFormat), S_OK);
    for (const char* name : numbers)
        EXPECT_EQ(ZNDataIntOr(name, 0), 1) << name;
    for (const char* name : texts) {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
        EXPECT_STREQ(text, "anna") << name;
    }
    XContainer* after = nullptr;
    ASSERT_EQ(ZNGetDataContainer("GS.PlayerList", &after), S_OK);
    EXPECT_EQ(after, players);
}

// Each value lives in one bank: a name in two banks is refused on the second load (the first
// bank's section owns it), so one of the two defaults silently never applies.
TEST_F(GameBanks, NoValueIsGivenByTwoBanks)
{
    ErrorReportCapture errors;
    size_t loaded = 0;
    for (uint32_t id = 0; id < kDB_Count; ++id) {
        const bool language = id >= kDB_Language && id <= kDB_LanguageLoading;
        const char* name = ZNGetDataBankName(id);
        if (language || name == nullptr || std::strcmp(name, "ERROR") == 0)
            continue;
        if (!std::filesystem::exists(kBuilt / "Tweak" / (std::string(name) + ".xml")))
            continue;
        EXPECT_EQ(ZNLoadDataBankByIndex(id, kADR_XmlFormat), S_OK) << name;
        ++loaded;
    }
    EXPECT_GE(loaded, 10u);
    EXPECT_EQ(errors.Occurrences("re-adding resource"), 0) << errors.Text();
    EXPECT_EQ(errors.Occurrences("adding resource"), 0) << errors.Text();
}

} // namespace

// A network round replayed after the machines disagreed leaves the match for "ZNNET.PreRound": the
// bank holds it, it fills the round's standing before it shows, and every way out leads to the lobby.
TEST_F(BankContents, TheNetworkPreRoundScreenExistsAndLeadsToTheLobby)
{
    const auto* menu = dynamic_cast<const ZNFE_MenuDescription*>(Record("ZNNET.PreRound"));
    ASSERT_NE(menu, nullptr);
    ExpectRecordOf<ZNFE_MenuDescription>("ZNNET.GameLobby");
    const auto has = [](const MFieldArray<XString>& actions, const std::string& action) {
        for (uint32_t i = 0; i < actions.GetCount(); ++i)
            if (actions[i].c_str() != nullptr && action == actions[i].c_str())
                return true;
        return false;
    };
    EXPECT_TRUE(has(menu->m_Messages_BeforeMenuDisplayed, "FE.PopulateTable$ZNPreRound"));
    EXPECT_TRUE(has(menu->m_Messages_CancelPressed, "FE.ChangeMenu$ZNNET.GameLobby"));
    uint32_t buttons = 0;
    for (uint32_t i = 0; i < menu->m_ChildrenItems.GetCount(); ++i) {
        const auto* button = dynamic_cast<const ZNFE_MenuButtonDesc*>(menu->m_ChildrenItems[i]);
        if (button == nullptr)
            continue;
        ++buttons;
        EXPECT_TRUE(has(button->m_Messages_Selected, "FE.ChangeMenu$ZNNET.GameLobby")) << button->m_ItemName.c_str();
        EXPECT_FALSE(Text(button->m_ResourceName.c_str()).empty()) << button->m_ResourceName.c_str();
    }
    EXPECT_EQ(buttons, 1u);
    // The title's text and the reasons a round is replayed for, as the player reads them.
    for (const char* text : {"FETXT.NetPreRound.Title", "Net.Error.TurnEndValFailed", "Net.Error.InvalidValTimestamp",
                             "Net.Error.MissingTurnEndVal"})
        EXPECT_FALSE(Text(text).empty()) << text;
}
