// The zip storage objects: the manager service, archives as storages, entry streams and the
// entry enumerator, and an archive mounted in a multi-storage.
#include "engine/runtime/zip/XZipArchive.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XMultiStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/zip/XZipEntryEnum.h"
#include "engine/runtime/zip/XZipManager.h"

#include "engine/runtime/io/ZefStorage.h"
#include "tests/engine/runtime/object/ReleaseServicesAtExit.h"
#include "tests/engine/runtime/zip/ZipTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ziptest;

namespace {

ZefPtr<XMemoryStream> MemoryStreamOf(const Bytes& bytes)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    EXPECT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), nullptr), S_OK);
    return stream;
}

// Stops at the first result other than S_OK, so the end of the data and a failure look alike here;
// callers find a failure by comparing the bytes.
Bytes ReadAll(XStream* stream, uint32_t piece)
{
    Bytes all, buffer(piece);
    for (;;) {
        uint32_t count = 0;
        ZefResult r = stream->Read(buffer.data(), piece, &count);
        if (r != S_OK)
            break;
        // The last piece may be short: 100000 bytes read by 3000 end with a piece of 1000, and
        // only count bytes of the buffer are fresh.
        all.insert(all.end(), buffer.begin(), buffer.begin() + count);
    }
    return all;
}

class XZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With an empty path the files below would land in a src folder under the working folder.
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Files = {
            {"Readme.txt", Text("Brantle bundle\n")},
            {"data/noise.bin", Noise(100000, 5)},
            {"data/zeros.bin", Bytes(300000, 0)},
        };
        std::string list;
        // The map is walked in byte order, capitals before small letters, so Readme.txt is packed
        // before the data files.
        for (const auto& [name, data] : m_Files) {
            WriteFile(m_Folder.Path() / "src" / name, data);
            list += " '" + name + "'";
        }
        // Running zip inside src makes the entry names relative, as in data/noise.bin, and the
        // archive goes one level up, outside the folder being packed.
        ASSERT_EQ(Shell("cd '" + (m_Folder.Path() / "src").string() + "' && zip -q ../bundle.zip" + list), 0);
        m_Archive = ReadFile(m_Folder.Path() / "bundle.zip");
        m_Manager = ZefGetZipManager();
        ASSERT_NE(m_Manager, nullptr);
    }

    // The local stream pointer is gone on return, so the archive has to keep the stream alive for
    // later entry reads. A failed open is recorded but not fatal here, as gtest's fatal checks
    // need a void function; callers test the returned pointer.
    ZefPtr<XZipArchive> OpenFromMemory(const Bytes& bytes)
    {
        ZefPtr<XZipArchive> archive;
        ZefPtr<XMemoryStream> stream = MemoryStreamOf(bytes);
        EXPECT_EQ(m_Manager->OpenArchiveStream(stream.Get(), archive.Put()), S_OK);
        return archive;
    }

    TempFolder m_Folder;
    // Expected contents by entry name, which the reads are compared with.
    std::map<std::string, Bytes> m_Files;
    Bytes m_Archive;
    // Borrowed: the fixture does not release it, because the manager is one service shared by the
    // tests of a process.
    XZipManager* m_Manager = nullptr;
};

TEST_F(XZipArchiveTest, ManagerIsOneRegisteredService)
{
    EXPECT_EQ(ZefGetZipManager(), m_Manager);
    // The class is a singleton, so creating an instance hands back the manager that already
    // exists.
    EXPECT_EQ(XZipManager::sClass.CreateInstance(), static_cast<ZefObjectBase*>(m_Manager));
    // An object with several bases can have more than one XUnknown address, so the cast goes
    // through ZefObjectBase to compare the same one.
    EXPECT_EQ(ZefGetCore()->GetService(XZipManager::kIid),
              static_cast<XUnknown*>(static_cast<ZefObjectBase*>(m_Manager)));
    EXPECT_EQ(XZipManager::sClass.GetKind(), kZefKindSingleton);
    // Once registered, the core finds both classes and creates the one manager by GUID.
    ASSERT_TRUE(ZefSucceeded(ZefRegisterPendingClasses()));
    EXPECT_EQ(ZefGetCore()->FindClass(XZipManager::kIid), &XZipManager::sClass);
    ASSERT_NE(XZipArchive::sClass.GetGuid(), nullptr);
    EXPECT_EQ(ZefGetCore()->FindClass(*XZipArchive::sClass.GetGuid()), &XZipArchive::sClass);
    EXPECT_EQ(ZefCreateInstance(XZipManager::kIid), static_cast<ZefObjectBase*>(m_Manager));
}

TEST_F(XZipArchiveTest, ArchivesJoinAndLeaveTheManagersList)
{
    // The manager outlives a single test, so counts are compared with the value at the start, not
    // with 0.
    uint32_t before = m_Manager->GetArchiveCount();
    {
        ZefPtr<XZipArchive> a = OpenFromMemory(m_Archive);
        ZefPtr<XZipArchive> b = OpenFromMemory(m_Archive);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(m_Manager->GetArchiveCount(), before + 2);
        // A second open of the same archive only reports how the first went.
        EXPECT_EQ(a->Open(nullptr), S_OK);
    }
    // Both pointers went out of scope with the block, and an archive leaves the list when its last
    // holder lets go.
    EXPECT_EQ(m_Manager->GetArchiveCount(), before);
}

TEST_F(XZipArchiveTest, EntryStreamsReadBackThroughTheStorage)
{
    ZefPtr<XZipArchive> archive = OpenFromMemory(m_Archive);
    ASSERT_TRUE(archive);
    for (const auto& [name, data] : m_Files) {
        ZefPtr<XStream> stream;
        ASSERT_EQ(archive->OpenStream(name.c_str(), kZefOpenRead, stream.Put()), S_OK) << name;
        XStreamStat stat{};
        ASSERT_EQ(stream->Stat(&stat), S_OK);
        // An entry stream reports the unpacked size and no name, whereas the enumerator gives the
        // name and the compressed size.
        EXPECT_EQ(stat.Size, data.size());
        EXPECT_EQ(stat.Kind, 2u);
        EXPECT_EQ(stat.Name, nullptr);
        EXPECT_TRUE(ReadAll(stream.Get(), 3000) == data) << name;
        // The 7 shows that a read at the end writes the 0 itself.
        uint32_t count = 7;
        uint8_t byte;
        EXPECT_EQ(stream->Read(&byte, 1, &count), ZEF_E_ENDOFDATA);
        EXPECT_EQ(count, 0u);
    }
}

TEST_F(XZipArchiveTest, NamesMatchIgnoringCaseAndBackslashes)
{
    ZefPtr<XZipArchive> archive = OpenFromMemory(m_Archive);
    ASSERT_TRUE(archive);
    // Case and slash direction are ignored, but the whole path has to match: a missing extension
    // or folder fails, and ".." is not resolved.
    const struct
    {
        const char* Name;
        ZefResult Expect;
    } cases[] = {
        {"DATA\\NOISE.BIN", S_OK}, {"readme.TXT", S_OK},          {"data/noise", E_FAIL},
        {"noise.bin", E_FAIL},     {"../data/noise.bin", E_FAIL}, {"", E_FAIL},
    };
    for (const auto& c : cases) {
        ZefPtr<XStream> stream;
        EXPECT_EQ(archive->OpenStream(c.Name, kZefOpenRead, stream.Put()), c.Expect) << c.Name;
        EXPECT_EQ(bool(stream), c.Expect == S_OK) << c.Name;
    }
    ZefPtr<XStream> stream;
    EXPECT_EQ(archive->OpenStream(nullptr, kZefOpenRead, stream.Put()), E_FAIL);
}

TEST_F(XZipArchiveTest, ReadOnlyStorageAnswers)
{
    ZefPtr<XZipArchive> archive = OpenFromMemory(m_Archive);
    ASSERT_TRUE(archive);
    // An address that is not null and never used shows that a refused call clears the caller's
    // pointer. The calls below set it again for the same reason.
    XStream* stream = reinterpret_cast<XStream*>(1);
    EXPECT_EQ(archive->CreateStream("new.txt", kZefOpenWrite, &stream), E_NOTIMPL);
    EXPECT_EQ(stream, nullptr);
    stream = reinterpret_cast<XStream*>(1);
    // The entry exists, so it is the write mode that is refused.
    EXPECT_EQ(archive->OpenStream("Readme.txt", kZefOpenWrite, &stream), E_NOTIMPL);
    EXPECT_EQ(stream, nullptr);
    XStorage* storage = reinterpret_cast<XStorage*>(1);
    EXPECT_EQ(archive->CreateStorage("data", &storage), E_NOTIMPL);
    EXPECT_EQ(storage, nullptr);
    storage = reinterpret_cast<XStorage*>(1);
    // Entries lie under data/, yet folders in an archive do not open as storages of their own.
    EXPECT_EQ(archive->OpenStorage("data", &storage), E_NOTIMPL);
    EXPECT_EQ(storage, nullptr);
    EXPECT_EQ(archive->Reserved(), S_OK);

    ZefPtr<XStream> entry;
    ASSERT_EQ(archive->OpenStream("Readme.txt", kZefOpenRead, entry.Put()), S_OK);
    uint32_t count = 5;
    EXPECT_EQ(entry->Write("x", 1, &count), E_NOTIMPL);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(entry->SetSize(0), E_NOTIMPL);
    void* answer = nullptr;
    // Entry streams can only be read, so they do not offer the output interface.
    EXPECT_EQ(entry->QueryInterface(kZefOutputStreamIid, &answer), E_NOINTERFACE);
    EXPECT_EQ(archive->QueryInterface(XStorage::kIid, &answer), S_OK);
    // A successful QueryInterface adds a reference, which is dropped here through the interface
    // type that was asked for.
    static_cast<XStorage*>(answer)->Release();
}

TEST_F(XZipArchiveTest, EntryStreamSeeksOnlyToWhereItIs)
{
    ZefPtr<XZipArchive> archive = OpenFromMemory(m_Archive);
    ASSERT_TRUE(archive);
    ZefPtr<XStream> entry;
    ASSERT_EQ(archive->OpenStream("data/noise.bin", kZefOpenRead, entry.Put()), S_OK);
    // Moves the position to 100, the one place the seeks below may name.
    Bytes head(100);
    ASSERT_EQ(entry->Read(head.data(), 100, nullptr), S_OK);
    const struct
    {
        const char* Name;
        int64_t Offset;
        uint32_t Origin;
        ZefResult Expect;
    } cases[] = {
        {"start to here", 100, kZefSeekSet, S_OK},
        {"nowhere from here", 0, kZefSeekCurrent, S_OK},
        {"start elsewhere", 0, kZefSeekSet, E_NOTIMPL},
        {"from the end", 0, kZefSeekEnd, E_NOTIMPL},
        {"forward from here", 5, kZefSeekCurrent, ZEF_E_BADSEEKORIGIN},
        {"unknown origin", 0, 7, ZEF_E_BADSEEKORIGIN},
    };
    // The cases share one stream, which works because none of them moves it: the old position is
    // 100 each time, and it is reported even when the seek is refused.
    for (const auto& c : cases) {
        uint64_t old = 0;
        EXPECT_EQ(entry->Seek(c.Offset, c.Origin, &old), c.Expect) << c.Name;
        EXPECT_EQ(old, 100u) << c.Name;
    }
}

TEST_F(XZipArchiveTest, StreamsOfOneArchiveReadAlternately)
{
    ZefPtr<XZipArchive> archive = OpenFromMemory(m_Archive);
    ASSERT_TRUE(archive);
    ZefPtr<XStream> a, b;
    ASSERT_EQ(archive->OpenStream("data/noise.bin", kZefOpenRead, a.Put()), S_OK);
    ASSERT_EQ(archive->OpenStream("data/zeros.bin", kZefOpenRead, b.Put()), S_OK);
    // One buffer serves both streams, so the bytes of a read are copied out before the other
    // stream reads.
    Bytes gotA, gotB, buffer(40000);
    bool moreA = true, moreB = true;
    // The piece sizes differ so that the streams drift apart: the noise is done after 40000, 40000
    // and 20000 bytes, while the zeros need 12 reads of 25000 and go on alone.
    while (moreA || moreB) {
        uint32_t count = 0;
        // The inner assignment remembers the result, and a stream that has ended is not read again
        // because its flag stops the condition first.
        if (moreA && (moreA = a->Read(buffer.data(), 40000, &count) == S_OK))
            gotA.insert(gotA.end(), buffer.begin(), buffer.begin() + count);
        if (moreB && (moreB = b->Read(buffer.data(), 25000, &count) == S_OK))
            gotB.insert(gotB.end(), buffer.begin(), buffer.begin() + count);
    }
    EXPECT_TRUE(gotA == m_Files["data/noise.bin"]);
    EXPECT_TRUE(gotB == m_Files["data/zeros.bin"]);
}

TEST_F(XZipArchiveTest, EnumeratorListsEntriesInDirectoryOrder)
{
    ZefPtr<XZipArchive> archive = OpenFromMemory(m_Archive);
    ASSERT_TRUE(archive);
    void* raw = nullptr;
    ASSERT_EQ(archive->GetReserved(&raw), S_OK);
    ZefPtr<XZipEntryEnum> enumerator;
    ASSERT_EQ(static_cast<XUnknown*>(raw)->QueryInterface(XZipEntryEnum::kIid, enumerator.PutVoid()), S_OK);
    // GetReserved handed out one reference and QueryInterface added another for enumerator, so the
    // first is given back here.
    static_cast<XUnknown*>(raw)->Release();

    XStreamStat stats[5] = {};
    uint32_t fetched = 0;
    // Three entries exist, so a request for two is met in full and answers S_OK.
    EXPECT_EQ(enumerator->Next(2, stats, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(enumerator->Next(5, stats + 2, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    const ZefZipDirectory& dir = archive->GetDirectory();
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(stats[i].Name, dir.GetEntry(i).Name.c_str());
        // This is the packed size from the directory, so it differs from data.size() for entries
        // that shrink.
        EXPECT_EQ(stats[i].Size, dir.GetEntry(i).CompressedSize);
        EXPECT_EQ(stats[i].Kind, 2u);
        EXPECT_EQ(m_Files.count(stats[i].Name), 1u) << stats[i].Name;
    }
    // At the end nothing is fetched, which is S_FALSE and not an error.
    EXPECT_EQ(enumerator->Next(1, stats, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    // Skipping two after the reset leaves the third entry, index 2, as the next one.
    EXPECT_EQ(enumerator->Skip(2), S_OK);
    EXPECT_EQ(enumerator->Next(1, stats, &fetched), S_OK);
    EXPECT_STREQ(stats[0].Name, dir.GetEntry(2).Name.c_str());
    // The last entry has just been fetched, so there is nothing left to skip.
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
}

TEST_F(XZipArchiveTest, BrokenArchivesAreRefused)
{
    ErrorReportCapture errors;
    uint32_t before = m_Manager->GetArchiveCount();
    // A zip file is found from the end record that closes it, so losing a single byte at the end
    // is enough to spoil the archive.
    Bytes cut(m_Archive.begin(), m_Archive.end() - 1);
    const struct
    {
        const char* Name;
        Bytes Data;
    } cases[] = {{"empty", {}}, {"cut by one byte", cut}, {"not a zip", Noise(5000, 9)}};
    for (const auto& c : cases) {
        ZefPtr<XMemoryStream> stream = MemoryStreamOf(c.Data);
        XZipArchive* archive = reinterpret_cast<XZipArchive*>(1);
        EXPECT_EQ(m_Manager->OpenArchiveStream(stream.Get(), &archive), E_FAIL) << c.Name;
        EXPECT_EQ(archive, nullptr) << c.Name;
    }
    // A refused archive must not stay behind in the manager's list.
    EXPECT_EQ(m_Manager->GetArchiveCount(), before);
    EXPECT_GE(errors.Occurrences("Failed to read footer"), 3);
    XZipArchive* archive = nullptr;
    // A missing stream is a caller's mistake and has its own code, unlike the E_FAIL for
    // unreadable data.
    EXPECT_EQ(m_Manager->OpenArchiveStream(nullptr, &archive), E_POINTER);
}

TEST_F(XZipArchiveTest, DamagedEntryFailsOnceAndStaysFailed)
{
    // Flip a byte inside the stored noise data: the entry's CRC no longer matches.
    ASSERT_EQ(Shell("cd '" + (m_Folder.Path() / "src").string() + "' && zip -q -0 ../stored.zip data/noise.bin"), 0);
    Bytes bytes = ReadFile(m_Folder.Path() / "stored.zip");
    // The file is almost wholly the 100000 stored bytes, so its middle lies in the data and not in
    // a header. The XOR with a value other than 0 is sure to change the byte.
    bytes[bytes.size() / 2] ^= 0x55;
    ZefPtr<XZipArchive> archive = OpenFromMemory(bytes);
    // The directory is undamaged, so the archive opens and the fault appears only when the entry
    // is read.
    ASSERT_TRUE(archive);
    ZefPtr<XStream> entry;
    ASSERT_EQ(archive->OpenStream("data/noise.bin", kZefOpenRead, entry.Put()), S_OK);
    ErrorReportCapture errors;
    // Larger than the entry, so one read covers all its data and reaches the point where the CRC
    // can be compared.
    Bytes buffer(200000);
    uint32_t count = 1;
    EXPECT_EQ(entry->Read(buffer.data(), uint32_t(buffer.size()), &count), E_FAIL);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(entry->Read(buffer.data(), uint32_t(buffer.size()), &count), E_FAIL);
    // Two failed reads but one report: the second returns the remembered failure without checking
    // again.
    EXPECT_EQ(errors.Occurrences("CRC-32 mismatch"), 1);
}

TEST_F(XZipArchiveTest, OpenedByPathAndMountedInAMultiStorage)
{
    // The default storage opens paths relative to the working folder.
    std::filesystem::path saved = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before the fatal check on
    // archive, which would leave the test at once.
    std::filesystem::current_path(m_Folder.Path());
    ZefPtr<XZipArchive> archive;
    EXPECT_EQ(m_Manager->OpenArchive("bundle.zip", archive.Put()), S_OK);
    ZefPtr<XZipArchive> missing;
    // A file that cannot be opened has its own code, apart from the E_FAIL of a file that opens
    // but is not a usable archive.
    EXPECT_EQ(m_Manager->OpenArchive("absent.zip", missing.Put()), ZEF_E_OPENFAILED);
    EXPECT_FALSE(missing);
    std::filesystem::current_path(saved);
    ASSERT_TRUE(archive);
    // A path the user names opens as given, from anywhere.
    ZefPtr<XZipArchive> byAbsolutePath;
    // The working folder is already restored, so only the full path can lead to the bundle.
    EXPECT_EQ(m_Manager->OpenArchive((m_Folder.Path() / "bundle.zip").c_str(), byAbsolutePath.Put()), S_OK);
    EXPECT_TRUE(byAbsolutePath);

    ZefPtr<XMultiStorageImpl> storages(XMultiStorageImpl::Create());
    ASSERT_EQ(storages->AddStorage(archive.Get()), S_OK);
    ZefPtr<XStream> stream;
    // The multi-storage finds the entry in the mounted archive even with a backslash in the name.
    ASSERT_EQ(storages->OpenStream("data\\zeros.bin", kZefOpenRead, stream.Put()), S_OK);
    EXPECT_TRUE(ReadAll(stream.Get(), 65536) == m_Files["data/zeros.bin"]);
    ZefPtr<XStream> absent;
    EXPECT_EQ(storages->OpenStream("data/absent.bin", kZefOpenRead, absent.Put()), E_FAIL);
    // The relative path made the default storage over the working folder: let it go.
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

} // namespace
