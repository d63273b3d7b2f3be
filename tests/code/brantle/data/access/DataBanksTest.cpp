// Data banks by name: the extension a bare name gets, names that leave the data folders, the
// bank table, the language banks with their fall-back to XML, and broken banks that change
// nothing.
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Writes small bank files, loads them back through the bank functions and checks what reaches the
// table of named values. Most tests follow one path: SaveTextBank stores a value, saves its
// section and clears it, a load brings the file in, and Text reads the value again. The
// broken-bank tests damage the saved file between those steps with ReadFile and WriteFile. The
// value table and the current language are shared state outside the fixture object, so SetUp and
// TearDown both put the language back to kLanguageCurrent, which here means that none is chosen.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Truncation drops the former contents, so a shorter text leaves no tail of the good bank
    // behind. The stream's destructor closes the file before the caller loads it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

class DataBanksTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        ASSERT_TRUE(m_Folder.WasMade());
        ZNSetCurrentLanguage(kLanguageCurrent);
    }
    void TearDown() override
    {
        // These files lie outside m_Folder, in the working folder, and would be found by later
        // language tests if they stayed.
        for (const std::string& file : m_LooseFiles)
            std::remove(file.c_str());
        ZNSetCurrentLanguage(kLanguageCurrent);
        GameDataFixture::TearDown();
    }
    std::string Path(const std::string& file) const { return m_Folder.Path(file); }

    // Saves one string value as a bank file and clears its section again.
    void SaveTextBank(const std::string& path, const char* value, uint8_t section, uint32_t format,
                      const char* name = "Bank.Text")
    {
        // A failed ASSERT in this helper returns from the helper only; the calling test carries
        // on.
        ASSERT_EQ(ZNAddDataResource(name, value, section, kADR_Overwrite), S_OK);
        ASSERT_EQ(ZNSaveDataBank(path.c_str(), section, format), S_OK);
        // With the section empty, a value read later can only have come from a file.
        ASSERT_EQ(ZNClearDataBank(section), S_OK);
    }
    std::string Text(const char* name = "Bank.Text")
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK);
        // Returns a copy, so the result stays valid when a later load replaces the value. The null
        // check is needed because a std::string cannot be built from a null pointer.
        return text != nullptr ? text : "";
    }

    BankFolder m_Folder;
    std::vector<std::string> m_LooseFiles; // files in the working folder, for the language banks
};

TEST_F(DataBanksTest, BareNameGetsTheExtensionOfItsFormat)
{
    // Both files hold the same value name with different texts, so the text read back tells which
    // file a bare "SaveGame" led to.
    SaveTextBank(Path("SaveGame.zef"), "binary", kDB_SaveGame, kADR_BinaryFormat);
    SaveTextBank(Path("SaveGame.xml"), "xml", kDB_SaveGame, kADR_XmlFormat);
    ASSERT_EQ(ZNLoadDataBank(Path("SaveGame").c_str(), kDB_SaveGame, kADR_BinaryFormat), S_OK);
    EXPECT_EQ(Text(), "binary");
    ASSERT_EQ(ZNLoadDataBank(Path("SaveGame").c_str(), kDB_SaveGame, kADR_XmlFormat), S_OK);
    EXPECT_EQ(Text(), "xml"); // loading overwrites values of the same name
}

TEST_F(DataBanksTest, NameWithADotIsUsedAsItStands)
{
    SaveTextBank(Path("Tweak.bank"), "dotted", kDB_Tweak, kADR_XmlFormat);
    ASSERT_EQ(ZNLoadDataBank(Path("Tweak.bank").c_str(), kDB_Tweak, kADR_XmlFormat), S_OK);
    EXPECT_EQ(Text(), "dotted");
}

struct RefusedName
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* Name;
    const char* Path;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const RefusedName& c, std::ostream* os)
{
    *os << c.Name;
}

class RefusedBankName : public DataBanksTest, public ::testing::WithParamInterface<RefusedName>
{
};

TEST_P(RefusedBankName, IsRefusedWithALogLine)
{
    KernelLogCapture log;
    // The load before leaves its report; the refusal replaces it with its own.
    EXPECT_TRUE(ZefFailed(ZNLoadDataBank(Path("NoSuchBank").c_str(), 5, kADR_BinaryFormat)));
    XDataResourceManager* m = ZefGetDataResourceManager();
    // The status must differ from kDBL_Failed at this point, or the check after the refusal could
    // pass on a leftover value.
    ASSERT_EQ(m->GetLoadStatus(), uint32_t(kDBL_FileNotFound));
    EXPECT_EQ(ZNLoadDataBank(GetParam().Path, 5, kADR_BinaryFormat), E_INVALIDARG);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_Failed));
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(std::string(m->GetLoadReport()).rfind("ERROR: Refused bank name", 0), 0u) << m->GetLoadReport();
    EXPECT_EQ(ZNSaveDataBank(GetParam().Path, 5, kADR_BinaryFormat), E_INVALIDARG);
    EXPECT_TRUE(log.m_Text.find("refused bank name") != std::string::npos) << log.m_Text;
}

// "Data/../../Bank.zef" goes down one folder and up two, ending one above its start, so looking at
// the first characters alone would not catch it. "C:Bank" names a drive without any slash.
const RefusedName kRefusedNames[] = {
    {"Absolute", "/tmp/Bank"},
    {"Parent", "../Bank"},
    {"ParentInside", "Data/../../Bank.zef"},
    {"BackslashParent", "Data\\..\\..\\Bank"},
    {"Drive", "C:Bank"},
    {"Empty", ""},
};

INSTANTIATE_TEST_SUITE_P(Names, RefusedBankName, ::testing::ValuesIn(kRefusedNames),
                         [](const ::testing::TestParamInfo<RefusedName>& info) { return info.param.Name; });

TEST_F(DataBanksTest, NullNameIsRefused)
{
    KernelLogCapture log;
    EXPECT_EQ(ZNLoadDataBank(nullptr, 5, kADR_BinaryFormat), E_INVALIDARG);
}

TEST_F(DataBanksTest, BankTableNamesEveryId)
{
    EXPECT_STREQ(ZNGetDataBankName(kDB_Local), "Local");
    EXPECT_STREQ(ZNGetDataBankName(kDB_SaveGame), "SaveGame");
    // A gap in the bank ids answers the text "ERROR", while an id past the end answers null, so a
    // caller testing for null alone does not notice a gap.
    EXPECT_STREQ(ZNGetDataBankName(12), "ERROR");
    EXPECT_STREQ(ZNGetDataBankName(18), "ERROR");
    EXPECT_STREQ(ZNGetDataBankName(kDB_AITwk), "AITwk");
    EXPECT_STREQ(ZNGetDataBankName(kDB_MenuTwkXPCEuro), "MenuTwkXPCEuro");
    EXPECT_EQ(ZNGetDataBankName(kDB_Count), nullptr);
    EXPECT_STREQ(ZNGetLanguageBankName(7, kLB_Full), "Polish");
    EXPECT_STREQ(ZNGetLanguageBankName(12, kLB_Loading), "ChiLoading");
    EXPECT_EQ(ZNGetLanguageBankName(13, kLB_Full), nullptr);
}

TEST_F(DataBanksTest, LoadingByAnIdWithoutABankIsRefused)
{
    KernelLogCapture log;
    // Id 12 has a table entry, but its name is the "ERROR" of a gap, so it must not be turned into
    // a file name.
    EXPECT_EQ(ZNLoadDataBankByIndex(12, kADR_BinaryFormat), E_INVALIDARG);
    EXPECT_TRUE(ZefFailed(ZNLoadDataBank(Path("NoSuchBank").c_str(), 5, kADR_BinaryFormat)));
    EXPECT_EQ(ZNLoadDataBankByIndex(30, kADR_BinaryFormat), E_INVALIDARG);
    EXPECT_TRUE(log.m_Text.find("no bank has the id 30") != std::string::npos);
    // The refusal is the report of this load, not the missing file of the load before.
    EXPECT_EQ(ZefGetDataResourceManager()->GetLoadStatus(), uint32_t(kDBL_Failed));
}

TEST_F(DataBanksTest, LoadingScreenBankNeedsAChosenLanguage)
{
    KernelLogCapture log;
    // The argument asks for the current language and the current language is itself unset, so
    // nothing names a bank. This is E_FAIL, while 13, past the last language, is E_INVALIDARG.
    EXPECT_EQ(ZNLoadLoadingLanguageBank(kLanguageCurrent), E_FAIL);
    EXPECT_EQ(ZNGetCurrentLanguage(), kLanguageCurrent);
    EXPECT_EQ(ZNLoadLanguageBank(kLanguageCurrent), E_FAIL);
    EXPECT_EQ(ZNLoadLanguageBank(13), E_INVALIDARG);
    EXPECT_EQ(ZNGetCurrentLanguage(), kLanguageCurrent);
}

TEST_F(DataBanksTest, LanguageBankFallsBackToXmlAndBecomesCurrent)
{
    // Only the XML form of the Polish bank exists, in the working folder where banks are named from.
    SaveTextBank("Polish.xml", "Dzien dobry", kDB_Language, kADR_XmlFormat);
    // Noted before the first ASSERT on loading, so TearDown removes the file even if the test
    // stops early.
    m_LooseFiles.push_back("Polish.xml");
    KernelLogCapture log;
    ASSERT_EQ(ZNLoadLanguageBank(7), S_OK);
    EXPECT_EQ(Text(), "Dzien dobry");
    EXPECT_EQ(ZNGetCurrentLanguage(), 7);
    ZefPtr<XDataResource> resource;
    ASSERT_EQ(ZNGetDataResource("Bank.Text", &resource), S_OK);
    EXPECT_EQ(resource->GetSection(), uint32_t(kDB_Language));

    // The binary form wins once it exists; 255 asks for the current language.
    SaveTextBank("PolLoading.zef", "Ladowanie", kDB_LanguageLoading, kADR_BinaryFormat, "Bank.Loading");
    m_LooseFiles.push_back("PolLoading.zef");
    // The current language is 7 from the load above, which leads to the name PolLoading and its
    // .zef file.
    ASSERT_EQ(ZNLoadLoadingLanguageBank(kLanguageCurrent), S_OK);
    EXPECT_EQ(Text("Bank.Loading"), "Ladowanie");
}

TEST_F(DataBanksTest, MissingLanguageBankFailsAfterBothForms)
{
    KernelLogCapture log;
    EXPECT_TRUE(ZefFailed(ZNLoadFrontEndLanguageBank(11)));
    // The language becomes current even though neither form of its bank could be loaded.
    EXPECT_EQ(ZNGetCurrentLanguage(), 11);
}

struct BrokenBank
{
    const char* Name;
    uint32_t Format;
    size_t Keep; // bytes of the good file kept (0: replaced by Garbage)
    const char* Garbage;
};

void PrintTo(const BrokenBank& c, std::ostream* os)
{
    *os << c.Name;
}

class BrokenBankTest : public DataBanksTest, public ::testing::WithParamInterface<BrokenBank>
{
};

// The bank is saved with one pair of values, damaged, and loaded over another pair. A loader that
// stored values while still reading could leave "from the bank" or 41 behind; both values must
// still be "before" and 7.
TEST_P(BrokenBankTest, GivesAnErrorAndChangesNothing)
{
    const BrokenBank& b = GetParam();
    std::string path = Path(std::string("Broken") + (b.Format == kADR_BinaryFormat ? ".zef" : ".xml"));
    ASSERT_EQ(ZNAddDataResource("Bank.Text", "from the bank", kDB_Tweak, 0), S_OK);
    ASSERT_EQ(ZNAddDataInt("Bank.Count", 41, kDB_Tweak, 0), S_OK);
    ASSERT_EQ(ZNSaveDataBank(path.c_str(), kDB_Tweak, b.Format), S_OK);
    std::string good = ReadFile(path);
    // Keep has to be smaller than the saved file: substr with a larger count returns the whole
    // text, and the bank would still be good.
    WriteFile(path, b.Keep != 0 ? good.substr(0, b.Keep) : std::string(b.Garbage));

    ASSERT_EQ(ZNSetDataString("Bank.Text", "before"), S_OK);
    ASSERT_EQ(ZNSetDataInt("Bank.Count", 7), S_OK);
    KernelLogCapture log;
    EXPECT_TRUE(ZefFailed(ZNLoadDataBank(path.c_str(), kDB_Tweak, b.Format)));
    EXPECT_EQ(Text(), "before");
    int32_t count = 0;
    EXPECT_EQ(ZNGetDataInt("Bank.Count", &count), S_OK);
    EXPECT_EQ(count, 7);
}

const BrokenBank kBrokenBanks[] = {
    {"BinaryCutShort", kADR_BinaryFormat, 40, ""},
    {"BinaryGarbage", kADR_BinaryFormat, 0, "MOIK\x01\x02garbage that is no bank"},
    {"XmlCutShort", kADR_XmlFormat, 120, ""},
    {"XmlNotABank", kADR_XmlFormat, 0, "<?xml version=\"1.0\"?><Nothing/>"},
};

INSTANTIATE_TEST_SUITE_P(Banks, BrokenBankTest, ::testing::ValuesIn(kBrokenBanks),
                         [](const ::testing::TestParamInfo<BrokenBank>& info) { return info.param.Name; });

TEST_F(DataBanksTest, MissingBankFileFails)
{
    KernelLogCapture log;
    EXPECT_TRUE(ZefFailed(ZNLoadDataBank(Path("NoSuchBank").c_str(), kDB_Tweak, kADR_BinaryFormat)));
}

} // namespace
