#include "engine/platform/fs/PlatFolderWatch.h"

#include "tests/engine/platform/fs/TempFolder.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PlatFolderWatchTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(PathOf("Data/Objects"));
        WriteText("Data/Objects/Gloves.zef", "x");
        WriteText("Data/Other.txt", "x");
    }
};

// What changes the folder a name leads to, and what does not: each case on a fresh watch.
TEST_F(PlatFolderWatchTest, SeesChangesOfTheFolderAndOfTheNamesLeadingToIt)
{
    struct Case
    {
        const char* What;
        std::function<void()> Change;
        bool Changed;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a file made in the folder", [this] { WriteText("Data/Objects/New.zef", "x"); }, true},
        {"a file removed from it", [this] { std::filesystem::remove(PathOf("Data/Objects/Gloves.zef")); }, true},
        {"a file in it renamed",
         [this] { std::filesystem::rename(PathOf("Data/Objects/Gloves.zef"), PathOf("Data/Objects/gloves.zef")); },
         true},
        {"a file in it written again in place",
         [this] { std::ofstream(PathOf("Data/Objects/Gloves.zef"), std::ios::app) << "more"; }, false},
        {"another file made in the folder above", [this] { WriteText("Data/More.txt", "x"); }, false},
        {"the folder renamed", [this] { std::filesystem::rename(PathOf("Data/Objects"), PathOf("Data/Old")); }, true},
        {"the folder above renamed and another put in its place",
         [this] {
             std::filesystem::rename(PathOf("Data"), PathOf("Old"));
             std::filesystem::create_directories(PathOf("Data/Objects"));
         },
         true},
        {"the folder replaced by a link to another",
         [this] {
             std::filesystem::create_directory(PathOf("Elsewhere"));
             std::filesystem::create_directory_symlink(PathOf("Elsewhere"), PathOf("Link"));
             std::filesystem::rename(PathOf("Link"), PathOf("Data/Objects.new"));
             std::filesystem::remove_all(PathOf("Data/Objects"));
             std::filesystem::rename(PathOf("Data/Objects.new"), PathOf("Data/Objects"));
         },
         true},
        {"the folder removed", [this] { std::filesystem::remove_all(PathOf("Data")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        PlatFolderWatch watch;
        const std::string folder = PathOf("Data/Objects");
        uint64_t stamp = 0;
        ASSERT_EQ(watch.Watch(folder, &stamp), Watchable());
        if (!Watchable())
            continue; // changes made elsewhere would go unheard: the listings look at such folders
        watch.Refresh();
        EXPECT_TRUE(watch.Unchanged(folder, stamp));
        c.Change();
        watch.Refresh();
        EXPECT_EQ(!watch.Unchanged(folder, stamp), c.Changed);
        // Watched again, a folder gets a stamp of its own: an old stamp never passes for current.
        // And the watch follows what the name leads to now.
        uint64_t again = 0;
        if (c.Changed && watch.Watch(folder, &again)) {
            EXPECT_NE(again, stamp);
            watch.Refresh();
            EXPECT_TRUE(watch.Unchanged(folder, again));
            WriteText("Data/Objects/Later.zef", "x");
            watch.Refresh();
            EXPECT_FALSE(watch.Unchanged(folder, again));
        }
    }
}

TEST_F(PlatFolderWatchTest, NamesThatAWatchCannotFollowAreNotWatched)
{
    std::filesystem::create_directory_symlink(PathOf("Data"), PathOf("Link"));
    PlatFolderWatch watch;
    uint64_t stamp = 0;
    for (const std::string& folder :
         {PathOf("Link/Objects"), PathOf("Link"), PathOf("Data/../Data/Objects"), PathOf("Data/./Objects"),
          PathOf("Data//Objects"), PathOf("Data/Other.txt"), PathOf("Missing")}) {
        EXPECT_FALSE(watch.Watch(folder, &stamp)) << folder;
        EXPECT_FALSE(watch.Unchanged(folder, stamp)) << folder;
    }
    EXPECT_EQ(watch.Watched(), 0u);
    // A trailing slash names the same folder.
    EXPECT_EQ(watch.Watch(PathOf("Data/Objects/"), &stamp), Watchable());
    EXPECT_EQ(watch.Unchanged(PathOf("Data/Objects/"), stamp), Watchable());
}

// A relative name leads elsewhere once the working folder changes, though nothing was touched.
TEST_F(PlatFolderWatchTest, ARelativeFolderChangesWithTheWorkingFolder)
{
    if (!Watchable()) {
        PlatFolderWatch watch;
        uint64_t stamp = 0;
        EXPECT_FALSE(watch.Watch(PathOf("Data/Objects"), &stamp)); // looked at by the listings instead
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(PathOf("Other/Data/Objects"));
    std::filesystem::current_path(m_dir);
    PlatFolderWatch watch;
    uint64_t stamp = 0, other = 0;
    EXPECT_TRUE(watch.Watch("Data/Objects", &stamp));
    EXPECT_TRUE(watch.Watch("Data", &other));
    watch.Refresh();
    EXPECT_TRUE(watch.Unchanged("Data/Objects", stamp));
    std::filesystem::current_path(PathOf("Other"));
    watch.Refresh();
    EXPECT_FALSE(watch.Unchanged("Data/Objects", stamp));
    EXPECT_FALSE(watch.Unchanged("Data", other));
    // Watched anew from here, and the absolute names were never in question.
    EXPECT_TRUE(watch.Watch("Data/Objects", &stamp));
    watch.Refresh();
    EXPECT_TRUE(watch.Unchanged("Data/Objects", stamp));
    WriteText("Other/Data/Objects/Here.zef", "x");
    watch.Refresh();
    EXPECT_FALSE(watch.Unchanged("Data/Objects", stamp));
    std::filesystem::current_path(previous);
}

TEST(PlatFileSystemKinds, OnlyFileSystemsChangedNowhereElseAreWatched)
{
    struct Case
    {
        int64_t Type;
        bool Watched;
    };
    for (const Case& c : {Case{0xEF53, true},      // ext4
                          Case{0x01021994, true},  // tmpfs
                          Case{0x794C7630, true},  // overlay
                          Case{0x6969, false},     // NFS
                          Case{0xFF534D42, false}, // CIFS
                          Case{0xFE534D42, false}, // SMB2
                          Case{0x65735546, false}, // FUSE
                          Case{0x01021997, false}, // 9p
                          Case{0x00C36400, false}, // Ceph
                          Case{0x1234, false}})    // unknown
        EXPECT_EQ(PlatFileSystemReportsAllChanges(c.Type), c.Watched) << std::hex << c.Type;
}

// Many changes between two questions: the queue may overflow, and then every folder counts as changed.
TEST_F(PlatFolderWatchTest, AFloodOfChangesElsewhereLeavesNoChangeUnseen)
{
    PlatFolderWatch watch;
    const std::string folder = PathOf("Data/Objects");
    uint64_t stamp = 0;
    if (!watch.Watch(folder, &stamp)) {
        EXPECT_FALSE(Watchable());
        return;
    }
    for (int i = 0; i < 3000; ++i)
        WriteText("Data/Flood" + std::to_string(i % 50) + ".txt", "x"); // above the folder: other names
    watch.Refresh();
    const bool before = watch.Unchanged(folder, stamp);
    (void)before; // either: the flood is of other names, but it may have overflowed the queue
    WriteText("Data/Objects/Late.zef", "x");
    watch.Refresh();
    EXPECT_FALSE(watch.Unchanged(folder, stamp));
}

} // namespace
