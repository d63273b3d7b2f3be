// Zip reading against archives made by Info-ZIP and by Python's zipfile, plus broken archives.
#include "engine/runtime/zip/ZefZipDirectory.h"
#include "engine/runtime/zip/ZefZipEntryReader.h"
#include "engine/runtime/zip/ZefZipSource.h"

#include "tests/engine/runtime/zip/ZipTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace ziptest;

// Reads a whole entry in pieces of the given size; returns the status of the first failing read.
ZefResult ReadEntry(ZefZipSource& source, const ZefZipDirectory& dir, int index, uint32_t piece, Bytes* out)
{
    ZefZipEntryReader reader;
    ZefResult r = reader.Open(source, dir, uint32_t(index));
    if (ZefFailed(r))
        return r;
    Bytes buffer(piece);
    // The loop ends only on a status, not on a count: ZEF_E_ENDOFDATA becomes S_OK, and other
    // failures pass through. A reader that kept returning S_OK with zero bytes would never let it
    // finish.
    for (;;) {
        uint32_t count = 0;
        r = reader.Read(source, buffer.data(), piece, &count);
        if (r == ZEF_E_ENDOFDATA)
            return S_OK;
        if (ZefFailed(r))
            return r;
        // Only count bytes are taken, because the last piece may be short. In pieces of 4096,
        // 200000 bytes are 48 full pieces and one of 3392. After a failing read, out still holds
        // the pieces that came before it.
        out->insert(out->end(), buffer.begin(), buffer.begin() + count);
    }
}

// SetUp writes the source files under src, a test runs a tool there that puts its archive one
// level up, and the entries read back are compared with m_Files. The archive therefore never lies
// among the files being packed.
class ZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TempFolder leaves its path empty when the folder can't be made. Going on would write to
        // a relative "src" in the current directory; a fatal failure in SetUp keeps the test body
        // from running.
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Root = m_Folder.Path();
        // The contents cover different paths: an empty entry, 200000 bytes that don't compress,
        // 1048576 zero bytes that compress very well, and a 72-character name with nested folders.
        m_Files = {
            {"readme.txt", Text("Brantle data bundle.\nSecond line.\n")},
            {"empty.txt", {}},
            {"data/noise.bin", Noise(200000, 7)},
            {"data/zeros.bin", Bytes(1 << 20, 0)},
            {"levels/a/rather/long/folder/name/beyond/fifty-one/characters/level01.lua",
             Text("-- level script\nreturn { turns = 3 }\n")},
        };
        for (const auto& [name, data] : m_Files)
            WriteFile(m_Root / "src" / name, data);
    }

    // Each name is quoted for the shell and has a space in front, so the list can be appended
    // straight to a command. A name holding a single quote would break the quoting.
    std::string FileList() const
    {
        std::string list;
        for (const auto& [name, data] : m_Files)
            list += " '" + name + "'";
        return list;
    }

    // Runs a shell command in the folder of the source files.
    int ShellInSource(const std::string& command) const
    {
        // With && the command runs only if the folder change worked. Paths that begin with ../ in
        // a command therefore land in m_Root. Zero means success.
        return Shell("cd '" + (m_Root / "src").string() + "' && " + command);
    }

    // Checks that every source file reads back byte-identical from the archive.
    void ExpectRoundTrip(const fs::path& archive, uint32_t piece)
    {
        Bytes bytes = ReadFile(archive);
        // ReadFile gives an empty vector for a file it can't open, so this also catches an archive
        // that was never written. A fatal failure leaves only this function; the caller's loop
        // carries on with the next piece size.
        ASSERT_FALSE(bytes.empty()) << archive;
        ZefZipMemorySource source(bytes.data(), bytes.size());
        ZefZipDirectory dir;
        ASSERT_EQ(dir.Read(source), S_OK) << archive;
        for (const auto& [name, data] : m_Files) {
            int index = dir.Find(name.c_str());
            ASSERT_GE(index, 0) << name;
            Bytes got;
            ASSERT_EQ(ReadEntry(source, dir, index, piece, &got), S_OK) << name;
            EXPECT_TRUE(got == data) << name << " differs (" << got.size() << " of " << data.size() << " bytes)";
        }
    }

    // GoogleTest builds a new fixture for each test, so tests never see each other's archives, and
    // the destructor removes the folder afterwards.
    TempFolder m_Folder;
    fs::path m_Root;
    // Keys are paths relative to src. The tools run in that folder, so the same strings are the
    // entry names in the archive.
    std::map<std::string, Bytes> m_Files;
};

// A Command starting with "PY " gets the Python prologue in place of that marker. Name is more
// than a label: the loop picks out the comment case by its exact text, so the two must change
// together.
struct MakerCase
{
    const char* Name;
    const char* Command; // run in the source folder; FILES stands for the file list
};

TEST_F(ZipArchiveTest, ArchivesFromOutsideToolsReadBackIdentical)
{
    // Stops in the middle of an expression, inside the open double quote of -c. A case continues
    // with the constant's name and closes the quote: "PY ZIP_STORED); ..." turns into
    // "...'w',zipfile.ZIP_STORED); ...".
    const std::string py = "python3 -c \"import zipfile,sys; "
                           "z=zipfile.ZipFile('../out.zip','w',zipfile.";
    // The doubled backslashes pass through C++ and then the shell, so Python sees \x05\x06. That
    // comment is 34 bytes: a 4-byte end signature and 30 zeros. A backward search meets it before
    // the real end record, and read as a record it would describe an archive of zero entries with
    // no comment, although 12 more bytes follow it.
    const MakerCase cases[] = {
        {"info-zip deflated", "zip -q ../out.zip FILES"},
        {"info-zip stored", "zip -q -0 ../out.zip FILES"},
        {"info-zip without extra fields", "zip -q -X -9 ../out.zip FILES"},
        {"info-zip with comment", "zip -q ../out.zip FILES && printf '%0100d' 0 | zip -q -z ../out.zip"},
        {"python deflated", "PY ZIP_DEFLATED); [z.write(n) for n in sys.argv[1:]]; z.close()\" FILES"},
        {"python stored", "PY ZIP_STORED); [z.write(n) for n in sys.argv[1:]]; z.close()\" FILES"},
        {"python zip64 local headers",
         "PY ZIP_DEFLATED); [(lambda w: (w.write(open(n,'rb').read()), w.close()))(z.open(n,'w',force_zip64=True)) "
         "for n in sys.argv[1:]]; z.close()\" FILES"},
        {"python comment holding an end signature",
         "PY ZIP_DEFLATED); [z.write(n) for n in sys.argv[1:]]; z.comment=b'PK\\\\x05\\\\x06'+bytes(30); "
         "z.close()\" FILES"},
    };
    for (const MakerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Info-ZIP adds to an archive that already exists, so a leftover file would mix the
        // entries of two cases. Removing a file that isn't there is no error.
        fs::remove(m_Root / "out.zip");
        std::string command = c.Command;
        if (command.rfind("PY ", 0) == 0)
            command = py + command.substr(3);
        // Replaces the first FILES only, and each command has exactly one. A command without it
        // would make replace throw, as find returns npos.
        command.replace(command.find("FILES"), 5, FileList());
        ASSERT_EQ(ShellInSource(command), 0) << command;
        if (std::string(c.Name) == "info-zip with comment") {
            // The end record is 100 bytes before the end: the backward search must find it.
            Bytes bytes = ReadFile(m_Root / "out.zip");
            // The end record's 22 bytes and the 100 of the comment make 122, so an archive with
            // entries must be larger. The check also keeps end() - 100 inside the buffer.
            ASSERT_GT(bytes.size(), 122u);
            EXPECT_EQ(std::string(bytes.end() - 100, bytes.end()), std::string(100, '0'));
        }
        // Entries end both on and off a piece boundary: 1048576 zeros are exactly 256 pieces of
        // 4096, but leave 576 bytes over in pieces of 1000. The largest size can take every file
        // in one read.
        for (uint32_t piece : {1u << 20, 4096u, 1000u})
            ExpectRoundTrip(m_Root / "out.zip", piece);
    }
}

// The last cat keeps zip's output a pipe; with a plain redirect zip could seek back and fill in
// the sizes. The pipeline returns only that cat's status, so a failed zip shows up when the
// directory is read.
TEST_F(ZipArchiveTest, StreamedEntryWithDataDescriptor)
{
    // Writing into a pipe, Info-ZIP puts the sizes after the data (flag bit 3).
    ASSERT_EQ(ShellInSource("cat data/noise.bin | zip -q - - | cat > ../out.zip"), 0);
    Bytes bytes = ReadFile(m_Root / "out.zip");
    ZefZipMemorySource source(bytes.data(), bytes.size());
    ZefZipDirectory dir;
    ASSERT_EQ(dir.Read(source), S_OK);
    ASSERT_EQ(dir.GetCount(), 1u);
    // Confirms that zip really streamed. Without the flag the rest would pass on an ordinary
    // header and test nothing new.
    EXPECT_NE(dir.GetEntry(0).Flags & 0x8, 0);
    Bytes got;
    ASSERT_EQ(ReadEntry(source, dir, 0, 65536, &got), S_OK);
    EXPECT_TRUE(got == m_Files["data/noise.bin"]);
}

TEST_F(ZipArchiveTest, LookupIgnoresCaseAndBackslashes)
{
    ASSERT_EQ(ShellInSource("zip -q ../out.zip" + FileList()), 0);
    Bytes bytes = ReadFile(m_Root / "out.zip");
    ZefZipMemorySource source(bytes.data(), bytes.size());
    ZefZipDirectory dir;
    ASSERT_EQ(dir.Read(source), S_OK);
    EXPECT_EQ(dir.Find("DATA\\Noise.BIN"), dir.Find("data/noise.bin"));
    // Two failed lookups would also be equal, both -1, so the comparison above needs this check.
    EXPECT_GE(dir.Find("DATA\\Noise.BIN"), 0);
    // One character short and one too many: a name must match in full, not as a prefix.
    EXPECT_EQ(dir.Find("data/noise.bi"), -1);
    EXPECT_EQ(dir.Find("data/noise.bin2"), -1);
    EXPECT_EQ(dir.Find(""), -1);
    EXPECT_EQ(dir.Find(nullptr), -1);
}

TEST_F(ZipArchiveTest, OneByteReadsMatchOneWholeReadAndThenEnd)
{
    ASSERT_EQ(ShellInSource("zip -q ../out.zip readme.txt"), 0);
    Bytes bytes = ReadFile(m_Root / "out.zip");
    ZefZipMemorySource source(bytes.data(), bytes.size());
    ZefZipDirectory dir;
    ASSERT_EQ(dir.Read(source), S_OK);
    const Bytes& expect = m_Files["readme.txt"];

    ZefZipEntryReader whole;
    ASSERT_EQ(whole.Open(source, dir, 0), S_OK);
    EXPECT_EQ(whole.GetSize(), expect.size());
    // Ten bytes more than the entry: asked for 44, Read must return S_OK with a count of 34. The
    // end is reported only by the next call.
    Bytes all(expect.size() + 10);
    uint32_t count = 0;
    ASSERT_EQ(whole.Read(source, all.data(), uint32_t(all.size()), &count), S_OK);
    EXPECT_EQ(count, expect.size());
    all.resize(count);
    EXPECT_TRUE(all == expect);
    EXPECT_EQ(whole.Read(source, all.data(), 1, &count), ZEF_E_ENDOFDATA);
    // count held 34 before this call, so zero shows that Read sets it at the end too. The
    // alternating test relies on that.
    EXPECT_EQ(count, 0u);

    Bytes bytewise;
    ASSERT_EQ(ReadEntry(source, dir, 0, 1, &bytewise), S_OK);
    EXPECT_TRUE(bytewise == expect);
}

// Both readers draw on one source, so each must keep its own position and decoding state between
// calls.
TEST_F(ZipArchiveTest, TwoEntriesReadAlternately)
{
    ASSERT_EQ(ShellInSource("zip -q ../out.zip data/noise.bin data/zeros.bin"), 0);
    Bytes bytes = ReadFile(m_Root / "out.zip");
    ZefZipMemorySource source(bytes.data(), bytes.size());
    ZefZipDirectory dir;
    ASSERT_EQ(dir.Read(source), S_OK);
    ZefZipEntryReader a, b;
    ASSERT_EQ(a.Open(source, dir, uint32_t(dir.Find("data/noise.bin"))), S_OK);
    ASSERT_EQ(b.Open(source, dir, uint32_t(dir.Find("data/zeros.bin"))), S_OK);
    Bytes gotA, gotB, buffer(5000);
    for (bool doneA = false, doneB = false; !doneA || !doneB;) {
        uint32_t count = 0;
        if (!doneA) {
            ZefResult r = a.Read(source, buffer.data(), 5000, &count);
            ASSERT_TRUE(r == S_OK || r == ZEF_E_ENDOFDATA);
            doneA = r == ZEF_E_ENDOFDATA;
            gotA.insert(gotA.end(), buffer.begin(), buffer.begin() + count);
        }
        if (!doneB) {
            // count may still hold what the first reader returned. At its end b must set it to
            // zero, or the insert below would append stale bytes.
            ZefResult r = b.Read(source, buffer.data(), 3000, &count);
            ASSERT_TRUE(r == S_OK || r == ZEF_E_ENDOFDATA);
            doneB = r == ZEF_E_ENDOFDATA;
            gotB.insert(gotB.end(), buffer.begin(), buffer.begin() + count);
        }
    }
    EXPECT_TRUE(gotA == m_Files["data/noise.bin"]);
    EXPECT_TRUE(gotB == m_Files["data/zeros.bin"]);
}

TEST_F(ZipArchiveTest, UnsupportedEntriesAreRefusedOthersStillRead)
{
    ASSERT_EQ(ShellInSource("python3 -c \"import zipfile; z=zipfile.ZipFile('../out.zip','w'); "
                            "z.write('readme.txt', compress_type=zipfile.ZIP_BZIP2); "
                            "z.write('data/noise.bin', compress_type=zipfile.ZIP_LZMA); "
                            "z.write('empty.txt', compress_type=zipfile.ZIP_DEFLATED); z.close()\""),
              0);
    ASSERT_EQ(ShellInSource("zip -q -P secret ../locked.zip readme.txt"), 0);

    Bytes bytes = ReadFile(m_Root / "out.zip");
    ZefZipMemorySource source(bytes.data(), bytes.size());
    ZefZipDirectory dir;
    // The listing must be accepted although two of its three entries can't be read; refusal
    // belongs to the single entry.
    ASSERT_EQ(dir.Read(source), S_OK);
    const struct
    {
        const char* Name;
        ZefResult Expect;
    } entries[] = {{"readme.txt", E_FAIL}, {"data/noise.bin", E_FAIL}, {"empty.txt", S_OK}};
    for (const auto& e : entries) {
        Bytes got;
        EXPECT_EQ(ReadEntry(source, dir, dir.Find(e.Name), 4096, &got), e.Expect) << e.Name;
    }

    Bytes locked = ReadFile(m_Root / "locked.zip");
    ZefZipMemorySource lockedSource(locked.data(), locked.size());
    ZefZipDirectory lockedDir;
    // The password covers the entry's data, not the directory, so listing works and only reading
    // the entry fails.
    ASSERT_EQ(lockedDir.Read(lockedSource), S_OK);
    Bytes got;
    EXPECT_EQ(ReadEntry(lockedSource, lockedDir, 0, 4096, &got), E_FAIL);
}

TEST_F(ZipArchiveTest, EmptyArchiveAndNonArchives)
{
    ASSERT_EQ(
        Shell("cd '" + m_Root.string() + "' && python3 -c \"import zipfile; zipfile.ZipFile('e.zip','w').close()\""),
        0);
    Bytes empty = ReadFile(m_Root / "e.zip");
    // An end record without a comment is 22 bytes, and an archive with no entries consists of
    // nothing else.
    ASSERT_EQ(empty.size(), 22u);
    ZefZipMemorySource emptySource(empty.data(), empty.size());
    ZefZipDirectory dir;
    EXPECT_EQ(dir.Read(emptySource), S_OK);
    EXPECT_EQ(dir.GetCount(), 0u);

    // A zip comment has at most 65535 bytes, so an end record starts no more than 65557 bytes
    // before the end. The 70000 bytes of noise are longer than that whole range.
    const struct
    {
        const char* Name;
        Bytes Data;
    } broken[] = {
        {"nothing", {}},
        {"short text", Text("PK")},
        {"noise", Noise(70000, 3)},
        {"end signature only", Text("PK\x05\x06")},
    };
    for (const auto& b : broken) {
        ZefZipMemorySource source(b.Data.data(), b.Data.size());
        EXPECT_EQ(dir.Read(source), E_FAIL) << b.Name;
        EXPECT_EQ(dir.GetCount(), 0u) << b.Name;
    }
}

// Every entry of a damaged archive either fails or reads back exactly.
void ExpectCleanOutcome(const Bytes& archive, const std::map<std::string, Bytes>& files, bool mustFail)
{
    ZefZipMemorySource source(archive.data(), archive.size());
    ZefZipDirectory dir;
    if (ZefFailed(dir.Read(source)))
        return;
    // Reached only when the directory was accepted, so mustFail demands that Read itself refuses,
    // not just the entries.
    EXPECT_FALSE(mustFail);
    for (uint32_t i = 0; i < dir.GetCount(); ++i) {
        Bytes got;
        if (ZefFailed(ReadEntry(source, dir, int(i), 777, &got)))
            continue;
        // Damage may have changed the name itself; there is then nothing to compare with, and the
        // entry is skipped.
        auto it = files.find(dir.GetEntry(i).Name);
        if (it != files.end()) {
            EXPECT_TRUE(got == it->second) << dir.GetEntry(i).Name << " read back wrong without an error";
        }
    }
}

TEST_F(ZipArchiveTest, TruncatedAndCorruptedArchivesAreRefusedCleanly)
{
    // The files are tiny because the work grows with the square of the archive size: 800 bytes
    // would mean 800 cuts and 2400 damaged copies, each parsed from the start.
    std::map<std::string, Bytes> small = {
        {"a.txt", Text("alpha alpha alpha alpha alpha alpha\n")},
        {"b.bin", Noise(300, 11)},
        {"c.txt", Text("")},
    };
    for (const auto& [name, data] : small)
        WriteFile(m_Root / "small" / name, data);
    const std::string src = "cd '" + (m_Root / "small").string() + "' && ";
    ASSERT_EQ(Shell(src + "zip -q ../deflated.zip a.txt b.bin c.txt && zip -q -0 ../stored.zip a.txt b.bin c.txt"), 0);

    // Keeps the many expected error lines off the console.
    ErrorReportCapture errors;
    for (const char* archive : {"deflated.zip", "stored.zip"}) {
        SCOPED_TRACE(archive);
        Bytes bytes = ReadFile(m_Root / archive);
        ExpectCleanOutcome(bytes, small, false);
        // Stops one byte short of the full length. The end record comes last, so every cut takes
        // away at least part of it.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            ExpectCleanOutcome(Bytes(bytes.begin(), bytes.begin() + long(cut)), small, true);
        for (size_t at = 0; at < bytes.size(); ++at) {
            // Flips all bits, the lowest or the highest: 0x08 becomes 0xF7, 0x09 or 0x88. XOR with
            // a non-zero value always changes the byte, but some bytes, such as a timestamp, do no
            // harm to the contents, so failure isn't demanded.
            for (uint8_t flip : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
                Bytes damaged = bytes;
                damaged[at] ^= flip;
                ExpectCleanOutcome(damaged, small, false);
            }
        }
    }
    EXPECT_GT(errors.Count(), 0);
}

} // namespace
