// Data banks: one section of the manager saved as a bank file in either encoding and loaded into
// another section; broken, foreign and mismatched files give the load codes and a bounded report.
#include "tests/engine/kernel/dataresources/DataResourceTestSupport.h"
#include "tests/support/FailingStream.h"
#include "tests/support/RequireTool.h"
#include "tests/support/SettledFiles.h"

#include "engine/kernel/dataresources/XDataBank.h"
#include "engine/kernel/dataresources/XResourceDetails.h"
#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/io/ZefKnownSourceStamps.h"
#include "engine/runtime/io/ZefSourceStamp.h"
#include "engine/runtime/io/ZefStorage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// These GUIDs go to ZefCreateInstance, and the object it returns is queried for
// XObjectOutputStream or XObjectInputStream. The tests that bypass SaveBank and LoadBank choose
// the encoding this way instead of by format flag.
constexpr ZefGuid kBinaryOutGuid = ZefMakeGuid("{94CF4788-297E-4A14-8672-83CEE7075A92}");
constexpr ZefGuid kBinaryInGuid = ZefMakeGuid("{5CA7F4A6-57EB-4EE2-B20A-79D64613D9A4}");
constexpr ZefGuid kXmlOutGuid = ZefMakeGuid("{40A0EB04-ED00-49B3-B998-7242BE6DD65A}");

// Reads in binary mode, so the comparisons in the tests are byte for byte. A path that cannot be
// opened gives an empty string rather than a failure, so a caller that needs the file to be there
// has to check that itself.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes when the function returns, so the bytes are on
// disk before a following LoadBank opens the path. A failed open or write is not reported here.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A folder of its own under the working folder, which the default storage opens paths from.
class BankFolder
{
public:
    BankFolder()
    {
        // mkdtemp writes the folder's real name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char name[] = "drm_banks_XXXXXX";
        // When the folder cannot be made the name stays empty, which the destructor takes as
        // nothing to remove.
        m_Name = mkdtemp(name) != nullptr ? name : "";
    }
    ~BankFolder()
    {
        // The removal is recursive because tests leave more than banks here: object files, a
        // script, and whatever is written under ZEF_USER_DIR while a test points it at this
        // folder.
        if (!m_Name.empty())
            std::system(("rm -rf '" + m_Name + "'").c_str());
    }
    std::string Path(const std::string& file) const { return m_Name + "/" + file; }
    // Tests for existence alone, so it answers for folders as well as files; the failed save into
    // a missing folder relies on that.
    bool Exists(const std::string& file) const { return access(Path(file).c_str(), F_OK) == 0; }

private:
    std::string m_Name;
};

// The parameter of DataBankTest. Flag is what SaveBank and LoadBank are given, and Extension, with
// its dot, is what BankPath puts after the base name.
struct Encoding
{
    const char* Name;
    uint32_t Flag;
    const char* Extension;
};
// The order matters: the round-trip test uses an entry's position in this array as an index into
// an array of two strings, 0 for binary and 1 for XML. A third entry would need that array to
// grow.
const Encoding kEncodings[] = {{"binary", kADR_BinaryFormat, ".zef"}, {"xml", kADR_XmlFormat, ".xml"}};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Encoding. It makes a failing parameter show as its name instead of a dump of its bytes.
void PrintTo(const Encoding& e, std::ostream* os)
{
    *os << e.Name;
}

// Section 5 of a manager filled with one resource of every kind, plus one resource elsewhere.
void FillSection(XDataResourceManager* m)
{
    // 1.5 and -0.25 are exact in binary, but 1e-7f is not, so it comes back equal only if the XML
    // text carries enough digits for the same float.
    const float wind[3] = {1.5f, -0.25f, 1e-7f};
    const Color4ub sky{10, 20, 30, 40};
    // The one resource here with flags of its own, so a load can be checked for keeping 0x02 apart
    // from the format bit. An ASSERT that fails in this function returns from this function only,
    // and the calling test runs on.
    ASSERT_EQ(m->AddResource(XString("Wind.Speed"), 12.75f, 5, 0x02), S_OK);
    ASSERT_EQ(m->AddResource(XString("Lives"), int32_t(-3), 5, 0), S_OK);
    // 0xFFFFFFF0 is 4294967280, above the largest int32_t, so a reader that took the value through
    // a signed integer could not give it back.
    ASSERT_EQ(m->AddResource(XString("Enabled"), uint32_t(0xFFFFFFF0u), 5, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Wind.Dir"), wind, 5, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Sky"), &sky, 5, 0), S_OK);
    // The ampersand and the angle brackets must be escaped in XML, so this text shows that
    // escaping and its reverse both happen.
    ASSERT_EQ(m->AddResource(XString("Title"), "Brantle & <friends>", 5, 0), S_OK);
    // An empty text is a value of its own: it has to come back as a resource holding "", not as a
    // missing resource.
    ASSERT_EQ(m->AddResource(XString("Empty"), "", 5, 0), S_OK);

    ZefPtr<DrmTestRecord> record = MakeRecord(7, "root");
    // Detach leaves the temporary ZefPtr empty, so the child is not released when the statement
    // ends and m_Child goes on holding it. With a single child and a list of two, the graph makes
    // four records in all.
    record->m_Child = MakeRecord(8, "child").Detach();
    EXPECT_EQ(record->m_Items.Append(MakeRecord(9, "item0").Get()), S_OK);
    EXPECT_EQ(record->m_Items.Append(MakeRecord(10, "item1").Get()), S_OK);
    ASSERT_EQ(m->AddResource(XString("GM.GameInitData"), record.Get(), 5, 0), S_OK);

    ZefPtr<XStringTable> table(static_cast<XStringTable*>(XStringTable::sClass.CreateInstance()));
    // Three code units for two strings: "ok" and the single unit 0x263A, which does not fit in one
    // byte and so shows that the characters keep their full 16 bits.
    const uint16_t chars[] = {'o', 'k', 0x263A};
    // Edit counts elements and memcpy counts bytes: three elements of uint16_t are the six bytes
    // of sizeof chars.
    std::memcpy(table->m_StringData.Edit(3), chars, sizeof chars);
    // The second string starts after the two units of the first. With offset 2 and length 1 it is
    // the third unit, 0x263A.
    table->m_StringOffset.Edit(2)[1] = 2;
    table->m_StringLength.Edit(2)[0] = 2;
    table->m_StringLength.Edit(2)[1] = 1;
    ASSERT_EQ(m->AddResource(XString("Texts"), table.Get(), 5, 0), S_OK);

    // In section 4, so a save of section 5 must leave it out. Section 5 itself holds nine
    // resources: five plain values, two strings, the record and the string table.
    ASSERT_EQ(m->AddResource(XString("Elsewhere"), int32_t(1), 4, 0), S_OK);
}

class DataBankTest : public ::testing::TestWithParam<Encoding>
{
protected:
    // Gives the same base name a different extension for each encoding, so the binary and the XML
    // run of one test use different file names.
    std::string BankPath(const char* base) const { return m_Folder.Path(std::string(base) + GetParam().Extension); }

    // GoogleTest makes a new fixture object for each test and parameter, so each run has an empty
    // folder that goes away with it.
    BankFolder m_Folder;
};

TEST_P(DataBankTest, ASectionSavedIsLoadedIntoAnotherSection)
{
    ZefPtr<XDataResourceManager> source = MakeManager();
    FillSection(source.Get());
    const std::string path = BankPath("Tweak");
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);
    // No file with a .tmp ending may be left beside the bank once a save has succeeded.
    EXPECT_FALSE(m_Folder.Exists(std::string("Tweak") + GetParam().Extension + ".tmp"));

    ZefPtr<XDataResourceManager> m = MakeManager();
    // Starts after the save, so the empty text expected below speaks for the load alone.
    DrmLogCapture log;
    // Saved from section 5 and loaded into 7: the section given to LoadBank decides where the
    // resources land, as the walk at the end of the test checks for each of them.
    ASSERT_EQ(m->LoadBank(path.c_str(), 7, GetParam().Flag), S_OK);
    EXPECT_EQ(m->GetLoadStatus(), 0u) << m->GetLoadReport();
    EXPECT_STREQ(m->GetLoadReport(), "");
    EXPECT_EQ(log.Text(), "");
    // Five plain values, two strings, the record and the string table. Elsewhere would be the
    // tenth.
    EXPECT_EQ(m->GetResourceCount(), 9u);

    float f = 0;
    int32_t i = 0;
    uint32_t u = 0;
    float v[3] = {};
    Color4ub c{};
    // The outputs start at zero or null, so a getter that reports success without writing its
    // output fails the comparison that follows, except where the expected value is itself the
    // starting one.
    const char* s = nullptr;
    EXPECT_EQ(m->GetFloat(XString("Wind.Speed"), &f), S_OK);
    EXPECT_EQ(f, 12.75f);
    EXPECT_EQ(m->GetInt(XString("Lives"), &i), S_OK);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(m->GetUint(XString("Enabled"), &u), S_OK);
    EXPECT_EQ(u, 0xFFFFFFF0u);
    EXPECT_EQ(m->GetVector(XString("Wind.Dir"), v), S_OK);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], -0.25f);
    EXPECT_EQ(v[2], 1e-7f);
    EXPECT_EQ(m->GetColor(XString("Sky"), &c), S_OK);
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.a, 40);
    EXPECT_EQ(m->GetString(XString("Title"), &s), S_OK);
    EXPECT_STREQ(s, "Brantle & <friends>");
    EXPECT_EQ(m->GetString(XString("Empty"), &s), S_OK);
    EXPECT_STREQ(s, "");
    DataResourceKind kind = kDRK_Undefined;
    // Elsewhere sat in section 4 of the source, so it never entered the file and its name is
    // unknown here.
    EXPECT_EQ(m->GetResourceKind(XString("Elsewhere"), &kind), E_FAIL);

    XContainer* object = nullptr;
    ASSERT_EQ(m->GetContainer(XString("GM.GameInitData"), &object), S_OK);
    ASSERT_NE(object, nullptr);
    // The class has to be confirmed before the static_cast on the next line, which checks nothing
    // itself. An ASSERT is used so that a wrong class ends the test before its fields are read.
    ASSERT_EQ(object->GetClass(), &DrmTestRecord::sClass);
    auto* record = static_cast<DrmTestRecord*>(object);
    EXPECT_EQ(record->m_Count, 7);
    ASSERT_NE(record->m_Child, nullptr);
    EXPECT_STREQ(static_cast<DrmTestRecord*>(record->m_Child)->m_Label.GetText(), "child");
    ASSERT_EQ(record->m_Items.GetCount(), 2u);
    // The second item is looked at, not the first, so both the length and the order of the list
    // are covered: item1 was made with count 10.
    EXPECT_EQ(record->m_Items[1]->m_Count, 10);

    // String tables come back as container resources that still answer as string tables.
    XStringTable* table = nullptr;
    ASSERT_EQ(m->GetStringTable(XString("Texts"), &table), S_OK);
    uint32_t length = 0;
    // String 1 does not start at the beginning of the character data, so a right answer needs the
    // offsets and the lengths as well as the characters to have come through.
    const uint16_t* text = table->GetString(1, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(text[0], 0x263A);

    // The walk begins with a cursor of 0. GetNextResource moves it on and returns false after the
    // last resource, which ends the loop.
    uint32_t cursor = 0;
    ZefPtr<XDataResource> r;
    while (m->GetNextResource(&cursor, &r)) {
        EXPECT_EQ(r->GetSection(), 7u) << r->GetName();
    }
    ZefPtr<XDataResource> speed;
    EXPECT_EQ(m->GetResource(XString("Wind.Speed"), &speed), S_OK);
    // The stored flags are the record's own: the format bit describes the file, not the value.
    EXPECT_EQ(speed->GetFlags(), 0x02u);
}

TEST_P(DataBankTest, AnEmptySectionSavesAnEmptyBank)
{
    ZefPtr<XDataResourceManager> m = MakeManager();
    ASSERT_EQ(m->AddResource(XString("Other"), int32_t(1), 1, 0), S_OK);
    const std::string path = BankPath("Empty");
    // Section 9 holds nothing, since the one resource is in section 1. Saving it still succeeds
    // and writes a file that loads as a bank without records, in contrast to an empty stream,
    // which fails to load.
    ASSERT_EQ(m->SaveBank(path.c_str(), 9, GetParam().Flag), S_OK);
    ZefPtr<XDataResourceManager> loaded = MakeManager();
    EXPECT_EQ(loaded->LoadBank(path.c_str(), 9, GetParam().Flag), S_OK);
    EXPECT_EQ(loaded->GetResourceCount(), 0u);
    EXPECT_EQ(loaded->GetLoadStatus(), 0u) << loaded->GetLoadReport();
}

TEST_P(DataBankTest, LoadingTwiceWithoutOverwriteKeepsTheValues)
{
    ZefPtr<XDataResourceManager> source = MakeManager();
    FillSection(source.Get());
    const std::string path = BankPath("Twice");
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);

    ZefPtr<XDataResourceManager> m = MakeManager();
    ASSERT_EQ(m->LoadBank(path.c_str(), 5, GetParam().Flag), S_OK);
    // A value that is not in the file, so that a reload which replaced the resource would show.
    float changed = 99.0f;
    ZefPtr<XDataResource> speed;
    // The pointer is kept across the second load, and the 99 is later read through it, from the
    // very object that was changed and not from a new lookup.
    EXPECT_EQ(m->GetResource(XString("Wind.Speed"), &speed), S_OK);
    EXPECT_EQ(speed->SetFloat(&changed), S_OK);
    DrmLogCapture log;
    // Read whole but not added whole: the load says so, and names every entry it left out.
    ASSERT_EQ(m->LoadBank(path.c_str(), 5, GetParam().Flag), S_FALSE);
    // int, uint, float, vector, colour: one message each; strings are overwritten; the
    // container and the string table (both container resources) refuse without the flag.
    EXPECT_EQ(log.Count("specify the kADR_Overwrite flag if this is intentional!"), 5);
    // The two are GM.GameInitData and Texts. Together with the five above this makes the seven
    // names the report must hold; the remaining two of the nine are the strings.
    EXPECT_EQ(log.Count("resource already exists!"), 2);
    EXPECT_EQ(speed->GetFloat(), 99.0f);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_ResourceNotAdded));
    const std::string report = m->GetLoadReport();
    for (const char* name : {"Wind.Speed", "Lives", "Enabled", "Wind.Dir", "Sky", "GM.GameInitData", "Texts"})
        EXPECT_NE(report.find(std::string("ERROR: Resource not added:\n\tName = ") + name), std::string::npos)
            << name << "\n"
            << report;
    // Title was overwritten although no flag was given, so it counts as added and must not be in
    // the report.
    EXPECT_EQ(report.find("Name = Title"), std::string::npos) << report;

    // With the flag the values come back, and a container of another class stays as it was.
    ASSERT_EQ(m->DeleteResource(XString("GM.GameInitData")), S_OK);
    // An object of a class other than the one in the bank takes the name, so the reload below
    // meets a container it cannot replace even with the overwrite flag.
    ZefPtr<XContainer> other(static_cast<XContainer*>(DrmOtherRecord::sClass.CreateInstance()));
    ASSERT_EQ(m->AddResource(XString("GM.GameInitData"), other.Get(), 5, 0), S_OK);
    // Drops the pointer held since before the change; the value is looked up by name after the
    // next load. The log is cleared too, because its whole text is compared with a single message.
    speed.Reset();
    log.Clear();
    // One record of another class: the other eight are replaced, and the load is no whole one.
    ASSERT_EQ(m->LoadBank(path.c_str(), 5, GetParam().Flag | kADR_Overwrite), S_FALSE);
    EXPECT_EQ(log.Text(), "The container resource has changed type: GM.GameInitData\n");
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_ResourceNotAdded));
    // The whole report is compared, so this also proves that the other eight resources left no
    // entry.
    EXPECT_STREQ(m->GetLoadReport(), "ERROR: Resource not added:\n\tName = GM.GameInitData");
    float f = 0;
    EXPECT_EQ(m->GetFloat(XString("Wind.Speed"), &f), S_OK);
    // Back from 99 to the value in the file: with the flag, the plain value was replaced.
    EXPECT_EQ(f, 12.75f);
    XContainer* kept = nullptr;
    EXPECT_EQ(m->GetContainer(XString("GM.GameInitData"), &kept), S_OK);
    EXPECT_EQ(kept->GetClass(), &DrmOtherRecord::sClass);
}

TEST_P(DataBankTest, AReloadIntoAnotherSectionNamesEveryResourceItLeavesOut)
{
    ZefPtr<XDataResourceManager> source = MakeManager();
    FillSection(source.Get());
    const std::string path = BankPath("Moved");
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);

    ZefPtr<XDataResourceManager> m = MakeManager();
    ASSERT_EQ(m->LoadBank(path.c_str(), 5, GetParam().Flag), S_OK);
    DrmLogCapture log;
    // The names already exist in section 5, and the overwrite flag does not let a load into
    // section 7 take them over. All nine are left out, and the load still counts as a success of
    // the lesser kind, S_FALSE.
    EXPECT_EQ(m->LoadBank(path.c_str(), 7, GetParam().Flag | kADR_Overwrite), S_FALSE);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_ResourceNotAdded));
    const std::string report = m->GetLoadReport();
    for (const char* name :
         {"Wind.Speed", "Lives", "Enabled", "Wind.Dir", "Sky", "Title", "Empty", "GM.GameInitData", "Texts"}) {
        // One report entry and a log line for each: none is dropped without a word.
        EXPECT_NE(report.find(std::string("ERROR: Resource not added:\n\tName = ") + name + ""), std::string::npos)
            << name << "\n"
            << report;
        // The log is searched for the name after a space and before a line end or a comma, the two
        // forms accepted here, so a name that is only the beginning of a longer word does not
        // count.
        EXPECT_GE(log.Count(std::string(" ") + name + "\n") + log.Count(std::string(" ") + name + ","), 1)
            << name << "\n"
            << log.Text();
    }
    uint32_t cursor = 0;
    ZefPtr<XDataResource> r;
    // The refused load moved nothing: every resource is still in the section of the first load.
    while (m->GetNextResource(&cursor, &r))
        EXPECT_EQ(r->GetSection(), 5u) << r->GetName();
}

// A bank is the same file whichever encoding it was loaded from, however often it is loaded and
// saved again.
TEST(DataBankFileTest, ABankSavedAfterAnXmlLoadEqualsOneSavedAfterABinaryLoad)
{
    BankFolder folder;
    ZefPtr<XDataResourceManager> source = MakeManager();
    FillSection(source.Get());
    ASSERT_EQ(source->SaveBank(folder.Path("Source.xml").c_str(), 5, kADR_XmlFormat), S_OK);
    // Has the same base name as Source.xml. A plain save puts no source stamp in the object file,
    // so the XML load below still reads the XML itself and the two loads really do come from
    // different encodings.
    ASSERT_EQ(source->SaveBank(folder.Path("Source.zef").c_str(), 5, kADR_BinaryFormat), S_OK);
    const std::string written = ReadFile(folder.Path("Source.xml"));

    std::string saved[2];
    // Round 0 loads Source.zef and Source.xml and saves each as XML. Round 1 loads those two XML
    // files and saves them over themselves, so a difference that only shows on a second pass is
    // caught as well.
    for (int round = 0; round < 2; ++round) {
        for (const Encoding& e : kEncodings) {
            ZefPtr<XDataResourceManager> m = MakeManager();
            const std::string from = round == 0 ? folder.Path(std::string("Source") + e.Extension)
                                                : folder.Path(std::string("Again") + e.Name + ".xml");
            // In round 1 both inputs are XML, whatever encoding the bank came from at first, so
            // the flag can no longer be taken from the entry.
            ASSERT_EQ(m->LoadBank(from.c_str(), 5, (round == 0 ? e.Flag : kADR_XmlFormat) | kADR_Overwrite), S_OK);
            const std::string to = folder.Path(std::string("Again") + e.Name + ".xml");
            ASSERT_EQ(m->SaveBank(to.c_str(), 5, kADR_XmlFormat), S_OK);
            // The distance from the start of the array is the entry's index: binary goes to
            // saved[0] and XML to saved[1].
            saved[&e - kEncodings] = ReadFile(to);
        }
        EXPECT_EQ(saved[0], saved[1]) << "round " << round;
    }
    // Loading changes no value's flags: the file written at first comes back byte for byte.
    EXPECT_EQ(saved[0], written);
}

// An object file made from an XML bank, stamped with the XML's bytes: its own bytes, the stamp
// of stamped, then the checksum tail.
std::string StampedObjectFile(const std::string& objectFile, const std::string& stamped)
{
    std::vector<uint8_t> bytes(objectFile.begin(), objectFile.end());
    size_t body = 0;
    // Sets body to the length of the file without its checksum tail and makes sure the input was
    // whole to begin with.
    EXPECT_EQ(ZefCheckChecksumTrailer(bytes.data(), bytes.size(), &body), ZefChecksumCheck::Intact);
    // The old tail has to go before the stamp is added. The stamp then follows the object data
    // directly, and the new tail is computed over both; appended after the old tail, the stamp
    // would stand behind a checksum that does not cover it.
    bytes.resize(body);
    ZefAppendSourceStamp(&bytes, ZefMakeSourceStamp(reinterpret_cast<const uint8_t*>(stamped.data()), stamped.size()));
    ZefAppendChecksumTrailer(&bytes);
    return std::string(bytes.begin(), bytes.end());
}

// An XML bank is read from the object file beside it when that file is stamped with exactly the
// XML's bytes, and from the XML itself otherwise. The object file here holds other values than
// the XML, so the value read tells which file was read.
TEST(DataBankFileTest, AnXmlBankIsReadFromTheObjectFileStampedWithItsBytes)
{
    BankFolder folder;
    // Saves a small bank whose Lives value marks its origin: 1 in the XML, 2 in the object file.
    // The lambda returns nothing, as ASSERT macros need, and a failure inside it does not stop the
    // test around it.
    auto bank = [&](int32_t lives, const char* file, uint32_t format) {
        ZefPtr<XDataResourceManager> m = MakeManager();
        ASSERT_EQ(m->AddResource(XString("Lives"), lives, 5, 0), S_OK);
        ASSERT_EQ(m->AddResource(XString("Title"), "Brantle", 5, 0), S_OK);
        ASSERT_EQ(m->SaveBank(folder.Path(file).c_str(), 5, format), S_OK);
    };
    bank(1, "Xml.xml", kADR_XmlFormat);
    bank(2, "Other.zef", kADR_BinaryFormat);
    const std::string xml = ReadFile(folder.Path("Xml.xml"));
    const std::string other = ReadFile(folder.Path("Other.zef"));
    std::string sameLength = xml;
    // "<Value>" is seven characters long, so position 7 of the match is the digit itself. Changing
    // 1 to 7 keeps the length, so a check that compared sizes alone would still accept the object
    // file.
    sameLength[sameLength.find("<Value>1<") + 7] = '7';
    std::string damaged = StampedObjectFile(other, xml);
    // One bit is changed near the start of a file whose stamp is right, so it is the checksum, not
    // the stamp, that has to turn it down.
    damaged[4] = char(damaged[4] ^ 0x20);

    // Each case pairs one XML file with one object file. The expected number is 2 if the object
    // file was read, 1 if the XML was, and 7 if the edited XML was.
    const struct
    {
        const char* Name;
        std::string Xml;
        std::string ObjectFile; // none when empty
        int32_t Lives;          // 2: the object file was read
    } cases[] = {
        {"stamped with the XML", xml, StampedObjectFile(other, xml), 2},
        {"the XML edited to the same length", sameLength, StampedObjectFile(other, xml), 7},
        {"the XML edited longer", xml + "\n", StampedObjectFile(other, xml), 1},
        {"stamped with another XML", xml, StampedObjectFile(other, sameLength), 1},
        {"not stamped", xml, other, 1},
        {"damaged", xml, damaged, 1},
        {"no object file", xml, "", 1},
    };
    for (const auto& c : cases) {
        // Every case uses the same two names, so the object file of the case before is removed
        // first; otherwise the case without an object file would find it.
        WriteFile(folder.Path("Bank.xml"), c.Xml);
        (void)std::remove(folder.Path("Bank.zef").c_str());
        if (!c.ObjectFile.empty())
            WriteFile(folder.Path("Bank.zef"), c.ObjectFile);
        ZefPtr<XDataResourceManager> m = MakeManager();
        // The call is the same in all cases, with the XML path and the XML flag. The choice
        // between the two files is made inside the load.
        ASSERT_EQ(m->LoadBank(folder.Path("Bank.xml").c_str(), 3, kADR_XmlFormat | kADR_Overwrite), S_OK) << c.Name;
        // Falling back to the XML is a whole load: a missing, outdated or damaged object file
        // beside it leaves neither an error status nor an S_FALSE.
        EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_Ok)) << c.Name << "\n" << m->GetLoadReport();
        int32_t lives = 0;
        EXPECT_EQ(m->GetInt(XString("Lives"), &lives), S_OK) << c.Name;
        EXPECT_EQ(lives, c.Lives) << c.Name;
        const char* title = nullptr;
        EXPECT_EQ(m->GetString(XString("Title"), &title), S_OK) << c.Name;
        EXPECT_STREQ(title, "Brantle") << c.Name;
        EXPECT_EQ(m->GetResourceCount(), 2u) << c.Name;
    }

    // The stamp is no part of the object file's bank: read as one, it gives its own values whole.
    WriteFile(folder.Path("Bank.zef"), StampedObjectFile(other, xml));
    ZefPtr<XDataResourceManager> m = MakeManager();
    ASSERT_EQ(m->LoadBank(folder.Path("Bank.zef").c_str(), 3, kADR_BinaryFormat | kADR_Overwrite), S_OK);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_Ok)) << m->GetLoadReport();
    int32_t lives = 0;
    EXPECT_EQ(m->GetInt(XString("Lives"), &lives), S_OK);
    EXPECT_EQ(lives, 2);
}

// A pair checked once is trusted while neither file changes, at later starts too. Here the cache
// vouches for a pair whose XML differs from the object file's stamp (no check would pass it): the
// object file is read without a look at the XML's bytes. The XML written again, even with the same
// bytes, is another file to the cache, and is read itself.
TEST(DataBankFileTest, AnXmlBankCheckedBeforeIsNotCheckedAgainUntilAFileIsWritten)
{
    BankFolder folder;
    // With a null second argument realpath allocates the result with malloc, which is why it is
    // copied and then freed. The absolute path keeps the folder's meaning apart from the working
    // folder.
    char* absolute = realpath(folder.Path("").c_str(), nullptr);
    ASSERT_NE(absolute, nullptr);
    const std::string user = absolute;
    std::free(absolute);
    const char* oldUser = std::getenv("ZEF_USER_DIR");
    // Copied before the setenv below, because changing the variable may invalidate the text that
    // getenv points to.
    const std::string savedUser = oldUser != nullptr ? oldUser : "";
    setenv("ZEF_USER_DIR", user.c_str(), 1);
    // Drops what earlier tests in this process may have made known, so the first load here has to
    // check the pair itself.
    ZefForgetKnownSourceStamps();

    auto bank = [&](int32_t lives, const char* file, uint32_t format) {
        ZefPtr<XDataResourceManager> m = MakeManager();
        ASSERT_EQ(m->AddResource(XString("Lives"), lives, 5, 0), S_OK);
        ASSERT_EQ(m->SaveBank(folder.Path(file).c_str(), 5, format), S_OK);
    };
    bank(1, "Xml.xml", kADR_XmlFormat);
    bank(2, "Other.zef", kADR_BinaryFormat);
    const std::string xml = ReadFile(folder.Path("Xml.xml"));
    std::string sameLength = xml;
    sameLength[sameLength.find("<Value>1<") + 7] = '7';
    const std::string xmlPath = folder.Path("Bank.xml");
    const std::string objectPath = folder.Path("Bank.zef");
    // Loads the bank into a new manager each time, so no value from an earlier call can be taken
    // for a result of this one. The values it returns below run 2, 7, 2, 7.
    auto lives = [&] {
        ZefPtr<XDataResourceManager> m = MakeManager();
        EXPECT_EQ(m->LoadBank(xmlPath.c_str(), 3, kADR_XmlFormat | kADR_Overwrite), S_OK);
        int32_t value = 0;
        EXPECT_EQ(m->GetInt(XString("Lives"), &value), S_OK);
        return value;
    };

    WriteFile(xmlPath, xml);
    WriteFile(objectPath, StampedObjectFile(ReadFile(folder.Path("Other.zef")), xml));
    // The pair is expected to be remembered after the next load, so both files are first given
    // time to settle. The last write of the test has no such wait, because it expects the XML to
    // be read.
    WaitUntilFilesSettled({xmlPath, objectPath});
    // The stamp matches the XML, so the object file is read, and this load leaves the pair known
    // to the cache, as the next line checks.
    EXPECT_EQ(lives(), 2);
    EXPECT_TRUE(ZefSourceStampKnown(FileIdentityAt(xmlPath), FileIdentityAt(objectPath)));

    WriteFile(xmlPath, sameLength);
    WaitUntilFilesSettled({xmlPath});
    // The new XML matches neither the stamp nor the pair remembered before, so its own value is
    // read.
    EXPECT_EQ(lives(), 7);
    // Puts the unequal pair in the cache by hand. Since the stamp does not match these bytes, the
    // 2 read after this can come only from the cache.
    ZefRememberSourceStamp(FileIdentityAt(xmlPath), FileIdentityAt(objectPath));
    ZefForgetKnownSourceStamps(); // a new start reads the cache file
    EXPECT_EQ(lives(), 2);

    WriteFile(xmlPath, sameLength);
    EXPECT_EQ(lives(), 7);

    // Clears the known pairs again, so that none that belong to this test's folder stay for later
    // tests, and then puts the variable back.
    ZefForgetKnownSourceStamps();
    // After the setenv above this pointer is only compared with null; the text itself comes from
    // the copy. A variable that was not set is removed again, which is not the same as setting it
    // to an empty text.
    if (oldUser != nullptr)
        setenv("ZEF_USER_DIR", savedUser.c_str(), 1);
    else
        unsetenv("ZEF_USER_DIR");
}

TEST_P(DataBankTest, MissingFilesAndMissingFormatFlagsAreReported)
{
    ZefPtr<XDataResourceManager> m = MakeManager();
    const std::string path = BankPath("Nowhere");
    EXPECT_TRUE(ZefFailed(m->LoadBank(path.c_str(), 1, GetParam().Flag)));
    // Status 2 stands for a file that was not found; the report names the path just as it was
    // given.
    EXPECT_EQ(m->GetLoadStatus(), 2u);
    EXPECT_EQ(std::string(m->GetLoadReport()), "ERROR: File not found: " + path);

    ZefPtr<XDataResourceManager> source = MakeManager();
    FillSection(source.Get());
    const std::string saved = BankPath("Flags");
    ASSERT_EQ(source->SaveBank(saved.c_str(), 5, GetParam().Flag), S_OK);
    DrmLogCapture log;
    // The file exists and is whole, so the missing format flag is the one reason to refuse it. The
    // report is compared whole, which shows that the entry of the earlier failed load is gone.
    EXPECT_EQ(m->LoadBank(saved.c_str(), 1, 0), E_FAIL);
    EXPECT_EQ(m->GetLoadStatus(), 1u);
    EXPECT_STREQ(m->GetLoadReport(), "ERROR: A format flag (either binary or XML) must be specified.");
    EXPECT_EQ(log.Text(), "Format flag not specified in LoadBank\n");

    // A save without a format leaves the previous bank untouched.
    const std::string before = ReadFile(saved);
    log.Clear();
    // Section 4 is asked for, not 5. Its contents differ from what the file holds, so a save that
    // wrote anything would change the bytes compared below.
    EXPECT_EQ(source->SaveBank(saved.c_str(), 4, 0), E_FAIL);
    EXPECT_EQ(log.Text(), "Format flag not specified in SaveBank\n");
    EXPECT_EQ(ReadFile(saved), before);
    // A save over it replaces it whole.
    ASSERT_EQ(source->SaveBank(saved.c_str(), 4, GetParam().Flag), S_OK);
    EXPECT_NE(ReadFile(saved), before);
    EXPECT_EQ(m->LoadBank(saved.c_str(), 1, GetParam().Flag), S_OK);
    // Section 4 holds Elsewhere alone. That the count is exactly 1 also shows that the two failed
    // loads into this manager had added nothing.
    EXPECT_EQ(m->GetResourceCount(), 1u);
}

TEST_P(DataBankTest, BrokenFilesNeverCrashAndAddNothingWhenRefused)
{
    ZefPtr<XDataResourceManager> source = MakeManager();
    FillSection(source.Get());
    const std::string path = BankPath("Broken");
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);
    const std::string good = ReadFile(path);
    // The variants below cut and alter this file, which only means something if it holds more than
    // a few bytes.
    ASSERT_GT(good.size(), 64u);

    const bool binary = GetParam().Flag == kADR_BinaryFormat;
    std::vector<std::string> variants;
    // Gives at most 97 cuts whatever the size. A file of 1000 bytes has a step of 1000 / 97 + 1 =
    // 11 and is cut at 0, 11 and so on up to 990, which is 91 variants. The added 1 keeps the step
    // from being zero for a short file.
    const size_t step = good.size() / 97 + 1;
    for (size_t cut = 0; cut < good.size(); cut += step)
        variants.push_back(good.substr(0, cut));
    // The fixed seed makes the same variants on each run over the same file, so the number in a
    // failure's trace can be reproduced.
    std::mt19937 random(1234);
    for (int n = 0; n < 150; ++n) {
        // Each of the three changes is an XOR with a value from 1 to 255, never 0, so it does
        // alter its byte. Two of them can still fall on the same byte and cancel out, which is why
        // the loop below compares a variant with the good file before it expects damage.
        std::string flipped = good;
        for (int k = 0; k < 3; ++k)
            flipped[random() % flipped.size()] ^= char(1 + random() % 255);
        variants.push_back(flipped);
    }
    const size_t cuts = variants.size();
    // A flipped byte may change a record's own values; only the cut files' records are compared.
    auto flippedAt = [cuts](size_t n) { return n >= cuts; };
    int refused = 0;
    for (size_t n = 0; n < variants.size(); ++n) {
        SCOPED_TRACE(n);
        WriteFile(path, variants[n]);
        ZefPtr<XDataResourceManager> m = MakeManager();
        DrmLogCapture log;
        ZefResult r = m->LoadBank(path.c_str(), 3, GetParam().Flag);
        const std::string report = m->GetLoadReport();
        // Holds for however badly the file is broken: the text may pass the limit by the entry
        // that crossed it, and the marker is counted on top.
        EXPECT_LE(report.size(), 2 * XDataResourceManager::kMaxReportLength + std::strlen("\n\nTRUNCATED...\n"));
        if (ZefFailed(r)) {
            ++refused;
            EXPECT_GE(m->GetLoadStatus(), 1u);
            EXPECT_NE(report.find("ERROR: "), std::string::npos);
            // A refused file leaves the manager empty; what was read before the failure is not
            // kept.
            EXPECT_EQ(m->GetResourceCount(), 0u);
        }
        // A binary bank carries its checksum: a changed one never passes for whole (cut just
        // before the checksum, it is a bank written before banks had one).
        if (binary && variants[n] != good && variants[n].size() + kZefChecksumTrailerSize != good.size()) {
            // The load may fail or give S_FALSE, and S_FALSE has to come with an error in the
            // report.
            EXPECT_NE(r, S_OK);
            if (r == S_FALSE)
                EXPECT_NE(report.find("ERROR: "), std::string::npos);
        }
        // A record the file holds is added whole or not at all.
        XContainer* record = nullptr;
        // A cut may have lost the record, so its absence is fine. If it is present in a cut file,
        // its child and both items must be there too, since a cut can shorten the graph but cannot
        // change a label.
        if (ZefSucceeded(m->GetContainer(XString("GM.GameInitData"), &record)) && record != nullptr && !flippedAt(n)) {
            auto* init = static_cast<DrmTestRecord*>(record);
            EXPECT_STREQ(init->m_Label.GetText(), "root");
            ASSERT_NE(init->m_Child, nullptr);
            EXPECT_STREQ(static_cast<DrmTestRecord*>(init->m_Child)->m_Label.GetText(), "child");
            ASSERT_EQ(init->m_Items.GetCount(), 2u);
            EXPECT_STREQ(init->m_Items[1]->m_Label.GetText(), "item1");
        }
        // Whatever was added is sound enough to walk.
        EXPECT_EQ(m->CheckResources(), S_OK);
        // Emptying the manager is part of the check: releasing what a broken file left behind must
        // work as well.
        EXPECT_EQ(m->Reset(), S_OK);
    }
    // Makes sure that the branch for refused files was taken at least once; without this, a loader
    // that accepted everything would pass it by.
    EXPECT_GT(refused, 0);

    ZefPtr<XDataResourceManager> m = MakeManager();
    WriteFile(path, good);
    EXPECT_EQ(m->LoadBank(path.c_str(), 3, GetParam().Flag), S_OK);
    // The number of resources in the undamaged bank, the measure for the partial and the full
    // loads that follow.
    const uint32_t whole = m->GetResourceCount();
    EXPECT_EQ(m->Reset(), S_OK);
    // The binary file loses its checksum and three bytes more, so the cut falls inside the data
    // before the checksum. The XML file is cut at half its length.
    WriteFile(path, good.substr(0, binary ? good.size() - kZefChecksumTrailerSize - 3 : good.size() / 2));
    if (!binary) {
        // An XML file cut in half is refused with the read failure.
        EXPECT_TRUE(ZefFailed(m->LoadBank(path.c_str(), 3, GetParam().Flag)));
        EXPECT_NE(std::string(m->GetLoadReport()).find("ERROR: Load failed (unknown cause)."), std::string::npos);
        EXPECT_GE(m->GetLoadStatus(), 1u);
        // The rest is about the checksum tail and about keeping values from a damaged file, which
        // this test checks for the binary encoding alone.
        return;
    }
    // A binary one cut in its last record keeps the values read whole before the cut and says it
    // is damaged; the same
    // bank whole without its checksum (as banks were written before) loads whole and quietly.
    EXPECT_EQ(m->LoadBank(path.c_str(), 3, GetParam().Flag), S_FALSE);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_Damaged));
    EXPECT_NE(std::string(m->GetLoadReport()).find("ERROR: The bank file is damaged"), std::string::npos);
    EXPECT_GT(m->GetResourceCount(), 0u);
    // Together with the line above: some values were kept, but not all. The count of the whole
    // bank was taken before the file was cut.
    EXPECT_LT(m->GetResourceCount(), whole);
    EXPECT_EQ(m->Reset(), S_OK);
    WriteFile(path, good.substr(0, good.size() - kZefChecksumTrailerSize));
    EXPECT_EQ(m->LoadBank(path.c_str(), 3, GetParam().Flag), S_OK);
    EXPECT_EQ(m->GetResourceCount(), whole);
    // Bytes after the bank that are no checksum: damaged, every value read.
    EXPECT_EQ(m->Reset(), S_OK);
    WriteFile(path, good + "tail");
    EXPECT_EQ(m->LoadBank(path.c_str(), 3, GetParam().Flag), S_FALSE);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_Damaged));
    EXPECT_EQ(m->GetResourceCount(), whole);
}

// The name generator turns the parameter into the end of the test name, so the runs are called
// binary and xml instead of 0 and 1. GoogleTest needs these names to be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Encodings, DataBankTest, ::testing::ValuesIn(kEncodings),
                         [](const ::testing::TestParamInfo<Encoding>& info) { return std::string(info.param.Name); });

// Writes any object as the root of a binary object file.
void WriteBinaryObject(const std::string& path, ZefObjectBase* root)
{
    // Goes around the manager and writes the root as it is, so a test can make files that hold
    // something other than a bank, or a bank with misplaced records. The callers load the file
    // after this returns, when the writer and the stream pointers here are gone.
    ZefPtr<ZefObjectBase> writerObject(ZefCreateInstance(kBinaryOutGuid));
    ZefPtr<XObjectOutputStream> writer = ZefQuery<XObjectOutputStream>(writerObject.Get());
    ASSERT_TRUE(writer);
    XStream* out = nullptr;
    ASSERT_EQ(ZefGetDefaultStorage()->OpenStream(path.c_str(), kZefOpenWrite, &out), S_OK);
    ZefPtr<XStream> file;
    // Attach takes over the reference that OpenStream handed out, so it is released once, at the
    // end of this function.
    file.Attach(out);
    EXPECT_EQ(writer->SetStream(file.Get()), S_OK);
    ASSERT_EQ(writer->WriteReference(root, "DataResourceManagerBank"), S_OK);
}

TEST(DataBankFileTest, AFileOfAnotherClassIsNoBank)
{
    BankFolder folder;
    const std::string path = folder.Path("Record.zef");
    // The record is a temporary, which lives until the end of this statement and so for the whole
    // call.
    WriteBinaryObject(path, MakeRecord(1, "not a bank").Get());
    ZefPtr<XDataResourceManager> m = MakeManager();
    DrmLogCapture log;
    // The file itself is a sound object file; it is refused for the class of its root. The status
    // is the general failure code 1, and the report entry tells the cause.
    EXPECT_EQ(m->LoadBank(path.c_str(), 1, kADR_BinaryFormat), E_FAIL);
    EXPECT_EQ(m->GetLoadStatus(), 1u);
    EXPECT_STREQ(m->GetLoadReport(), "ERROR: The specified stream does not contain a data bank.");
    EXPECT_EQ(log.Text(), "XDataResourceManager::LoadBank failed - file does not contain a data bank\r\n");
    EXPECT_EQ(m->GetResourceCount(), 0u);
}

// Every list of a bank holds records of one class; a file that puts another class in a list is
// no bank the manager takes as written.
TEST(DataBankFileTest, RecordsOfTheWrongClassInAListRefuseTheBinaryFile)
{
    BankFolder folder;
    const std::string path = folder.Path("Mixed.zef");
    ZefPtr<XDataBank> bank(static_cast<XDataBank*>(XDataBank::sClass.CreateInstance()));
    ZefPtr<XStringResourceDetails> text(
        static_cast<XStringResourceDetails*>(XStringResourceDetails::sClass.CreateInstance()));
    text->m_Name = "Misfiled";
    text->m_Value = "text";
    ZefPtr<XIntResourceDetails> number(static_cast<XIntResourceDetails*>(XIntResourceDetails::sClass.CreateInstance()));
    number->m_Name = "Number";
    number->m_Value = 4;
    // The list fields refuse nothing in memory; a file can say anything.
    EXPECT_EQ(MField::AppendRef(bank->m_IntResources.GetSlot(), text.Get()), S_OK);
    EXPECT_EQ(bank->m_IntResources.Append(number.Get()), S_OK);
    WriteBinaryObject(path, bank.Get());

    ZefPtr<XDataResourceManager> m = MakeManager();
    DrmLogCapture log;
    EXPECT_EQ(m->LoadBank(path.c_str(), 2, kADR_BinaryFormat), E_FAIL);
    // One misplaced record costs the whole binary bank, the correct Number included. In the XML
    // test that follows, the same mistake costs only the misplaced record.
    EXPECT_EQ(m->GetResourceCount(), 0u);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_Failed));
    EXPECT_NE(log.Text().find("Field 'IntResources' refuses an object of class 'XStringResourceDetails'"),
              std::string::npos)
        << log.Text();
}

TEST(DataBankFileTest, RecordsOfTheWrongClassInAnXmlListAreLeftOutAndReported)
{
    BankFolder folder;
    const std::string path = folder.Path("Mixed.xml");
    // The misplaced record comes first in its list, so finding Number afterwards shows that
    // reading went on past it. Gravity does the same for the next list.
    WriteFile(path, "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n"
                    "    <XDataBank id='bank'>\n      <IntResources href='Misfiled'/>\n"
                    "      <IntResources href='Number'/>\n      <FloatResources href='Gravity'/>\n"
                    "    </XDataBank>\n"
                    "    <XStringResourceDetails id='Misfiled'><Name>Misfiled</Name><Flags>0</Flags>"
                    "<Value>text</Value></XStringResourceDetails>\n"
                    "    <XIntResourceDetails id='Number'><Name>Number</Name><Flags>0</Flags>"
                    "<Value>4</Value></XIntResourceDetails>\n"
                    "    <XFloatResourceDetails id='Gravity'><Name>Gravity</Name><Flags>0</Flags>"
                    "<Value>9.5</Value></XFloatResourceDetails>\n"
                    "  </zefObjects>\n</zefArchive>\n");
    ZefPtr<XDataResourceManager> m = MakeManager();
    DrmLogCapture log;
    // The stranger reads as a null element; the rest of the bank loads.
    EXPECT_EQ(m->LoadBank(path.c_str(), 2, kADR_XmlFormat), S_FALSE);
    // Number and Gravity. The misplaced record is not added under another kind either, as the
    // lookup of its name below shows.
    EXPECT_EQ(m->GetResourceCount(), 2u);
    int32_t number = 0;
    EXPECT_EQ(m->GetInt(XString("Number"), &number), S_OK);
    EXPECT_EQ(number, 4);
    DataResourceKind kind = kDRK_Undefined;
    EXPECT_EQ(m->GetResourceKind(XString("Misfiled"), &kind), E_FAIL);
    float gravity = 0;
    EXPECT_EQ(m->GetFloat(XString("Gravity"), &gravity), S_OK);
    EXPECT_EQ(gravity, 9.5f);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_ValueNotRead));
    EXPECT_NE(std::string(m->GetLoadReport()).find("Class = XDataBank"), std::string::npos) << m->GetLoadReport();
    EXPECT_NE(log.Text().find("Field 'IntResources' refuses an object of class 'XStringResourceDetails'"),
              std::string::npos)
        << log.Text();
}

// Texts that no value of the field's type reads as written: each is logged and reported, the
// value keeps what its record is made with, and the load is no whole one.
TEST(DataBankFileTest, XmlValuesThatCannotBeReadAsWrittenAreReported)
{
    BankFolder folder;
    const std::string path = folder.Path("Values.xml");
    // Each text fails in its own way: abc is no number, -1 is below the range of an unsigned
    // value, 1e40 is above the largest float (about 3.4e38), and 99999999999 is above the largest
    // int32_t, 2147483647.
    WriteFile(path,
              "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n"
              "    <XDataBank id='bank'>\n      <IntResources href='Lives'/>\n      <UintResources href='Mask'/>\n"
              "      <FloatResources href='Gravity'/>\n      <ContainerResources href='Record'/>\n"
              "    </XDataBank>\n"
              "    <XIntResourceDetails id='Lives'><Name>Lives</Name><Flags>0</Flags><Value>abc</Value>"
              "</XIntResourceDetails>\n"
              "    <XUintResourceDetails id='Mask'><Name>Mask</Name><Flags>0</Flags><Value>-1</Value>"
              "</XUintResourceDetails>\n"
              "    <XFloatResourceDetails id='Gravity'><Name>Gravity</Name><Flags>0</Flags><Value>1e40</Value>"
              "</XFloatResourceDetails>\n"
              "    <XContainerResourceDetails id='Record'><Name>Record</Name><Flags>0</Flags>"
              "<Value href='Values'/></XContainerResourceDetails>\n"
              "    <DrmTestRecord id='Values'><Count>99999999999</Count><Scale>2.5</Scale><Label>kept</Label>"
              "<Child/></DrmTestRecord>\n"
              "  </zefObjects>\n</zefArchive>\n");
    ZefPtr<XDataResourceManager> m = MakeManager();
    DrmLogCapture log;
    EXPECT_EQ(m->LoadBank(path.c_str(), 2, kADR_XmlFormat), S_FALSE);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_ValueNotRead));
    const std::string report = m->GetLoadReport();
    const struct
    {
        const char* Class;
        const char* Text;
    } unread[] = {{"XIntResourceDetails", "abc"},
                  {"XUintResourceDetails", "-1"},
                  {"XFloatResourceDetails", "1e40"},
                  {"DrmTestRecord", "99999999999"}};
    // Each bad text has to show up twice: in the report with its class, and in the log between
    // quotes.
    for (const auto& u : unread) {
        EXPECT_NE(report.find(std::string("ERROR: Value not read as written:\n\tClass = ") + u.Class),
                  std::string::npos)
            << u.Class << "\n"
            << report;
        EXPECT_NE(report.find(std::string("\tValue = ") + u.Text), std::string::npos) << u.Text << "\n" << report;
        EXPECT_NE(log.Text().find(std::string("'") + u.Text + "'"), std::string::npos) << u.Text << "\n" << log.Text();
    }
    // The starting values differ from the expected zeros, so a getter that left its output alone
    // would not pass.
    int32_t lives = -1;
    uint32_t mask = 1;
    float gravity = -1;
    EXPECT_EQ(m->GetInt(XString("Lives"), &lives), S_OK);
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(m->GetUint(XString("Mask"), &mask), S_OK);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(m->GetFloat(XString("Gravity"), &gravity), S_OK);
    EXPECT_EQ(gravity, 0.0f);
    XContainer* record = nullptr;
    ASSERT_EQ(m->GetContainer(XString("Record"), &record), S_OK);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(static_cast<DrmTestRecord*>(record)->m_Count, 0);
    // Scale comes after the unreadable Count in the file, so the fields that follow a bad one are
    // still read.
    EXPECT_EQ(static_cast<DrmTestRecord*>(record)->m_Scale, 2.5f);
}

// A hand-written XML bank: one value record with an extra field, one lacking its value, and an
// element of a class nobody registered.
std::string XmlBank(const std::string& objects)
{
    // The bank's lists refer to the ids Lives and Gravity, so the objects passed in should define
    // both. The file names section 3, while the tests here load it into section 4.
    return "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n"
           "    <XDataBank id='bank'>\n      <Section>3</Section>\n"
           "      <IntResources href='Lives'/>\n      <FloatResources href='Gravity'/>\n"
           "    </XDataBank>\n" +
           objects + "  </zefObjects>\n</zefArchive>\n";
}

TEST(DataBankFileTest, XmlFieldMismatchesAreReportedAndReadingGoesOn)
{
    BankFolder folder;
    const std::string path = folder.Path("Hand.xml");
    WriteFile(path, XmlBank("    <XIntResourceDetails id='Lives'>\n      <Name>Lives</Name>\n"
                            "      <Value>3</Value>\n      <Colour>red</Colour>\n    </XIntResourceDetails>\n"
                            "    <XFloatResourceDetails id='Gravity'>\n      <Name>Gravity</Name>\n"
                            "    </XFloatResourceDetails>\n"));
    ZefPtr<XDataResourceManager> m = MakeManager();
    // The value of a field the class lacks is dropped: the load says it was no whole one.
    ASSERT_EQ(m->LoadBank(path.c_str(), 4, kADR_XmlFormat), S_FALSE);
    // The status is 5 and the load gives S_FALSE, although the report holds an error and a
    // warning. The error is about a field the class does not have, the warning about one the file
    // does not have.
    EXPECT_EQ(m->GetLoadStatus(), 5u);
    const std::string report = m->GetLoadReport();
    EXPECT_NE(report.find("ERROR: Field missing from class definition:\n\tClass = XIntResourceDetails\n"
                          "\tField = Colour\n\tValue = red"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("WARNING: Field missing from file:\n\tClass = XFloatResourceDetails\n\tField = Value"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\n------------------------------------\n"), std::string::npos);
    // Neither the ids nor the container record's own header fields are reported.
    EXPECT_EQ(report.find("Field = id"), std::string::npos);
    EXPECT_EQ(report.find("InternalFlags"), std::string::npos);
    int32_t lives = 0;
    // The unknown Colour comes after Value in the same record, and it does not cost the record its
    // value.
    EXPECT_EQ(m->GetInt(XString("Lives"), &lives), S_OK);
    EXPECT_EQ(lives, 3);
}

// A value the manager refuses (here: its name already holds another kind) is not lost silently:
// the load report names it, the load status says the bank did not load whole, and every other
// value is loaded.
TEST(DataBankFileTest, AValueTheManagerRefusesIsReportedAndTheRestLoads)
{
    BankFolder folder;
    const std::string path = folder.Path("Clash.xml");
    WriteFile(path, XmlBank("    <XIntResourceDetails id='Lives'>\n      <Name>Lives</Name>\n"
                            "      <Value>3</Value>\n    </XIntResourceDetails>\n"
                            "    <XFloatResourceDetails id='Gravity'>\n      <Name>Gravity</Name>\n"
                            "      <Value>9.5</Value>\n    </XFloatResourceDetails>\n"));
    ZefPtr<XDataResourceManager> m = MakeManager();
    // Takes the name as a float in the section the bank is loaded into, so the clash is about the
    // kind alone and not about the section.
    ASSERT_EQ(m->AddResource(XString("Lives"), 1.5f, 4, 0), S_OK);
    DrmLogCapture log;
    // Read whole but not added whole: a success that does not pass for a whole load.
    EXPECT_EQ(m->LoadBank(path.c_str(), 4, kADR_XmlFormat | kADR_Overwrite), S_FALSE);
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_ResourceNotAdded));
    EXPECT_NE(std::string(m->GetLoadReport()).find("ERROR: Resource not added:\n\tName = Lives"), std::string::npos)
        << m->GetLoadReport();
    float value = 0.0f;
    EXPECT_EQ(m->GetFloat(XString("Gravity"), &value), S_OK);
    EXPECT_EQ(value, 9.5f);
    EXPECT_EQ(m->GetFloat(XString("Lives"), &value), S_OK);
    EXPECT_EQ(value, 1.5f);
}

TEST(DataBankFileTest, AnUnknownClassGivesCodeThree)
{
    BankFolder folder;
    const std::string path = folder.Path("Unknown.xml");
    WriteFile(path, XmlBank("    <NoSuchClass id='Lives'>\n      <Name>Lives</Name>\n    </NoSuchClass>\n"));
    ZefPtr<XDataResourceManager> m = MakeManager();
    DrmLogCapture log;
    EXPECT_TRUE(ZefFailed(m->LoadBank(path.c_str(), 4, kADR_XmlFormat)));
    // The status stays 3 although a general failure entry follows the one about the class: a
    // later, lower code does not replace a higher one.
    EXPECT_EQ(m->GetLoadStatus(), 3u);
    const std::string report = m->GetLoadReport();
    // rfind with a start of 0 can match only at the very beginning, so this asks whether the
    // report starts with this entry.
    EXPECT_EQ(report.rfind("ERROR: Unrecognised class found:\n\tNoSuchClass", 0), 0u) << report;
    EXPECT_NE(report.find("ERROR: Load failed (unknown cause)."), std::string::npos);
    EXPECT_EQ(m->GetResourceCount(), 0u);
}

TEST(DataBankFileTest, AnUnknownClassGuidGivesCodeThreeWithTheGuid)
{
    BankFolder folder;
    ZefPtr<XDataResourceManager> source = MakeManager();
    ZefPtr<XContainer> other(static_cast<XContainer*>(DrmOtherRecord::sClass.CreateInstance()));
    ASSERT_EQ(source->AddResource(XString("Other"), other.Get(), 2, 0), S_OK);
    const std::string path = folder.Path("Guid.zef");
    ASSERT_EQ(source->SaveBank(path.c_str(), 2, kADR_BinaryFormat), S_OK);
    // The record class's GUID as stored (little-endian fields), changed in its last byte to one
    // that no class has.
    std::string bytes = ReadFile(path);
    const std::string known("\x61\x0E\x3A\x5D\x42\x7B\x1E\x4C\x9F\x0A\x2B\x6C\x8D\x4E\x1A\x02", 16);
    // The GUID has to be found in the file before it can be changed. If the record class ever gets
    // another GUID, the test stops here instead of altering some other byte.
    const size_t at = bytes.find(known);
    ASSERT_NE(at, std::string::npos);
    // Position 15 is the last of the 16 bytes. The length of the file stays the same, and the
    // changed byte shows as 7F at the end of the GUID in the report.
    bytes[at + 15] = '\x7F';
    WriteFile(path, bytes);

    ZefPtr<XDataResourceManager> m = MakeManager();
    DrmLogCapture log;
    EXPECT_TRUE(ZefFailed(m->LoadBank(path.c_str(), 2, kADR_BinaryFormat)));
    EXPECT_EQ(m->GetLoadStatus(), 3u);
    const std::string report = m->GetLoadReport();
    EXPECT_EQ(report.rfind("ERROR: Unrecognised class GUID found:\n\t5D3A0E61-7B42-4C1E-9F-0A-2B-6C-8D-4E-1A-7F", 0),
              0u)
        << report;
    EXPECT_EQ(m->GetResourceCount(), 0u);
}

TEST(DataBankFileTest, TheReportStopsAtItsLimitWithOneMarker)
{
    BankFolder folder;
    const std::string path = folder.Path("Noisy.xml");
    std::string fields;
    // 400 unknown fields give 400 error entries, each with a value of 40 characters. The numbers
    // keep the field names apart.
    for (int i = 0; i < 400; ++i)
        fields +=
            "      <Extra" + std::to_string(i) + ">" + std::string(40, 'x') + "</Extra" + std::to_string(i) + ">\n";
    WriteFile(path, XmlBank("    <XIntResourceDetails id='Lives'>\n      <Name>Lives</Name>\n      <Value>3</Value>\n" +
                            fields +
                            "    </XIntResourceDetails>\n    <XFloatResourceDetails id='Gravity'>\n"
                            "      <Name>Gravity</Name>\n      <Flags>0</Flags>\n      <Value>1</Value>\n"
                            "    </XFloatResourceDetails>\n"));
    ZefPtr<XDataResourceManager> m = MakeManager();
    ASSERT_EQ(m->LoadBank(path.c_str(), 4, kADR_XmlFormat), S_FALSE);
    const std::string report = m->GetLoadReport();
    const std::string marker = "\n\nTRUNCATED...\n";
    // The entry that crossed the length is whole; the marker follows it.
    const size_t body = report.size() - marker.size();
    EXPECT_GT(body, XDataResourceManager::kMaxReportLength);
    // 200 leaves room for the one entry that crosses the limit, its separator included, but not
    // for many more. A report that went on collecting would fail here.
    EXPECT_LT(body, XDataResourceManager::kMaxReportLength + 200);
    EXPECT_EQ(report.substr(report.size() - marker.size()), marker);
    // The first place where the marker is found is also the end of the report, so it occurs once.
    EXPECT_EQ(report.find(marker), report.size() - marker.size());
    // Truncation cuts the text only; the status is the same as for a single unknown field.
    EXPECT_EQ(m->GetLoadStatus(), 5u);
}

TEST(DataBankFileTest, AFailedSaveLeavesThePreviousBank)
{
    BankFolder folder;
    ZefPtr<XDataResourceManager> m = MakeManager();
    ASSERT_EQ(m->AddResource(XString("Title"), "fine", 2, 0), S_OK);
    const std::string path = folder.Path("Keep.xml");
    ASSERT_EQ(m->SaveBank(path.c_str(), 2, kADR_XmlFormat), S_OK);
    const std::string before = ReadFile(path);
    // XML cannot carry a control character: the writer refuses the whole bank.
    ASSERT_EQ(m->AddResource(XString("Title"), "bad\x01text", 2, 0), S_OK);
    DrmLogCapture log;
    EXPECT_TRUE(ZefFailed(m->SaveBank(path.c_str(), 2, kADR_XmlFormat)));
    EXPECT_NE(log.Text().find("XDataResourceManager::SaveBank failed"), std::string::npos);
    // The failed save must show neither in the bank itself nor as a temporary file beside it.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(folder.Exists("Keep.xml.tmp"));
    // A folder that does not exist gets no file at all.
    EXPECT_TRUE(ZefFailed(m->SaveBank(folder.Path("no/such/Bank.zef").c_str(), 2, kADR_BinaryFormat)));
    // The missing folders are not created on the way to the failure either.
    EXPECT_FALSE(folder.Exists("no"));
}

// Output of a command, or empty when it failed.
std::string RunCommand(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::string();
    std::string out;
    char buffer[512];
    // fgets returns pieces of at most 511 characters, so lines longer than the buffer are simply
    // joined again.
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    // pclose waits for the command and gives its exit status. A command that succeeds without
    // printing anything looks the same as a failed one, so this suits commands that print
    // something.
    return pclose(pipe) == 0 ? out : std::string();
}

TEST(DataBankFileTest, BinaryBanksReadByAnIndependentReader)
{
    ZEF_REQUIRE(std::system("python3 -c 'import struct' > /dev/null 2>&1") == 0, "python3 not available");
    const std::string script = std::string(ZEF_SOURCE_DIR) + "/tests/engine/runtime/files/zef_reader.py";
    ASSERT_EQ(access(script.c_str(), R_OK), 0) << "no reader script at " << script;
    BankFolder folder;
    ZefPtr<XDataResourceManager> m = MakeManager();
    FillSection(m.Get());
    const std::string path = folder.Path("Tweak.zef");
    ASSERT_EQ(m->SaveBank(path.c_str(), 5, kADR_BinaryFormat), S_OK);
    const std::string facts = RunCommand("python3 '" + script + "' '" + path + "'");
    ASSERT_FALSE(facts.empty());
    // One bank, one record per resource of the section (two strings), the game's four records.
    EXPECT_NE(facts.find("type XDataBank 1 0 {93E661AC-D941-442A-A18E-E99B795879DC}"), std::string::npos) << facts;
    EXPECT_NE(facts.find("type XStringResourceDetails 2 0"), std::string::npos) << facts;
    // The record and the string table, which is stored as a container resource too.
    EXPECT_NE(facts.find("type XContainerResourceDetails 2 0"), std::string::npos) << facts;
    // The root record, its child and the two items of its list.
    EXPECT_NE(facts.find("type DrmTestRecord 4 0"), std::string::npos) << facts;
    EXPECT_NE(facts.find("type XResourceDetails 0 0"), std::string::npos) << facts;
    EXPECT_NE(facts.find(" Wind.Speed\n"), std::string::npos) << facts;
    // The name of the section 4 resource must not appear anywhere in what the reader prints, since
    // a save takes one section only.
    EXPECT_EQ(facts.find(" Elsewhere\n"), std::string::npos) << facts;
}

TEST(DataBankFileTest, XmlBanksNameTheirObjectsAfterTheResources)
{
    BankFolder folder;
    ZefPtr<XDataResourceManager> m = MakeManager();
    FillSection(m.Get());
    const std::string path = folder.Path("Named.xml");
    ASSERT_EQ(m->SaveBank(path.c_str(), 5, kADR_XmlFormat), S_OK);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("<XFloatResourceDetails id='Wind.Speed'>"), std::string::npos) << text;
    // The records have no resource name of their own, so their ids are made from the name of the
    // resource that holds them, followed by a running number.
    EXPECT_NE(text.find("<DrmTestRecord id='GM.GameInitData-0'>"), std::string::npos) << text;
    EXPECT_NE(text.find("<DrmTestRecord id='GM.GameInitData-1'>"), std::string::npos) << text;
    EXPECT_NE(text.find("<XDataBank id='-0'>"), std::string::npos) << text;

    // An outside XML parser reads it and finds one value record per resource of the section.
    ZEF_REQUIRE(std::system("python3 -c 'import xml.etree.ElementTree' > /dev/null 2>&1") == 0,
                "python3 not available");
    const std::string script = folder.Path("count.py");
    // The script takes the Name of each element whose tag ends in ResourceDetails, asserts that
    // each name is also the id of an object, and prints how many there are. If an assertion fails,
    // nothing reaches standard output, and the fgets below returns null.
    WriteFile(script,
              "import sys, xml.etree.ElementTree as E\n"
              "root = E.parse(sys.argv[1]).getroot()\n"
              "ids = [o.get('id') for o in root.find('zefObjects')]\n"
              "names = [o.findtext('Name') for o in root.find('zefObjects') if o.tag.endswith('ResourceDetails')]\n"
              "assert sorted(names) == sorted(i for i in ids if i in names), (ids, names)\n"
              "print(len(names))\n");
    FILE* pipe = popen(("python3 '" + script + "' '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(pclose(pipe), 0);
    // Nine resources in section 5 make nine records, and fgets keeps the line end.
    EXPECT_STREQ(line, "9\n");
}

TEST(DataBankStreamTest, FlaggedResourcesTravelThroughAStreamAndKeepExistingSections)
{
    ZefPtr<XDataResourceManager> source = MakeManager();
    // The first two share the flag 0x100 but sit in sections 15 and 16, and the third is in
    // section 15 without the flag. What gets written is therefore chosen by flag and not by
    // section.
    ASSERT_EQ(source->AddResource(XString("Persist.Score"), int32_t(120), 15, 0x100), S_OK);
    ASSERT_EQ(source->AddResource(XString("Persist.Name"), "Grib", 16, 0x100), S_OK);
    ASSERT_EQ(source->AddResource(XString("Local.Only"), 1.0f, 15, 0), S_OK);

    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    {
        // The inner block releases the writer before the stream is rewound and handed to the
        // reader.
        ZefPtr<ZefObjectBase> writerObject(ZefCreateInstance(kBinaryOutGuid));
        ZefPtr<XObjectOutputStream> writer = ZefQuery<XObjectOutputStream>(writerObject.Get());
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->SetStream(memory.Get()), S_OK);
        ASSERT_EQ(source->WriteFlaggedResources(writer.Get(), 0x100), S_OK);
    }
    // Writing left the position at the end of the data, so the reader has to be sent back to the
    // start.
    ASSERT_EQ(memory->Seek(0, kZefSeekSet, nullptr), S_OK);

    ZefPtr<XDataResourceManager> m = MakeManager();
    // The same name in another section and with another value, to show which of the two ReadBank
    // changes: the value becomes 120, and the section stays 9.
    ASSERT_EQ(m->AddResource(XString("Persist.Score"), int32_t(0), 9, 0), S_OK);
    ZefPtr<ZefObjectBase> readerObject(ZefCreateInstance(kBinaryInGuid));
    ZefPtr<XObjectInputStream> reader = ZefQuery<XObjectInputStream>(readerObject.Get());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->SetStream(memory.Get()), S_OK);
    ASSERT_EQ(m->ReadBank(reader.Get()), S_OK);
    // Persist.Score was there already and Persist.Name is new. Local.Only would have made it
    // three.
    EXPECT_EQ(m->GetResourceCount(), 2u);
    int32_t score = 0;
    EXPECT_EQ(m->GetInt(XString("Persist.Score"), &score), S_OK);
    EXPECT_EQ(score, 120);
    ZefPtr<XDataResource> r;
    EXPECT_EQ(m->GetResource(XString("Persist.Score"), &r), S_OK);
    EXPECT_EQ(r->GetSection(), 9u); // an existing resource keeps its section
    EXPECT_EQ(m->GetResource(XString("Persist.Name"), &r), S_OK);
    EXPECT_EQ(r->GetSection(), 0u); // a new one lands in section 0
    EXPECT_EQ(m->GetLoadStatus(), 0u);

    // A stream holding something else is no bank.
    ASSERT_EQ(memory->SetSize(0), S_OK);
    ZefPtr<XDataResourceManager> empty = MakeManager();
    ZefPtr<ZefObjectBase> secondReader(ZefCreateInstance(kBinaryInGuid));
    ZefPtr<XObjectInputStream> again = ZefQuery<XObjectInputStream>(secondReader.Get());
    EXPECT_EQ(again->SetStream(memory.Get()), S_OK);
    DrmLogCapture log;
    EXPECT_TRUE(ZefFailed(empty->ReadBank(again.Get())));
    EXPECT_EQ(empty->GetLoadStatus(), 1u);
    EXPECT_STREQ(empty->GetLoadReport(), "ERROR: Load failed (unknown cause).");
    // The whole log is compared: one line from the reader that met the early end and one from the
    // manager that gave up.
    EXPECT_EQ(log.Text(), "XBinaryObjectIn: bad object file: the file ends early (at byte 0)\n"
                          "XDataResourceManager::LoadBank failed - unable to read data\r\n");
}

TEST(DataBankStreamTest, AStreamThatRefusesTheBankIsReported)
{
    ZefPtr<XDataResourceManager> m = MakeManager();
    ASSERT_EQ(m->AddResource(XString("Persist.Score"), int32_t(120), 15, 0x100), S_OK);
    // Runs both writers, because the refusal of the stream has to come back through each of them.
    for (const ZefGuid* guid : {&kBinaryOutGuid, &kXmlOutGuid}) {
        FailingStream refusing;
        ZefPtr<ZefObjectBase> writerObject(ZefCreateInstance(*guid));
        ZefPtr<XObjectOutputStream> writer = ZefQuery<XObjectOutputStream>(writerObject.Get());
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->SetStream(&refusing), S_OK);
        EXPECT_TRUE(ZefFailed(m->WriteBank(writer.Get(), 15)));
        // The same writer is used again after its first failure, and the second write must not
        // pass for a success either.
        EXPECT_TRUE(ZefFailed(m->WriteFlaggedResources(writer.Get(), 0x100)));
        // The stream is a local object, so the writer is made to let go of it while it still
        // exists.
        EXPECT_EQ(writer->SetStream(nullptr), S_OK);
    }
}

// The entry that crosses the report's length is kept whole; the next one is dropped and the
// marker added, once.
TEST(DataBankReport, TheEntryCrossingTheLengthStaysWholeAndTheMarkerComesWithTheNext)
{
    const size_t limit = XDataResourceManager::kMaxReportLength;
    const std::string separator = "\n------------------------------------\n";
    const std::string marker = "\n\nTRUNCATED...\n";
    ZefPtr<XDataResourceManager> m = MakeManager();
    m->ClearLoadStatus();
    // Ends 10 characters short of the limit, so the report still counts as open and takes the next
    // entry whole. The separator and the 32 characters of that entry then carry the length past
    // the limit, and the entries after it are dropped.
    const std::string first(limit - 10, 'a');
    const std::string crossing = "ERROR: crossing entry kept whole";
    m->ReportLoadEntry(1, first.c_str());
    m->ReportLoadEntry(1, crossing.c_str());
    std::string expected = first + separator + crossing;
    EXPECT_EQ(std::string(m->GetLoadReport()), expected);
    m->ReportLoadEntry(2, "ERROR: dropped");
    m->ReportLoadEntry(1, "ERROR: dropped too");
    // Two entries were dropped, yet the marker appears once, and it comes with the first of them.
    EXPECT_EQ(std::string(m->GetLoadReport()), expected + marker);
    // The 2 belongs to an entry whose text was dropped, so codes still count when the report is
    // full. The 1 that came after it did not lower the status.
    EXPECT_EQ(m->GetLoadStatus(), 2u);

    // Exactly at the length: the next entry is the one dropped.
    m->ClearLoadStatus();
    // A report of exactly the limit already counts as full, so nothing more fits. The marker
    // expected below also shows that ClearLoadStatus made the report ready to be cut off a second
    // time.
    const std::string exact(limit, 'b');
    m->ReportLoadEntry(1, exact.c_str());
    EXPECT_EQ(std::string(m->GetLoadReport()), exact);
    m->ReportLoadEntry(1, "ERROR: dropped");
    EXPECT_EQ(std::string(m->GetLoadReport()), exact + marker);
}

} // namespace
