// The bank program end to end: it writes the default banks, every one of which it then turns
// into an object-file bank that the engine reads back with the same values; a file that is no
// clean bank, or a bad command line, gives a failing status and no output.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/io/ZefSourceStamp.h"
#include "engine/runtime/io/ZefStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int RunTool(const std::string& arguments)
{
    const std::string command = std::string(DATABANKS_PATH) + " " + arguments + " 2>/dev/null >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DataBanksTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::path(::testing::TempDir()) / ("databanks_tool_" + std::to_string(::getpid()));
        fs::create_directories(m_Folder);
        // Banks are read by the file names the test gives.
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        m_Files = ZefPtr<XFileStorage>(XFileStorage::CreateForGivenPaths());
        ZefPublishDefaultStorage(m_Files.Get());
    }
    void TearDown() override
    {
        ZefPublishDefaultStorage(nullptr);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
    std::string At(const std::string& name) const { return (m_Folder / name).string(); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(At(name), std::ios::binary) << text; }
    ZefPtr<XDataResourceManager> Load(const std::string& name, uint32_t format)
    {
        ZefPtr<XDataResourceManager> m(
            static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
        EXPECT_EQ(m->LoadBank(At(name).c_str(), 3, format), S_OK) << name;
        EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_Ok)) << name << "\n" << m->GetLoadReport();
        return m;
    }

    fs::path m_Folder;
    ZefPtr<XFileStorage> m_Files;
};

TEST_F(DataBanksTool, WritesTheDefaultBanksAndTheirObjectFileForms)
{
    ASSERT_EQ(RunTool(At("out")), 0);
    for (const char* bank : {"Tweak/Local", "Tweak/Tweak", "Tweak/WeapTwk", "Tweak/AITwk", "Tweak/DefSave",
                             "Language/English", "Language/EngFE", "Language/EngLS", "Language/EngLoading"}) {
        const std::string xml = std::string("out/") + bank + ".xml";
        const std::string zef = std::string("out/") + bank + ".zef";
        ASSERT_TRUE(fs::is_regular_file(At(xml))) << xml;
        // Read before the object file stands beside it, which a load of the XML would read instead.
        ZefPtr<XDataResourceManager> fromXml = Load(xml, kADR_XmlFormat);
        ASSERT_EQ(RunTool("--zef " + At(xml) + " " + At(zef)), 0) << bank;
        ZefPtr<XDataResourceManager> fromZef = Load(zef, kADR_BinaryFormat);
        EXPECT_EQ(fromZef->GetResourceCount(), fromXml->GetResourceCount()) << bank;
    }
    int32_t active = -1;
    EXPECT_EQ(Load("out/Tweak/Local.zef", kADR_BinaryFormat)->GetInt(XString("ActiveGribIndex"), &active), S_OK);
    EXPECT_EQ(active, 0);
}

// The source stamp an object file carries (none: a zero length and hash).
ZefSourceStamp StampOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t body = 0;
    size_t rest = 0;
    ZefSourceStamp stamp;
    if (ZefCheckChecksumTrailer(bytes, text.size(), &body) != ZefChecksumCheck::Intact ||
        !ZefFindSourceStamp(bytes, body, &stamp, &rest))
        return ZefSourceStamp();
    return stamp;
}

ZefSourceStamp StampOfText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ZefMakeSourceStamp(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The object file of each default bank is stamped with the XML it was made from, which the game
// then reads in the XML's place.
TEST_F(DataBanksTool, StampsEachObjectFileWithItsXml)
{
    ASSERT_EQ(RunTool(At("out")), 0);
    for (const char* bank : {"Tweak/Local", "Tweak/MenuTwk", "Language/English", "databanks/Greenhill"}) {
        const std::string xml = std::string("out/") + bank + ".xml";
        const std::string zef = std::string("out/") + bank + ".zef";
        ASSERT_EQ(RunTool("--zef " + At(xml) + " " + At(zef)), 0) << bank;
        EXPECT_EQ(StampOf(At(zef)), StampOfText(At(xml))) << bank;
        EXPECT_NE(StampOf(At(zef)).Length, 0u) << bank;
    }
}

// An XML whose records stand in another order than the object file writes them would add its
// values in another order: its object file is written, but unstamped, and the XML is read itself.
TEST_F(DataBanksTool, LeavesUnstampedTheObjectFileOfAnXmlListedOtherwise)
{
    auto record = [](const char* name, int value) {
        return std::string("    <XIntResourceDetails id='") + name + "'>\n      <Value>" + std::to_string(value) +
               "</Value>\n      <Name>" + name + "</Name>\n      <Flags>0</Flags>\n    </XIntResourceDetails>\n";
    };
    auto bank = [&](const char* first, const char* second) {
        return std::string("<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n    <XDataBank id='-0'>\n"
                           "      <Section>0</Section>\n      <IntResources href='") +
               first + "'/>\n      <IntResources href='" + second + "'/>\n    </XDataBank>\n" + record(first, 1) +
               record(second, 2) + "  </zefObjects>\n</zefArchive>\n";
    };
    const struct
    {
        const char* Name;
        std::string Text;
        bool Stamped;
    } cases[] = {
        {"in order", bank("Bombs", "Lives"), true},
        {"out of order", bank("Lives", "Bombs"), false},
    };
    for (const auto& c : cases) {
        Write("Order.xml", c.Text);
        ASSERT_EQ(RunTool("--zef " + At("Order.xml") + " " + At("Order.zef")), 0) << c.Name;
        EXPECT_EQ(StampOf(At("Order.zef")) == StampOfText(At("Order.xml")), c.Stamped) << c.Name;
        ZefPtr<XDataResourceManager> fromZef = Load("Order.zef", kADR_BinaryFormat);
        int32_t lives = 0;
        EXPECT_EQ(fromZef->GetInt(XString("Lives"), &lives), S_OK) << c.Name;
        EXPECT_EQ(lives, c.Name == std::string("in order") ? 2 : 1) << c.Name;
    }
}

// A network game's end names its own results screens; without them both machines are left on an
// empty screen when a round or the match ends.
TEST_F(DataBanksTool, WritesTheNetworkGamesResultsScreens)
{
    ASSERT_EQ(RunTool(At("out")), 0);
    ZefPtr<XDataResourceManager> menus = Load("out/Tweak/MenuTwk.xml", kADR_XmlFormat);
    for (const char* name : {"ZNNET.WinRound", "ZNNET.WinMatch"}) {
        XContainer* menu = nullptr;
        EXPECT_EQ(menus->GetContainer(XString(name), &menu), S_OK) << name;
        EXPECT_NE(menu, nullptr) << name;
    }
}

// The banks in the tree are the program's output: a value edited into a bank file by hand would
// vanish the next time the banks are written, so every written file must match its committed copy.
TEST_F(DataBanksTool, TheTreesBanksAreWhatItWrites)
{
    ASSERT_EQ(RunTool(At("out")), 0);
    const fs::path written = m_Folder / "out";
    size_t compared = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(written)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml")
            continue;
        const fs::path relative = fs::relative(entry.path(), written);
        std::ifstream ours(entry.path(), std::ios::binary);
        std::ifstream tree(fs::path(DATA_SOURCE_DIR) / relative, std::ios::binary);
        ASSERT_TRUE(tree.good()) << relative << " is written but not in the tree";
        const std::string a((std::istreambuf_iterator<char>(ours)), std::istreambuf_iterator<char>());
        const std::string b((std::istreambuf_iterator<char>(tree)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(a == b) << relative << " differs from what the bank program writes; change its source in "
                            << "tools/databanks and write the banks again";
        ++compared;
    }
    EXPECT_GE(compared, 20u);
}

TEST_F(DataBanksTool, DocumentsTheTuningAsCommentsTheBankReadsPast)
{
    ASSERT_EQ(RunTool(At("out")), 0);
    std::ifstream in(At("out/Tweak/WeapTwk.xml"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t record = text.find("<XContainerResourceDetails id='kWeaponShotgun'>");
    ASSERT_NE(record, std::string::npos);
    const size_t comment = text.rfind("<!-- Shotgun: ", record);
    ASSERT_NE(comment, std::string::npos);
    const size_t end = text.find("-->", comment) + 3;
    EXPECT_EQ(text.find_first_not_of(" \n", end), record) << "the note does not stand just before its record";
    ZefPtr<XDataResourceManager> bank = Load("out/Tweak/WeapTwk.xml", kADR_XmlFormat);
    EXPECT_NE(bank->GetResourceCount(), 0u);
}

TEST_F(DataBanksTool, RefusesWhatIsNoCleanBankAndWritesNothing)
{
    const std::string head = "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n"
                             "    <XDataBank id='bank'>\n      <IntResources href='Lives'/>\n    </XDataBank>\n";
    const std::string tail = "  </zefObjects>\n</zefArchive>\n";
    const struct
    {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"not XML", "<zefArchive><zefObjects>"},
        {"no bank", "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n  </zefObjects>\n</zefArchive>\n"},
        {"an unknown class", head + "    <NoSuchClass id='Lives'/>\n" + tail},
        {"a field no class has", head +
                                     "    <XIntResourceDetails id='Lives'>\n      <Name>Lives</Name>\n"
                                     "      <Value>3</Value>\n      <Colour>red</Colour>\n"
                                     "    </XIntResourceDetails>\n" +
                                     tail},
        {"a field missing", head +
                                "    <XIntResourceDetails id='Lives'>\n      <Name>Lives</Name>\n"
                                "    </XIntResourceDetails>\n" +
                                tail},
    };
    for (const auto& c : cases) {
        Write("broken.xml", c.Text);
        EXPECT_EQ(RunTool("--zef " + At("broken.xml") + " " + At("broken.zef")), 2) << c.Name;
        EXPECT_FALSE(fs::exists(At("broken.zef"))) << c.Name;
    }
    EXPECT_EQ(RunTool("--zef " + At("missing.xml") + " " + At("broken.zef")), 2);
    EXPECT_FALSE(fs::exists(At("broken.zef")));
}

// The game's own banks, each with one value that its field cannot take as written: the tool
// refuses every one, as the data folder's README says, and writes nothing.
TEST_F(DataBanksTool, RefusesABankWithAValueNoFieldReadsAsWritten)
{
    ASSERT_EQ(RunTool(At("out")), 0);
    const struct
    {
        const char* Name;
        const char* Bank;
        const char* Written;
        const char* Edited;
    } cases[] = {
        {"an enumeration out of range", "Tweak/WeapTwk", "<WeaponType>1</WeaponType>", "<WeaponType>99</WeaponType>"},
        {"an enumeration by a name", "Tweak/WeapTwk", "<WeaponType>1</WeaponType>",
         "<WeaponType>kProjectile</WeaponType>"},
        {"a Boolean as yes", "Tweak/WeapTwk", "<DisplayInFirstPerson>false</DisplayInFirstPerson>",
         "<DisplayInFirstPerson>yes</DisplayInFirstPerson>"},
        {"letters for a number", "Tweak/DefSave", "<Wins>2</Wins>", "<Wins>abc</Wins>"},
        {"a number beyond its field", "Tweak/Local", "<Bazooka>0</Bazooka>", "<Bazooka>300</Bazooka>"},
    };
    for (const auto& c : cases) {
        std::ifstream in(At(std::string("out/") + c.Bank + ".xml"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find(c.Written);
        ASSERT_NE(at, std::string::npos) << c.Name;
        text.replace(at, std::strlen(c.Written), c.Edited);
        // Named as the bank, so the tool gives it the bank's section.
        fs::create_directories(At("edited"));
        const std::string name = std::string("edited/") + fs::path(c.Bank).filename().string();
        Write(name + ".xml", text);
        EXPECT_EQ(RunTool("--zef " + At(name + ".xml") + " " + At(name + ".zef")), 2) << c.Name;
        EXPECT_FALSE(fs::exists(At(name + ".zef"))) << c.Name;
    }
}

TEST_F(DataBanksTool, ABadCommandLineGivesOne)
{
    EXPECT_EQ(RunTool(""), 1);
    EXPECT_EQ(RunTool("--zef " + At("only-one.xml")), 1);
    EXPECT_EQ(RunTool("a b"), 1);
}

} // namespace
