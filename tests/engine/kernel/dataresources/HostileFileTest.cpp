// Hostile files against the readers: each one made here is refused with one clear error or loads
// correctly, in bounded time and memory, and nothing made for it outlives its release.
// The same table runs in the release configuration (engine heap) when tests are built there.
#include "tests/engine/kernel/dataresources/DataResourceTestSupport.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RequireTool.h"

#include "engine/kernel/dataresources/XDataBank.h"
#include "engine/kernel/dataresources/XResourceDetails.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/zip/XZipArchive.h"
#include "engine/runtime/zip/XZipManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr ZefGuid kHostileBinaryOutGuid = ZefMakeGuid("{94CF4788-297E-4A14-8672-83CEE7075A92}");
constexpr ZefGuid kHostileXmlOutGuid = ZefMakeGuid("{40A0EB04-ED00-49B3-B998-7242BE6DD65A}");

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

uint32_t Le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

void PutLe32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
}

// Writes root as an object file through the writer of the given class.
bool WriteObject(const std::string& path, ZefObjectBase* root, const ZefGuid& writerGuid)
{
    ZefPtr<ZefObjectBase> writerObject(ZefCreateInstance(writerGuid));
    ZefPtr<XObjectOutputStream> writer = ZefQuery<XObjectOutputStream>(writerObject.Get());
    XStream* out = nullptr;
    if (!writer || ZefFailed(ZefGetDefaultStorage()->OpenStream(path.c_str(), kZefOpenWrite, &out)))
        return false;
    ZefPtr<XStream> file;
    file.Attach(out);
    EXPECT_EQ(writer->SetStream(file.Get()), S_OK);
    return ZefSucceeded(writer->WriteReference(root, "DataResourceManagerBank"));
}

// A bank of one container resource holding value.
ZefPtr<XDataBank> BankHolding(XContainer* value)
{
    ZefPtr<XDataBank> bank(static_cast<XDataBank*>(XDataBank::sClass.CreateInstance()));
    ZefPtr<XContainerResourceDetails> entry(
        static_cast<XContainerResourceDetails*>(XContainerResourceDetails::sClass.CreateInstance()));
    entry->m_Name = "GM.Hostile";
    entry->SetValue(value);
    EXPECT_EQ(bank->m_ContainerResources.Append(entry.Get()), S_OK);
    return bank;
}

// Live instances of every class a hostile bank makes.
int LiveObjects()
{
    return DrmTestRecord::sClass.GetLiveCount() + XContainerResourceDetails::sClass.GetLiveCount() +
           XDataBank::sClass.GetLiveCount();
}

class HostileFolder
{
public:
    HostileFolder()
    {
        char name[] = "hostile_XXXXXX";
        m_Name = mkdtemp(name) != nullptr ? name : "";
    }
    ~HostileFolder()
    {
        if (!m_Name.empty())
            fs::remove_all(m_Name);
    }
    std::string Path(const std::string& file) const { return m_Name + "/" + file; }

private:
    std::string m_Name;
};

// What a case did: its status, and whether the loaded data looked right when it loaded.
struct Outcome
{
    ZefResult Result = E_FAIL;
    bool DataCorrect = true;
};

struct HostileCase
{
    const char* Name;
    // Makes the file(s) in the folder and reads them; the reader's objects are let go on return.
    std::function<Outcome(const HostileFolder&)> Run;
    bool Loads;              // S_OK expected; otherwise one clear error
    const char* ErrorNeedle; // a text the error reports or the load report hold when refused
};

// A bank whose one record lists `holders` references to one shared record; loads through the
// manager and checks the shared record's holder count.
Outcome SharedReferences(const HostileFolder& folder, uint32_t holders, bool xml)
{
    const std::string path = folder.Path(xml ? "Shared.xml" : "Shared.zef");
    {
        ZefPtr<DrmTestRecord> shared = MakeRecord(1, "shared");
        ZefPtr<DrmTestRecord> list = MakeRecord(2, "list");
        // Sized once, then filled: appending one by one would copy the list every time.
        MField::Detach(list->m_Items.GetSlot(), holders, sizeof(void*), 0);
        for (uint32_t i = 0; i < holders; ++i) {
            EXPECT_EQ(list->m_Items.Set(i, shared.Get()), S_OK);
        }
        if (!WriteObject(path, BankHolding(list.Get()).Get(), xml ? kHostileXmlOutGuid : kHostileBinaryOutGuid))
            return {};
    }
    ZefPtr<XDataResourceManager> m = MakeManager();
    Outcome o;
    o.Result = m->LoadBank(path.c_str(), 1, xml ? kADR_XmlFormat : kADR_BinaryFormat);
    XContainer* value = nullptr;
    if (ZefSucceeded(o.Result) && ZefSucceeded(m->GetContainer(XString("GM.Hostile"), &value)) && value) {
        auto* list = static_cast<DrmTestRecord*>(value);
        const uint32_t count = list->m_Items.GetCount();
        o.DataCorrect = count == holders && list->m_Items[0] != nullptr &&
                        uint32_t(list->m_Items[0]->GetRefCount()) == holders &&
                        list->m_Items[0] == list->m_Items[count - 1];
    } else if (ZefSucceeded(o.Result)) {
        o.DataCorrect = false;
    }
    return o;
}

// A valid binary bank, then its object count and its record type's count raised to a million;
// padded with zeros so the bytes could hold that many records when padded is set.
std::string MillionAnnounced(const HostileFolder& folder, bool padded)
{
    const std::string path = folder.Path("Million.zef");
    WriteObject(path, BankHolding(MakeRecord(1, "one").Get()).Get(), kHostileBinaryOutGuid);
    std::string bytes = ReadBytes(path);
    const uint32_t types = Le32(bytes, 24);
    const uint32_t objects = Le32(bytes, 28);
    for (uint32_t t = 0; t < types; ++t) {
        size_t at = 64 + size_t(t) * 64;
        if (bytes.compare(at + 32, 13, "DrmTestRecord") == 0) {
            PutLe32(bytes, at + 8, Le32(bytes, at + 8) + 1000000 - objects);
            PutLe32(bytes, 28, 1000000);
        }
    }
    if (padded)
        bytes.append(size_t(8) << 20, '\0');
    WriteBytes(path, bytes);
    return path;
}

Outcome LoadBinaryBank(const std::string& path)
{
    ZefPtr<XDataResourceManager> m = MakeManager();
    return {m->LoadBank(path.c_str(), 1, kADR_BinaryFormat), true};
}

// Runs a python3 script with the folder as its argument.
bool Python(const HostileFolder& folder, const std::string& script)
{
    const std::string file = folder.Path("make.py");
    WriteBytes(file, script);
    return std::system(("python3 " + file + " " + folder.Path("")).c_str()) == 0;
}

ZefPtr<XZipArchive> OpenZip(const std::string& path, ZefResult* result)
{
    XZipManager* manager = ZefGetZipManager();
    ZefPtr<XZipArchive> archive;
    *result = manager->OpenArchive(path.c_str(), archive.Put());
    return archive;
}

// A zip holding the padded million-object bank, deflated to a few kilobytes, read from the zip.
Outcome MillionAnnouncedInZip(const HostileFolder& folder)
{
    MillionAnnounced(folder, true);
    if (!Python(folder, "import sys, zipfile\n"
                        "d = sys.argv[1]\n"
                        "with zipfile.ZipFile(d + 'bank.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.write(d + 'Million.zef', 'Million.zef')\n"))
        return {};
    ZefResult r = E_FAIL;
    ZefPtr<XZipArchive> archive = OpenZip(folder.Path("bank.zip"), &r);
    if (ZefFailed(r))
        return {r, true};
    ZefPtr<XStream> entry;
    if (ZefFailed(r = archive->OpenStream("million.zef", kZefOpenRead, entry.Put())))
        return {r, true};
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    EXPECT_EQ(reader->SetStream(entry.Get()), S_OK);
    ZefObjectBase* root = nullptr;
    r = reader->ReadReference(&root, nullptr);
    if (root != nullptr)
        root->Release();
    return {r, true};
}

// One deflated entry whose declared size (central directory and local header) says 4 GB.
Outcome HugeDeclaredEntry(const HostileFolder& folder)
{
    if (!Python(folder, "import sys, zipfile, struct\n"
                        "d = sys.argv[1]\n"
                        "with zipfile.ZipFile(d + 'huge.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.writestr('Huge.zef', b'\\0' * 2000)\n"
                        "b = bytearray(open(d + 'huge.zip', 'rb').read())\n"
                        "c = b.find(b'PK\\x01\\x02')\n"
                        "struct.pack_into('<I', b, c + 24, 0xFFFFFFF0)\n"
                        "struct.pack_into('<I', b, 22, 0xFFFFFFF0)\n"
                        "open(d + 'huge.zip', 'wb').write(b)\n"))
        return {};
    ZefResult r = E_FAIL;
    ZefPtr<XZipArchive> archive = OpenZip(folder.Path("huge.zip"), &r);
    if (ZefFailed(r))
        return {r, true};
    ZefPtr<XStream> entry;
    return {archive->OpenStream("Huge.zef", kZefOpenRead, entry.Put()), true};
}

// A bank holding a chain of records, each the child of the one before.
Outcome LongChain(const HostileFolder& folder, int links, bool xml)
{
    const std::string path = folder.Path(xml ? "Chain.xml" : "Chain.zef");
    {
        ZefPtr<DrmTestRecord> head;
        for (int i = 0; i < links; ++i) {
            ZefPtr<DrmTestRecord> link = MakeRecord(i, "");
            link->m_Child = head.Detach();
            head = link;
        }
        if (!WriteObject(path, BankHolding(head.Get()).Get(), xml ? kHostileXmlOutGuid : kHostileBinaryOutGuid))
            return {};
    }
    ZefPtr<XDataResourceManager> m = MakeManager();
    Outcome o;
    o.Result = m->LoadBank(path.c_str(), 1, xml ? kADR_XmlFormat : kADR_BinaryFormat);
    o.DataCorrect = DrmTestRecord::sClass.GetLiveCount() == links;
    return o;
}

// Two records that are each other's child, or a record listed in its own list.
Outcome Cycle(const HostileFolder& folder, bool selfListed, bool xml)
{
    const std::string path = folder.Path(xml ? "Cycle.xml" : "Cycle.zef");
    {
        ZefPtr<DrmTestRecord> a = MakeRecord(1, "a");
        ZefPtr<DrmTestRecord> b = MakeRecord(2, "b");
        if (selfListed) {
            EXPECT_EQ(a->m_Items.Append(a.Get()), S_OK);
        } else {
            a->m_Child = b.Get();
            b->AddRef();
            b->m_Child = a.Get();
            a->AddRef();
        }
        bool written = WriteObject(path, BankHolding(a.Get()).Get(), xml ? kHostileXmlOutGuid : kHostileBinaryOutGuid);
        // Break the cycle made here.
        EXPECT_EQ(a->m_Items.Remove(0, a->m_Items.GetCount()), S_OK);
        if (b->m_Child != nullptr) {
            b->m_Child->Release();
            b->m_Child = nullptr;
        }
        if (!written)
            return {};
    }
    ZefPtr<XDataResourceManager> m = MakeManager();
    return {m->LoadBank(path.c_str(), 1, xml ? kADR_XmlFormat : kADR_BinaryFormat), true};
}

// A generic object file whose root is a lone record while two other records only hold each
// other: the file loads, and the pair goes with the read.
Outcome UnreachableCycle(const HostileFolder& folder)
{
    const std::string path = folder.Path("Loose.xml");
    WriteBytes(path, "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n"
                     "    <DrmTestRecord id='root'><Count>1</Count></DrmTestRecord>\n"
                     "    <DrmTestRecord id='a'><Child href='b'/></DrmTestRecord>\n"
                     "    <DrmTestRecord id='b'><Child href='a'/></DrmTestRecord>\n"
                     "  </zefObjects>\n</zefArchive>\n");
    ZefPtr<XDataResourceManager> m = MakeManager();
    ZefResult r = m->LoadBank(path.c_str(), 1, kADR_XmlFormat);
    // Not a bank: refused as such, and the pair must not survive the refusal.
    return {r, true};
}

// A storage with a link inside it that leads out of it, opened for reading or for writing.
Outcome LinkOutOfTheRoot(const HostileFolder& folder, uint32_t mode)
{
    const std::string outside = "<?xml version='1.0' ?>\n<zefArchive/>\n";
    WriteBytes(folder.Path("outside.xml"), outside);
    fs::create_directories(folder.Path("root"));
    fs::create_symlink("../outside.xml", folder.Path("root/Bank.xml"));
    ZefPtr<XFileStorage> storage = XFileStorage::Create(folder.Path("root/").c_str());
    ZefPtr<XStream> stream;
    ZefResult r = storage->CreateStream("Bank.xml", mode, stream.Put());
    return {r, ReadBytes(folder.Path("outside.xml")) == outside};
}

// An archive of 65,534 small entries; every entry is opened once and read.
Outcome ManyEntries(const HostileFolder& folder)
{
    if (!Python(folder, "import sys, zipfile\n"
                        "d = sys.argv[1]\n"
                        "with zipfile.ZipFile(d + 'many.zip', 'w', zipfile.ZIP_STORED) as z:\n"
                        "    for i in range(65534):\n"
                        "        z.writestr('Data/File%05d.txt' % i, b'%d' % (i % 10))\n"))
        return {};
    ZefResult r = E_FAIL;
    ZefPtr<XZipArchive> archive = OpenZip(folder.Path("many.zip"), &r);
    if (ZefFailed(r))
        return {r, false};
    Outcome o{S_OK, true};
    char name[64];
    for (int i = 0; i < 65534 && o.DataCorrect; ++i) {
        std::snprintf(name, sizeof name, "data/file%05d.TXT", i);
        ZefPtr<XStream> entry;
        char c = 0;
        uint32_t got = 0;
        o.DataCorrect = ZefSucceeded(archive->OpenStream(name, kZefOpenRead, entry.Put())) &&
                        ZefSucceeded(entry->Read(&c, 1, &got)) && got == 1 && c == char('0' + i % 10);
    }
    return o;
}

// Thousands of directory records pointing at one local header whose data inflates to 1 MB.
Outcome OverlappingEntries(const HostileFolder& folder)
{
    if (!Python(folder, "import sys, zipfile\n"
                        "d = sys.argv[1]\n"
                        "with zipfile.ZipFile(d + 'one.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.writestr('a', b'\\0' * (1 << 20))\n"
                        "b = open(d + 'one.zip', 'rb').read()\n"
                        "c = b.find(b'PK\\x01\\x02')\n"
                        "e = b.find(b'PK\\x05\\x06')\n"
                        "record = b[c:e]\n"
                        "n = 4000\n"
                        "directory = record * n\n"
                        "end = bytearray(b[e:e + 22])\n"
                        "end[8:10] = n.to_bytes(2, 'little')\n"
                        "end[10:12] = n.to_bytes(2, 'little')\n"
                        "end[12:16] = len(directory).to_bytes(4, 'little')\n"
                        "open(d + 'bomb.zip', 'wb').write(b[:c] + directory + bytes(end))\n"))
        return {};
    ZefResult r = E_FAIL;
    ZefPtr<XZipArchive> archive = OpenZip(folder.Path("bomb.zip"), &r);
    return {r, true};
}

const HostileCase kCases[] = {
    {"SharedBy65535Binary", [](const HostileFolder& f) { return SharedReferences(f, 65535, false); }, true, ""},
    {"SharedBy65536Binary", [](const HostileFolder& f) { return SharedReferences(f, 65536, false); }, true, ""},
    {"SharedBy65535Xml", [](const HostileFolder& f) { return SharedReferences(f, 65535, true); }, true, ""},
    {"SharedBy65536Xml", [](const HostileFolder& f) { return SharedReferences(f, 65536, true); }, true, ""},
    {"MillionAnnouncedInASmallFile", [](const HostileFolder& f) { return LoadBinaryBank(MillionAnnounced(f, false)); },
     false, "the object count is larger than the file"},
    {"MillionAnnouncedWithTheBytesThere",
     [](const HostileFolder& f) { return LoadBinaryBank(MillionAnnounced(f, true)); }, false,
     "more objects than one file may make"},
    {"MillionAnnouncedInADeflatedEntry", MillionAnnouncedInZip, false, "more objects than one file may make"},
    {"MillionXmlElements",
     [](const HostileFolder& f) {
         std::string text = "<?xml version='1.0' ?>\n<zefArchive><zefObjects>";
         for (int i = 0; i < 1000000; ++i)
             text += "<DrmTestRecord/>";
         text += "</zefObjects></zefArchive>\n";
         WriteBytes(f.Path("Million.xml"), text);
         ZefPtr<XDataResourceManager> m = MakeManager();
         return Outcome{m->LoadBank(f.Path("Million.xml").c_str(), 1, kADR_XmlFormat), true};
     },
     false, "more objects than one file may make"},
    {"FourGigabyteDeclaredEntry", HugeDeclaredEntry, false, "declared size larger than the compressed data"},
    {"ChainOf300000Binary", [](const HostileFolder& f) { return LongChain(f, 300000, false); }, true, ""},
    {"ChainOf300000Xml", [](const HostileFolder& f) { return LongChain(f, 300000, true); }, true, ""},
    {"LinkOutOfTheRootRead", [](const HostileFolder& f) { return LinkOutOfTheRoot(f, kZefOpenRead); }, false,
     "a link leads outside the storage"},
    {"LinkOutOfTheRootWrite", [](const HostileFolder& f) { return LinkOutOfTheRoot(f, kZefOpenWrite); }, false,
     "a link leads outside the storage"},
    {"TwoRecordCycleBinary", [](const HostileFolder& f) { return Cycle(f, false, false); }, false,
     "refer to each other in a cycle"},
    {"TwoRecordCycleXml", [](const HostileFolder& f) { return Cycle(f, false, true); }, false,
     "refer to each other in a cycle"},
    {"RecordInItsOwnListBinary", [](const HostileFolder& f) { return Cycle(f, true, false); }, false,
     "refer to each other in a cycle"},
    {"RecordInItsOwnListXml", [](const HostileFolder& f) { return Cycle(f, true, true); }, false,
     "refer to each other in a cycle"},
    {"CycleNothingReaches", UnreachableCycle, false, "does not contain a data bank"},
    {"Zip65534Entries", ManyEntries, true, ""},
    {"OverlappingZipEntries", OverlappingEntries, false, "entries share bytes"},
};

// Failures name the case, never dump it.
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HostileFileTest : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileFileTest, GivesOneClearErrorOrLoadsAndLeavesNothingBehind)
{
    const HostileCase& c = GetParam();
    ZEF_REQUIRE(std::system("python3 -c 'import zipfile' > /dev/null 2>&1") == 0, "python3 is not installed");
    HostileFolder folder;
    const int before = LiveObjects();
    Outcome o;
    ErrorReportCapture errors;
    DrmLogCapture log;
    o = c.Run(folder);
    if (c.Loads) {
        EXPECT_EQ(o.Result, S_OK) << errors.Text() << log.Text();
        EXPECT_TRUE(o.DataCorrect);
    } else {
        EXPECT_TRUE(ZefFailed(o.Result));
        EXPECT_TRUE(o.DataCorrect);
        const std::string said = errors.Text() + log.Text();
        EXPECT_NE(said.find(c.ErrorNeedle), std::string::npos) << said;
        // One reason, not a flood: the component that knows why says it once.
        EXPECT_EQ(errors.Occurrences(c.ErrorNeedle) + log.Count(c.ErrorNeedle), 1) << said;
    }
    EXPECT_EQ(LiveObjects(), before) << "objects made for the file outlived it";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
