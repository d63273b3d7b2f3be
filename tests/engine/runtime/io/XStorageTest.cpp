/*
 * Checks how storages turn names into open streams: which paths are refused, how letter case is
 * matched, when a folder's kept listing may answer, how a list of storages is searched and which
 * storage is the default. Most tests build a small tree in the fixture's temporary folder, open
 * names through a storage, and then compare results, file contents and the number of captured log
 * lines. The log has to run for those counts to mean anything. The default storage and the root
 * directory are state of the whole process, so the tests near the end depend on what ran before
 * them.
 */
#include "tests/engine/runtime/io/StreamTestSupport.h"

#include "engine/platform/fs/PlatFolderListing.h"
#include "engine/platform/fs/PlatListedPath.h"
#include "engine/runtime/ZefBaseUnit.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XMultiStorage.h"
#include "engine/runtime/io/XStorageStream.h"
#include "engine/runtime/io/ZefReadWhole.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <sys/stat.h>

using namespace streamtest;

namespace {

// The log runs for these tests, so open-failure reports reach the captured debugger output.
class LogEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { EXPECT_EQ(ZefLogStartup(), S_OK); }
    void TearDown() override { EXPECT_EQ(ZefLogShutdown(), S_OK); }
};
// The initializer registers the environment before the tests are run; the variable exists only to
// make that call happen. The test framework takes ownership and deletes the object.
const auto* const g_LogEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// One read from the current position, of at most 4096 bytes. Longer content is cut there, and a
// second call goes on where the first one stopped.
std::string ReadStream(XStream* s)
{
    std::string out(4096, '\0');
    uint32_t got = 0;
    EXPECT_EQ(s->Read(out.data(), uint32_t(out.size()), &got), S_OK);
    out.resize(got);
    return out;
}

class XFileStorageTest : public TempFolderTest
{
protected:
    // Created while the fixture is constructed, which is before SetUp changes into the temporary
    // folder. The tests therefore rely on names being resolved when they are opened and not when
    // the storage is made.
    ZefPtr<XFileStorage> m_Storage = XFileStorage::Create("");
};

} // namespace

TEST_F(XFileStorageTest, PathsThatLeaveTheRootAreRefused)
{
    WriteFile("inside/ok.txt", "fine");
    const char* refused[] = {"../escape.txt",  "/etc/hostname",     "C:\\boot.ini", "c:data.txt",
                             "inside/../../x", "inside\\..\\..\\x", "..",           "\\\\server\\share"};
    for (const char* path : refused) {
        ZefPtr<XStream> s;
        EXPECT_EQ(m_Storage->OpenStream(path, kZefOpenRead, s.Put()), ZEF_E_OPENFAILED) << path;
        EXPECT_FALSE(s) << path;
        ZefPtr<XStorage> sub;
        EXPECT_EQ(m_Storage->OpenStorage(path, sub.Put()), E_FAIL) << path;
        EXPECT_FALSE(ZefIsContainedPath(path)) << path;
    }
    // Each refused path gives one report from OpenStream and one of another wording from
    // OpenStorage, so both counts equal the number of paths.
    EXPECT_EQ(CountLinesWith("Unable to open file!"), int(std::size(refused)));
    EXPECT_EQ(CountLinesWith("XFileStorage: refused folder outside the storage"), int(std::size(refused)));
    // The path would be refused as well, but the null result pointer decides the answer.
    EXPECT_EQ(m_Storage->CreateStream("../made.txt", kZefOpenWrite, nullptr), E_POINTER);
    {
        ZefPtr<XStream> empty;
        EXPECT_EQ(m_Storage->OpenStream("", kZefOpenRead, empty.Put()), ZEF_E_OPENFAILED) << "an empty name";
    }
    ZefPtr<XStream> s;
    EXPECT_EQ(m_Storage->CreateStream("../made.txt", kZefOpenWrite, s.Put()), ZEF_E_OPENFAILED);
    // The name "../made.txt" would land beside the temporary folder, so that is where a leaked
    // file would show up.
    EXPECT_FALSE(fs::exists(m_Dir.parent_path() / "made.txt"));
    // Only a path part that is exactly ".." climbs. "..ok" and "...x" are ordinary names that
    // happen to start with dots, and a backslash separates parts just as a slash does.
    for (const char* path : {"inside/ok.txt", "inside\\ok.txt", "./inside/ok.txt", "inside/..ok", "...x"}) {
        EXPECT_TRUE(ZefIsContainedPath(path)) << path;
    }
    EXPECT_EQ(m_Storage->OpenStream("inside\\ok.txt", kZefOpenRead, s.Put()), S_OK);
    EXPECT_EQ(ReadStream(s.Get()), "fine");
}

TEST_F(XFileStorageTest, LinksThatLeadOutOfTheRootAreRefusedForReadsAndWrites)
{
    // The storage is rooted at "root", with outside.txt beside it. Of the links made below,
    // "out.txt", "up" and "dangling.txt" lead out of the root, while "near.txt" and "alias" stay
    // inside.
    WriteFile("outside.txt", "secret");
    WriteFile("root/sub/real.txt", "inside");
    fs::create_symlink("../outside.txt", "root/out.txt");
    fs::create_directory_symlink("..", "root/up");
    // A link's target is taken from the folder the link is in, so this one points at made.txt
    // beside the root. The file does not exist, and a write that followed the link would create
    // it.
    fs::create_symlink("../made.txt", "root/dangling.txt");
    fs::create_symlink("sub/real.txt", "root/near.txt");
    fs::create_directory_symlink("sub", "root/alias");
    ZefPtr<XFileStorage> root = XFileStorage::Create("root/");

    struct Case
    {
        const char* Name;
        const char* Path;
        uint32_t Mode;
    };
    const Case refused[] = {
        {"read through a file link", "out.txt", kZefOpenRead},
        {"write through a file link", "out.txt", kZefOpenWrite},
        {"append through a file link", "out.txt", kZefOpenAppend},
        {"read through a folder link", "up/outside.txt", kZefOpenRead},
        {"write a new file through a folder link", "up/new.txt", kZefOpenWrite},
        {"write into a missing folder through a folder link", "up/nothere/new.txt", kZefOpenWrite},
        {"write through a link to a missing file", "dangling.txt", kZefOpenWrite},
    };
    for (const Case& c : refused) {
        ZefPtr<XStream> s;
        EXPECT_EQ(root->CreateStream(c.Path, c.Mode, s.Put()), ZEF_E_OPENFAILED) << c.Name;
        EXPECT_FALSE(s) << c.Name;
    }
    // One report for each case shows that every one was refused because of its link, and not
    // simply because the file was missing.
    EXPECT_EQ(CountLinesWith("a link leads outside the storage"), int(std::size(refused)));
    // A refusal must come before the file is touched: a write that was turned down after opening
    // could already have emptied or created it.
    EXPECT_EQ(ReadFile("outside.txt"), "secret");
    EXPECT_FALSE(fs::exists("made.txt"));
    EXPECT_FALSE(fs::exists("new.txt"));
    ZefPtr<XStorage> sub;
    EXPECT_EQ(root->OpenStorage("up", sub.Put()), E_FAIL);

    // Links that stay inside are followed.
    ZefPtr<XStream> s;
    ASSERT_EQ(root->OpenStream("near.txt", kZefOpenRead, s.Put()), S_OK);
    EXPECT_EQ(ReadStream(s.Get()), "inside");
    ASSERT_EQ(root->OpenStream("alias/real.txt", kZefOpenRead, s.Put()), S_OK);
    EXPECT_EQ(ReadStream(s.Get()), "inside");
    ASSERT_EQ(root->CreateStream("alias/new.txt", kZefOpenWrite, s.Put()), S_OK);
    s.Reset();
    // The write through "alias" lands in the folder the link leads to.
    EXPECT_TRUE(fs::exists("root/sub/new.txt"));
    ASSERT_EQ(root->OpenStorage("alias", sub.Put()), S_OK);
    // A storage rooted at a link is judged by where the link leads.
    ZefPtr<XFileStorage> linked = XFileStorage::Create("root/alias/");
    ASSERT_EQ(linked->OpenStream("real.txt", kZefOpenRead, s.Put()), S_OK);
}

TEST_F(XFileStorageTest, NamesFallBackToAnyCase)
{
    WriteFile("Data/Tweak/DefSave.XML", "<save/>");
    ZefPtr<XStream> s;
    // Not one part of this path matches in exact case, so every folder and the file itself must be
    // found by the fallback.
    ASSERT_EQ(m_Storage->OpenStream("data/tweak/defsave.xml", kZefOpenRead, s.Put()), S_OK);
    EXPECT_EQ(ReadStream(s.Get()), "<save/>");
    // Writing into a folder named in another case keeps the folder and the new file's own name.
    ZefPtr<XStream> w;
    // "DATA" and "tweak" are matched to the existing Data/Tweak. "New.txt" matches nothing there
    // and is created as it is spelled.
    ASSERT_EQ(m_Storage->CreateStream("DATA/tweak/New.txt", kZefOpenWrite, w.Put()), S_OK);
    EXPECT_EQ(w->Write("n", 1, nullptr), S_OK);
    // Releasing the stream closes the file, so the byte is there to be read back.
    w.Reset();
    EXPECT_EQ(ReadFile("Data/Tweak/New.txt"), "n");
}

TEST_F(XFileStorageTest, SubStorageOpensBelowItsFolder)
{
    WriteFile("Data/Sub/file.txt", "below");
    ZefPtr<XStorage> sub;
    ASSERT_EQ(m_Storage->OpenStorage("data", sub.Put()), S_OK);
    ZefPtr<XStream> s;
    ASSERT_EQ(sub->OpenStream("Sub/file.txt", kZefOpenRead, s.Put()), S_OK);
    EXPECT_EQ(ReadStream(s.Get()), "below");
    // The path would lead back to the very file opened above, but its ".." leaves the
    // sub-storage's own root, and that alone decides.
    EXPECT_EQ(sub->OpenStream("../Data/Sub/file.txt", kZefOpenRead, s.Put()), ZEF_E_OPENFAILED);
    EXPECT_EQ(m_Storage->OpenStorage("Data/Sub/file.txt", sub.Put()), E_FAIL) << "a file is no folder";
    ZefPtr<XStorage> none;
    // A success without a storage: callers have to test the pointer and not just the result.
    EXPECT_EQ(m_Storage->CreateStorage("anything", none.Put()), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(XFileStorageTest, OpenFailureIsReportedOnceWithTheNameAndMode)
{
    ZefPtr<XStream> s;
    EXPECT_EQ(m_Storage->OpenStream("missing.txt", kZefOpenRead, s.Put()), ZEF_E_OPENFAILED);
    // The whole line is compared, including the line end, so a change to the wording or to how the
    // mode is printed fails here.
    EXPECT_EQ(CountLinesWith("***Error   : .\\Win32Storage (440): Unable to open file! (missing.txt) mode = 1\r\n"), 1);
    // Far longer than a Linux file name may be (255 bytes), so the system refuses it even for
    // writing.
    std::string longName(2000, 'n');
    EXPECT_EQ(m_Storage->OpenStream(longName.c_str(), kZefOpenWrite, s.Put()), ZEF_E_OPENFAILED);
    EXPECT_EQ(m_Storage->OpenStream("nomode.txt", 0, s.Put()), ZEF_E_OPENFAILED);
    fs::create_directory("folder");
    EXPECT_EQ(m_Storage->OpenStream("folder", kZefOpenRead, s.Put()), ZEF_E_OPENFAILED) << "a folder is no file";
    // The missing file, the overlong name, the open without a mode and the folder: four failures
    // with one report each.
    EXPECT_EQ(CountLinesWith("Unable to open file!"), 4);
}

// A data folder that has not changed for a while answers a missing name from its kept listing;
// a file made, renamed or removed since is seen at the next opening all the same.
TEST_F(XFileStorageTest, AFileMadeAfterItsFolderWasListedIsFound)
{
    WriteFile("Data/Old.txt", "old");
    // Moves the folder's modification time an hour back. Creating, renaming or removing an entry
    // sets that time to now, so this has to be called after such a change if the folder is to
    // count as unchanged again.
    const auto settle = [] { fs::last_write_time("Data", fs::file_time_type::clock::now() - std::chrono::hours(1)); };
    settle();
    ZefPtr<XFileStorage> data = XFileStorage::Create("Data/");
    const auto read = [&](const char* name) {
        ZefPtr<XStream> s;
        return data->OpenStream(name, kZefOpenRead, s.Put()) == S_OK ? ReadStream(s.Get()) : std::string("-");
    };
    // The first miss lists the folder; the second is answered from the listing.
    EXPECT_EQ(read("Fresh.txt"), "-");
    EXPECT_EQ(read("Fresh.txt"), "-");
    // The miss answered from the listing must be reported just like the one that asked the file
    // system.
    EXPECT_EQ(CountLinesWith("Unable to open file! (Data/Fresh.txt) mode = 1"), 2);
    EXPECT_EQ(read("old.TXT"), "old");

    WriteFile("Data/Fresh.txt", "fresh");
    // Writing the file changed the folder's time, so the listing that lacks this name no longer
    // counts.
    EXPECT_EQ(read("Fresh.txt"), "fresh");
    settle();
    // With the folder settled again, the other spelling must be found in a listing that includes
    // the new file.
    EXPECT_EQ(read("FRESH.txt"), "fresh");
    EXPECT_EQ(read("Gone.txt"), "-");
    fs::rename("Data/Fresh.txt", "Data/Moved.txt");
    // Both sides of the rename are checked: the old name must stop opening and the new one must be
    // found, in another case too.
    EXPECT_EQ(read("Fresh.txt"), "-");
    EXPECT_EQ(read("moved.txt"), "fresh");
    settle();
    EXPECT_EQ(read("Gone.txt"), "-");
    fs::remove("Data/Old.txt");
    settle();
    // The folder looks old again after the removal, yet the name must not be answered from a
    // listing made while the file was still there.
    EXPECT_EQ(read("Old.txt"), "-");
    WriteFile("Data/Old.txt", "again");
    settle();
    EXPECT_EQ(read("old.txt"), "again");
    // A folder below made after the listing was kept.
    settle();
    // Here a whole folder is missing, in two spellings. The write below creates both it and the
    // file, which must then be found through the lower-case path.
    EXPECT_EQ(read("Sub/Deep.txt"), "-");
    EXPECT_EQ(read("sub/deep.txt"), "-");
    WriteFile("Data/Sub/Deep.txt", "deep");
    EXPECT_EQ(read("sub/deep.txt"), "deep");
    // A write makes the file it names whatever the listing holds.
    settle();
    // This miss puts a listing without New.txt in place, so the write that follows runs against a
    // listing that says the file is not there.
    EXPECT_EQ(read("New.txt"), "-");
    ZefPtr<XStream> w;
    ASSERT_EQ(data->CreateStream("New.txt", kZefOpenWrite, w.Put()), S_OK);
    w.Reset();
    EXPECT_TRUE(fs::exists("Data/New.txt"));
}

// A file only read is sized as it was when opened, without asking again; a stream that writes
// asks the file each time.
TEST_F(XFileStorageTest, AFileOnlyReadIsSizedAsItWasWhenOpened)
{
    WriteFile("Sized.txt", "12345");
    ZefPtr<XStream> read, written;
    ASSERT_EQ(m_Storage->OpenStream("Sized.txt", kZefOpenRead, read.Put()), S_OK);
    ASSERT_EQ(m_Storage->OpenStream("Sized.txt", kZefOpenRead | kZefOpenWrite, written.Put()), S_OK);
    // This empties and rewrites the same file instead of replacing it, so both open streams refer
    // to the new nine bytes.
    WriteFile("Sized.txt", "123456789");
    XStreamStat stat = {};
    ASSERT_EQ(read->Stat(&stat), S_OK);
    // Five is the size at opening. Only the stream opened for writing as well sees the nine bytes
    // in its Stat.
    EXPECT_EQ(stat.Size, 5u);
    EXPECT_EQ(stat.Kind, kZefStreamKindFile);
    ASSERT_EQ(written->Stat(&stat), S_OK);
    EXPECT_EQ(stat.Size, 9u);
    EXPECT_EQ(ReadStream(read.Get()), "123456789") << "what the reader reads is the file as it is";
}

// A file read whole lands in one memory stream of its size; an empty one gives an empty stream,
// and a name that opens nothing gives the storage's failure and no stream.
TEST_F(XFileStorageTest, AFileIsReadWholeIntoMemory)
{
    // More than the 4096 bytes ReadStream takes at once, so the full comparison has to go through
    // the memory stream's buffer.
    std::string content(10000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + 3);
    WriteFile("Whole.bin", content);
    WriteFile("Empty.bin", "");
    struct Case
    {
        const char* Name;
        ZefResult Result;
        std::string Bytes;
    };
    for (const Case& c :
         {Case{"Whole.bin", S_OK, content}, Case{"Empty.bin", S_OK, ""}, Case{"Missing.bin", ZEF_E_OPENFAILED, ""}}) {
        // Starts as a pointer that is neither null nor usable, so the null expected after a
        // failure must have been written by the call.
        XMemoryStream* memory = reinterpret_cast<XMemoryStream*>(uintptr_t(1));
        EXPECT_EQ(ZefReadWholeFile(m_Storage.Get(), c.Name, &memory), c.Result) << c.Name;
        ZefPtr<XMemoryStream> held;
        // Takes over the reference the call handed out, without adding one, so the stream is
        // released on every way out of the loop.
        held.Attach(memory);
        if (c.Result != S_OK) {
            EXPECT_EQ(memory, nullptr) << c.Name;
            continue;
        }
        ASSERT_NE(memory, nullptr) << c.Name;
        EXPECT_EQ(memory->GetSize(), c.Bytes.size()) << c.Name;
        // The read starts at the front of the stream, so the file of 10000 bytes gives 4096 and
        // the empty one gives 0.
        EXPECT_EQ(ReadStream(memory).size(), std::min<size_t>(c.Bytes.size(), 4096)) << c.Name;
        void* buffer = nullptr;
        uint32_t capacity = 0;
        ASSERT_EQ(memory->GetBuffer(&buffer, &capacity), S_OK);
        EXPECT_EQ(std::string(static_cast<const char*>(buffer), memory->GetSize()), c.Bytes) << c.Name;
    }
}

// A named pipe or a device in the data is no file: every opening refuses it at once (with the
// usual report) instead of waiting on it for good, for the storage of a data folder and for
// the paths a user names alike.
TEST_F(XFileStorageTest, PipesAndDevicesAreRefusedWithoutWaiting)
{
    // Opening a named pipe normally waits until another process opens the other end, and here
    // nobody does.
    ASSERT_EQ(mkfifo("pipe.bank", 0600), 0);
    ZefPtr<XFileStorage> confined = XFileStorage::Create("./");
    // Unlike the other two storages, this one is handed absolute paths, so the pipe is named
    // through m_Dir and a device can be tried as well.
    ZefPtr<XFileStorage> given(XFileStorage::CreateForGivenPaths());
    // The opens run in a child process with a time limit, so one that waits on the pipe fails the
    // test instead of hanging the whole run.
    const int code = RunInChild(20, [&] {
        int failures = 0;
        for (uint32_t mode : {kZefOpenRead, kZefOpenWrite, kZefOpenWrite | kZefOpenRead, kZefOpenAppend}) {
            ZefPtr<XStream> s;
            failures += m_Storage->OpenStream("pipe.bank", mode, s.Put()) != ZEF_E_OPENFAILED;
            failures += confined->OpenStream("pipe.bank", mode, s.Put()) != ZEF_E_OPENFAILED;
            failures += given->OpenStream((m_Dir / "pipe.bank").c_str(), mode, s.Put()) != ZEF_E_OPENFAILED;
            failures += given->OpenStream("/dev/zero", mode, s.Put()) != ZEF_E_OPENFAILED;
        }
        // Four modes with four opens each make 16 reports. They are counted inside the child
        // because that is where the lines are captured.
        return failures == 0 && CountLinesWith("Unable to open file!") == 16 ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << (code == kChildTimedOut ? "an open waited on the pipe" : "a pipe or device was opened");
}

namespace {
// Folders are settled (untouched for an hour, as data folders are while a program runs) so that
// their listings are kept.
void Settle(std::initializer_list<const char*> folders)
{
    // An hour is far enough back for the folder to count as unchanged. Call this after the last
    // change to a folder, since any new entry sets its time to now.
    for (const char* folder : folders)
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
}
} // namespace

// Once the data folders' listings are kept, names are answered from them where they can be; every
// name resolves in the same case, and fails with the same report, as when each is asked of the
// file system.
TEST_F(XFileStorageTest, KeptListingsResolveCaseAndReportMissesAsTheFolderWould)
{
    // Two names that differ only in case, which needs a file system that keeps them apart.
    WriteFile("Data/Tweak/DefSave.XML", "upper");
    WriteFile("Data/Tweak/defsave.xml", "lower");
    Settle({"Data", "Data/Tweak"});
    // Another spelling takes the first match in the folder's own order.
    const std::string first = fs::directory_iterator("Data/Tweak")->path().filename().string();
    ZefPtr<XFileStorage> data = XFileStorage::Create("Data/");
    const auto read = [&](const char* name) {
        ZefPtr<XStream> s;
        return data->OpenStream(name, kZefOpenRead, s.Put()) == S_OK ? ReadStream(s.Get()) : std::string("-");
    };
    // The first pass makes the listings and the second is answered from them; the same
    // expectations for both show that the answers do not differ.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(read("Tweak/DefSave.XML"), "upper");
        EXPECT_EQ(read("Tweak/defsave.xml"), "lower");
        // Neither file has this spelling, so the one the folder lists first is taken. That order
        // is up to the file system, which is why the expected text is read from disk and not
        // written down here.
        EXPECT_EQ(read("tweak/DEFSAVE.xml"), ReadFile("Data/Tweak/" + first));
        EXPECT_EQ(read("Tweak/Missing.xml"), "-");
        EXPECT_EQ(read("tweak/missing.xml"), "-");
        EXPECT_EQ(read("Missing/Tweak.xml"), "-");
    }
    // The second pass was answered from the listings the first one kept.
    EXPECT_EQ(PlatLookUpListedPath("Data/Tweak/DefSave.XML", 5), PlatListedPath::RegularFile);
    // Checks that the listings were really kept; without this the second pass could have asked the
    // file system again and still passed.
    EXPECT_EQ(PlatLookUpListedPath("Data/Tweak/Missing.xml", 5), PlatListedPath::Missing);
    EXPECT_EQ(CountLinesWith("Unable to open file! (Data/Tweak/Missing.xml) mode = 1"), 2);
    // Asked for as "tweak/missing.xml": the report shows the folder as it is really spelled and
    // the missing name as it was given. Two passes make two reports.
    EXPECT_EQ(CountLinesWith("Unable to open file! (Data/Tweak/missing.xml) mode = 1"), 2);
    EXPECT_EQ(CountLinesWith("Unable to open file! (Data/Missing/Tweak.xml) mode = 1"), 2);
}

// A name answered from a kept listing is still refused when it is a pipe, or when a link on the
// way leads out of the storage; a name replaced after its folder was listed is taken for what it
// is now.
TEST_F(XFileStorageTest, KeptListingsStillRefusePipesAndLinksLeadingOut)
{
    WriteFile("outside.txt", "secret");
    WriteFile("root/sub/real.txt", "inside");
    WriteFile("root/swap.txt", "plain");
    // Entries of each kind are made before the first listing: plain files, a pipe, two links that
    // lead out and one that stays inside.
    ASSERT_EQ(mkfifo("root/pipe.bank", 0600), 0);
    fs::create_symlink("../outside.txt", "root/out.txt");
    fs::create_directory_symlink("..", "root/up");
    fs::create_symlink("sub/real.txt", "root/near.txt");
    ZefPtr<XFileStorage> root = XFileStorage::Create("root/");
    const auto read = [&](const char* name) {
        ZefPtr<XStream> s;
        return root->OpenStream(name, kZefOpenRead, s.Put()) == S_OK ? ReadStream(s.Get()) : std::string("-");
    };
    // A miss in each folder keeps its listing.
    const auto list = [&] {
        // Settling has to come before the misses, because only a folder that has been left alone
        // keeps the listing a miss makes.
        Settle({"root", "root/sub"});
        EXPECT_EQ(read("missing.txt"), "-");
        EXPECT_EQ(read("sub/missing.txt"), "-");
    };
    list();
    // Confirms that the listings are in use, so the refusals below are tested against them.
    EXPECT_EQ(PlatLookUpListedPath("root/sub/real.txt", 5), PlatListedPath::RegularFile);
    EXPECT_EQ(read("swap.txt"), "plain");
    // The open runs in a child with a time limit, so a pipe that is waited on shows up as a
    // timeout and does not stop the run.
    const auto refusedInTime = [&](const char* name) {
        const int code = RunInChild(20, [&] { return read(name) == "-" ? 0 : 1; });
        EXPECT_EQ(code, 0) << name << (code == kChildTimedOut ? ": the open waited on the pipe" : ": opened");
    };
    refusedInTime("pipe.bank");
    EXPECT_EQ(read("out.txt"), "-");
    EXPECT_EQ(read("up/outside.txt"), "-");
    EXPECT_EQ(read("near.txt"), "inside");
    EXPECT_EQ(read("sub/real.txt"), "inside");
    // One for "out.txt" and one for "up/outside.txt"; "near.txt" is a link as well but stays
    // inside.
    EXPECT_EQ(CountLinesWith("a link leads outside the storage"), 2);

    // Replaced by a pipe: refused at once, before and after the folder is listed again.
    ASSERT_EQ(mkfifo("root/swap.new", 0600), 0);
    // The rename puts the pipe in place of a name that was last listed as a plain file. An open
    // that trusted the old entry would wait on the pipe.
    fs::rename("root/swap.new", "root/swap.txt");
    refusedInTime("swap.txt");
    list();
    // The new listing knows the entry as something other than a file, so the second refusal runs
    // with the pipe already listed.
    EXPECT_EQ(PlatFolderListingEntry("root", "swap.txt"), PlatListedEntry::Other);
    refusedInTime("swap.txt");
    // Replaced by a link leading out.
    fs::create_symlink("../outside.txt", "root/swap.new");
    // Now the name that was a pipe becomes a link to the file outside the root.
    fs::rename("root/swap.new", "root/swap.txt");
    EXPECT_EQ(read("swap.txt"), "-");
    list();
    EXPECT_EQ(read("swap.txt"), "-");
    // The two from before and one for each read of "swap.txt", before and after the new listing.
    EXPECT_EQ(CountLinesWith("a link leads outside the storage"), 4);
    // And by a plain file again.
    WriteFile("root/swap.new", "again");
    fs::rename("root/swap.new", "root/swap.txt");
    list();
    // Earlier refusals do not stick to the name: once it is a plain file again, it opens.
    EXPECT_EQ(read("swap.txt"), "again");
}

namespace {
class XMultiStorageTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base must run first, since it changes into the temporary folder in which the three
        // folders are made.
        TempFolderTest::SetUp();
        for (const char* folder : {"one", "two", "three"}) {
            fs::create_directory(folder);
            m_Parts.push_back(XFileStorage::Create((std::string(folder) + "/").c_str()));
        }
    }
    ZefPtr<XMultiStorageImpl> m_Multi = XMultiStorageImpl::Create();
    std::vector<ZefPtr<XFileStorage>> m_Parts;
};
} // namespace

TEST_F(XMultiStorageTest, FindsAFileInAnyStorageAndReportsAMissingOneOnce)
{
    // The order of adding is the order of searching: one, two, three. The file goes into the last,
    // so the search has to pass two misses.
    for (auto& p : m_Parts) {
        ASSERT_EQ(m_Multi->AddStorage(p.Get()), S_OK);
    }
    WriteFile("three/level.lua", "-- level");
    ZefPtr<XStream> s;
    ASSERT_EQ(m_Multi->OpenStream("level.lua", kZefOpenRead, s.Put()), S_OK);
    EXPECT_EQ(ReadStream(s.Get()), "-- level");
    EXPECT_EQ(CountLinesWith("Unable to open file!"), 0) << "the misses before the hit are quiet";
    EXPECT_EQ(m_Multi->OpenStream("nowhere.lua", kZefOpenRead, s.Put()), ZEF_E_OPENFAILED);
    EXPECT_EQ(CountLinesWith("Unable to open file!"), 1);
    // Of the three attempts only the one in the last storage is reported, so the line names
    // "three".
    EXPECT_EQ(CountLinesWith("three/nowhere.lua"), 1) << "the last attempt is the one reported";
    // The reports of the earlier attempts are held back by a switch that must be off again
    // afterwards, or later failures would go unreported.
    EXPECT_FALSE(ZefOpenFailureReportsSuppressed());
}

TEST_F(XMultiStorageTest, WritesGoToTheWritableStorageFirst)
{
    for (auto& p : m_Parts) {
        EXPECT_EQ(m_Multi->AddStorage(p.Get()), S_OK);
    }
    // The second storage is chosen so that a write that simply took the first in the list would be
    // noticed.
    EXPECT_EQ(m_Multi->SetWritableStorage(m_Parts[1].Get()), S_OK);
    ZefPtr<XStream> s;
    ASSERT_EQ(m_Multi->OpenStream("save.zef", kZefOpenWrite, s.Put()), S_OK);
    EXPECT_EQ(s->Write("S", 1, nullptr), S_OK);
    s.Reset();
    EXPECT_TRUE(fs::exists("two/save.zef"));
    EXPECT_FALSE(fs::exists("one/save.zef"));
    // The same name now exists in two storages, with different contents.
    WriteFile("one/save.zef", "old");
    ASSERT_EQ(m_Multi->OpenStream("save.zef", kZefOpenRead, s.Put()), S_OK);
    // The writable storage has no precedence for reading: the copy in "one" wins over the one just
    // written to "two".
    EXPECT_EQ(ReadStream(s.Get()), "old") << "reads search the list in order";
}

TEST_F(XMultiStorageTest, ListKeepsEachStorageOnce)
{
    ZefPtr<XStream> s;
    // With no storage to ask, the answer is the general failure and not ZEF_E_OPENFAILED.
    EXPECT_EQ(m_Multi->OpenStream("x", kZefOpenRead, s.Put()), E_FAIL) << "an empty list";
    EXPECT_EQ(m_Multi->AddStorage(m_Parts[0].Get()), S_OK);
    EXPECT_EQ(m_Multi->AddStorage(m_Parts[0].Get()), E_FAIL);
    EXPECT_EQ(m_Multi->AddStorage(nullptr), E_FAIL);
    EXPECT_EQ(m_Multi->InsertStorage(m_Parts[1].Get()), S_OK);
    EXPECT_EQ(m_Multi->InsertStorage(m_Parts[0].Get()), E_FAIL);
    EXPECT_EQ(m_Multi->GetStorageCount(), 2u);
    // InsertStorage puts its storage at the front, so the one added earlier moves to index 1.
    EXPECT_EQ(m_Multi->GetStorage(0), m_Parts[1].Get());
    EXPECT_EQ(m_Multi->GetStorage(1), m_Parts[0].Get());
    EXPECT_EQ(m_Multi->GetStorage(2), nullptr);
    // Only a storage that is already in the list can become the writable one.
    EXPECT_EQ(m_Multi->SetWritableStorage(m_Parts[2].Get()), E_FAIL) << "not in the list";
    EXPECT_EQ(m_Multi->SetWritableStorage(m_Parts[0].Get()), S_OK);
    EXPECT_EQ(m_Multi->RemoveStorage(m_Parts[2].Get()), E_FAIL);
    int before = m_Parts[0]->GetRefCount();
    EXPECT_EQ(m_Multi->RemoveStorage(m_Parts[0].Get()), S_OK);
    // The removed storage was also the writable one at this point, and its count still falls by
    // just one.
    EXPECT_EQ(m_Parts[0]->GetRefCount(), before - 1);
    EXPECT_EQ(m_Multi->SetWritableStorage(nullptr), S_OK);
    EXPECT_EQ(m_Multi->GetStorageCount(), 1u);
    void* none = this;
    EXPECT_EQ(m_Multi->GetReserved2(&none), E_NOTIMPL);
}

TEST_F(XMultiStorageTest, IsCreatedByItsClassGuidAndAnswersBothInterfaces)
{
    // Classes have to be registered before an object can be created by its GUID.
    EXPECT_EQ(ZefRegisterPendingClasses(), S_OK);
    ZefObjectBase* object = ZefCreateInstance(ZefMakeGuid("{41278E55-9D21-4E74-BEF8-02DA954A772F}"));
    ASSERT_NE(object, nullptr);
    ZefPtr<XMultiStorage> multi = ZefQuery<XMultiStorage>(object);
    ZefPtr<XStorage> storage = ZefQuery<XStorage>(object);
    ASSERT_TRUE(multi);
    ASSERT_TRUE(storage);
    // XMultiStorage is itself an XStorage, so both queries must lead to the same object at the
    // same address.
    EXPECT_EQ(static_cast<XStorage*>(multi.Get()), storage.Get());
}

TEST_F(XMultiStorageTest, StorageStreamOpensThroughThePublishedStorage)
{
    EXPECT_EQ(m_Multi->AddStorage(m_Parts[0].Get()), S_OK);
    WriteFile("one/readme.txt", "via default");
    // Drops a default storage that an earlier test may have left, so the one published next is the
    // one that counts.
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
    ZefPublishDefaultStorage(m_Multi.Get());
    EXPECT_EQ(ZefGetDefaultStorage(), static_cast<XStorage*>(m_Multi.Get()));
    {
        ZefPtr<XStorageStream> s = XStorageStream::Create();
        char c;
        // Until Open succeeds, reading and closing fail instead of reaching for a stream that is
        // not there.
        EXPECT_EQ(s->Read(&c, 1, nullptr), E_FAIL) << "nothing open";
        EXPECT_EQ(s->Close(), E_FAIL);
        ASSERT_EQ(s->Open("readme.txt", kZefOpenRead), S_OK);
        EXPECT_EQ(ReadStream(s.Get()), "via default");
        EXPECT_EQ(s->Flush(), S_OK) << "a file stream is flushable";
        XStreamStat stat{};
        EXPECT_EQ(s->Stat(&stat), S_OK);
        EXPECT_EQ(stat.Size, 11u);
        EXPECT_EQ(s->Open("absent.txt", kZefOpenRead), ZEF_E_OPENFAILED);
        // The failed open also gives up readme.txt, which was open until then, so nothing is left
        // to close.
        EXPECT_FALSE(s->IsOpen());
        EXPECT_EQ(s->Close(), E_FAIL);
    }
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
    ZefPublishDefaultStorage(nullptr);
    // With nothing published, asking for the default makes a storage of the runtime's own, so the
    // result is not null and not the one published before.
    XStorage* own = ZefGetDefaultStorage();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, static_cast<XStorage*>(m_Multi.Get()));
    // Leaves no default storage behind for the tests that follow.
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

TEST(ZefRootDirectory, ComesFromTheVariableOrTheProgramFolder)
{
    struct Case
    {
        const char* env;
        const char* program;
        const char* expected;
    };
    // The variable wins over the program path and loses a trailing slash; an empty one counts as
    // not set. Otherwise the program's folder is used, and a last part "bin" in any case is
    // dropped: "/Game/Bin/brantle" gives "/Game". "Binary" is a different name and stays, and
    // "/bin/brantle" leaves the bare "/".
    const Case cases[] = {
        {"/opt/brantle", "/usr/games/brantle", "/opt/brantle"},
        {"/opt/brantle/", nullptr, "/opt/brantle"},
        {nullptr, "/Game/Bin/brantle", "/Game"},
        {nullptr, "/Game/bin/brantle", "/Game"},
        {"", "/Game/BIN/brantle", "/Game"},
        {nullptr, "/Game/Binary/brantle", "/Game/Binary"},
        {nullptr, "/Game/brantle", "/Game"},
        {nullptr, "/bin/brantle", "/"},
    };
    for (const Case& c : cases) {
        XString out;
        EXPECT_EQ(ZefComputeRootDirectory(c.env, c.program, out), S_OK) << c.program;
        EXPECT_STREQ(out.GetText(), c.expected) << (c.env ? c.env : "") << " " << (c.program ? c.program : "");
    }
    XString out;
    // A variable of 1024 characters is refused outright, without falling back to the program path
    // that is also given.
    EXPECT_EQ(ZefComputeRootDirectory(std::string(1024, 'r').c_str(), "/x/y", out), E_INVALIDARG);
    EXPECT_EQ(ZefComputeRootDirectory(nullptr, nullptr, out), E_FAIL);
}

TEST(ZefRootDirectory, ReadsZef2OnceForTheRun)
{
    // Must be set before anything in the process asks for the root directory, since the first
    // answer is kept for the run. An earlier caller would make this test fail.
    setenv("ZEF2", "/srv/zef-root", 1);
    XString root;
    ASSERT_EQ(ZefGetRootDirectory(root), S_OK);
    EXPECT_STREQ(root.GetText(), "/srv/zef-root");
    setenv("ZEF2", "/elsewhere", 1);
    EXPECT_EQ(ZefGetRootDirectory(root), S_OK);
    EXPECT_STREQ(root.GetText(), "/srv/zef-root");
    // Removes the variable only; the kept root stays "/srv/zef-root" for whatever runs later in
    // this process.
    unsetenv("ZEF2");
}

TEST(ZefStorageUnit, RuntimeUnitReleasesTheDefaultStorageAtShutDown)
{
    const ZefUnitInitializer* found = nullptr;
    // The initializers form a linked list ending in null. The walk has no early exit, so if two
    // shared the name the last would be taken.
    for (const ZefUnitInitializer* i = ZefUnit_XBase().Initializers; i; i = i->Next)
        if (std::string(i->Name) == "Storage")
            found = i;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Priority, 10);
    // There is nothing to start, because the default storage is made when it is first asked for.
    EXPECT_EQ(found->Init, nullptr);
    ASSERT_NE(found->Cleanup, nullptr);
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
    ZefPublishDefaultStorage(nullptr);
    ZefPtr<XStorage> held = ZefGetDefaultStorage();
    // One reference belongs to the runtime and one to held. The casts go through XFileStorage, the
    // class of the storage the runtime makes itself, to reach the count.
    EXPECT_EQ(static_cast<ZefObjectBase*>(static_cast<XFileStorage*>(held.Get()))->GetRefCount(), 2);
    EXPECT_EQ(found->Cleanup(), S_OK);
    // The cleanup gives up only the runtime's reference. The one in held keeps the object alive,
    // so its count can still be read here.
    EXPECT_EQ(static_cast<ZefObjectBase*>(static_cast<XFileStorage*>(held.Get()))->GetRefCount(), 1);
}
