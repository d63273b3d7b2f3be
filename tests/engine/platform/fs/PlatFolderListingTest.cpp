#include "engine/platform/fs/PlatFolderListing.h"

#include "tests/engine/platform/fs/TempFolder.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PlatFolderListingTest : public TempFolderTest
{
protected:
    // Makes the folder look untouched for an hour, as a data folder is while a program runs.
    void Settle(const std::string& folder) const
    {
        std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // The answer for name: the entry found, or "" for none.
    std::string Find(const std::string& folder, const char* name) const
    {
        std::string entry;
        return PlatFindInFolderListing(folder.c_str(), name, entry) ? entry : "";
    }
};

TEST_F(PlatFolderListingTest, AKeptListingSeesEveryLaterChangeOfItsFolder)
{
    WriteText("Level01.XML", "x");
    WriteText("Theme.txt", "x");
    Settle(m_dir);
    const size_t keptBefore = PlatFolderListingsKept();
    EXPECT_EQ(Find(m_dir, "level01.xml"), "Level01.XML");
    EXPECT_EQ(PlatFolderListingsKept(), keptBefore + 1);
    EXPECT_EQ(Find(m_dir, "THEME.TXT"), "Theme.txt");
    EXPECT_EQ(Find(m_dir, "missing.txt"), "");
    EXPECT_EQ(Find(m_dir, "level01.xm"), "");

    // Made, renamed and removed after the listing was kept: each answer follows the folder.
    WriteText("New.Bank", "x");
    EXPECT_EQ(Find(m_dir, "new.bank"), "New.Bank");
    Settle(m_dir);
    EXPECT_EQ(Find(m_dir, "NEW.BANK"), "New.Bank");
    std::filesystem::rename(PathOf("Theme.txt"), PathOf("THEME.old"));
    EXPECT_EQ(Find(m_dir, "theme.txt"), "");
    EXPECT_EQ(Find(m_dir, "theme.old"), "THEME.old");
    Settle(m_dir);
    std::filesystem::remove(PathOf("Level01.XML"));
    EXPECT_EQ(Find(m_dir, "level01.xml"), "");

    // The folder gone, and another made in its place.
    Settle(m_dir);
    EXPECT_EQ(Find(m_dir, "theme.old"), "THEME.old");
    std::filesystem::remove_all(m_dir);
    EXPECT_EQ(Find(m_dir, "theme.old"), "");
    std::filesystem::create_directory(m_dir);
    WriteText("Other.txt", "x");
    Settle(m_dir);
    EXPECT_EQ(Find(m_dir, "theme.old"), "");
    EXPECT_EQ(Find(m_dir, "other.TXT"), "Other.txt");
}

// "Not there" is answered only from a kept listing of a folder unchanged since: a name made,
// renamed or removed after the listing was kept is never hidden.
TEST_F(PlatFolderListingTest, NotThereIsAnsweredOnlyFromACurrentListing)
{
    WriteText("Level01.XML", "x");
    Settle(m_dir);
    const char* dir = m_dir.c_str();
    EXPECT_FALSE(PlatFolderListingLacks(dir, "missing.txt")) << "no listing kept yet: the folder is not read";
    EXPECT_EQ(Find(m_dir, "level01.xml"), "Level01.XML");
    struct Case
    {
        const char* Name;
        bool Lacks;
    };
    for (const Case& c : {Case{"missing.txt", true}, Case{"Level01.XML", false}, Case{"LEVEL01.xml", false},
                          Case{"Level01.XM", true}, Case{"Level01.XMLs", true}, Case{".", false}})
        EXPECT_EQ(PlatFolderListingLacks(dir, c.Name), c.Lacks) << c.Name;

    // Made after the listing was kept: found at once, even before the folder settles again.
    WriteText("Made.txt", "x");
    EXPECT_FALSE(PlatFolderListingLacks(dir, "made.txt"));
    EXPECT_FALSE(PlatFolderListingLacks(dir, "missing.txt")) << "a changed folder's listing is not trusted";
    EXPECT_EQ(Find(m_dir, "MADE.TXT"), "Made.txt");
    Settle(m_dir);
    EXPECT_EQ(Find(m_dir, "made.txt"), "Made.txt");
    EXPECT_FALSE(PlatFolderListingLacks(dir, "Made.txt"));
    EXPECT_TRUE(PlatFolderListingLacks(dir, "Renamed.txt"));

    // Renamed and removed after the listing was kept.
    std::filesystem::rename(PathOf("Made.txt"), PathOf("Renamed.txt"));
    EXPECT_FALSE(PlatFolderListingLacks(dir, "renamed.txt"));
    EXPECT_EQ(Find(m_dir, "renamed.TXT"), "Renamed.txt");
    Settle(m_dir);
    EXPECT_EQ(Find(m_dir, "level01.xml"), "Level01.XML");
    EXPECT_TRUE(PlatFolderListingLacks(dir, "made.txt"));
    std::filesystem::remove(PathOf("Level01.XML"));
    Settle(m_dir); // even a change dated back is a change: the times differ from the kept ones
    EXPECT_FALSE(PlatFolderListingLacks(dir, "missing.txt"));
    EXPECT_EQ(Find(m_dir, "level01.xml"), "");
    EXPECT_TRUE(PlatFolderListingLacks(dir, "level01.xml"));

    // The folder gone, and another made in its place.
    std::filesystem::remove_all(m_dir);
    EXPECT_FALSE(PlatFolderListingLacks(dir, "missing.txt"));
    std::filesystem::create_directory(m_dir);
    WriteText("Other.txt", "x");
    Settle(m_dir);
    EXPECT_FALSE(PlatFolderListingLacks(dir, "missing.txt"));
    EXPECT_FALSE(PlatFolderListingLacks(PathOf("Other.txt").c_str(), "x")) << "a file is no folder";
}

// A kept listing tells the kind of an entry spelled exactly as asked, as long as its folder is
// unchanged; an entry replaced since (by a pipe, here) is never answered from the old listing.
TEST_F(PlatFolderListingTest, AKeptListingTellsWhatIsAtAnExactSpelling)
{
    WriteText("Level01.XML", "x");
    WriteText("Theme.txt", "x");
    WriteText("THEME.TXT", "x");
    std::filesystem::create_directory(PathOf("Sub"));
    std::filesystem::create_symlink("Level01.XML", PathOf("link.xml"));
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    Settle(m_dir);
    const char* dir = m_dir.c_str();
    EXPECT_EQ(PlatFolderListingEntry(dir, "Level01.XML"), PlatListedEntry::Unknown) << "no listing kept yet";
    EXPECT_EQ(Find(m_dir, "sub"), "Sub");
    struct Case
    {
        const char* Name;
        PlatListedEntry Listed;
    };
    for (const Case& c : {Case{"Level01.XML", PlatListedEntry::RegularFile},
                          Case{"level01.xml", PlatListedEntry::Unknown}, // another spelling only
                          Case{"Theme.txt", PlatListedEntry::RegularFile},
                          Case{"THEME.TXT", PlatListedEntry::RegularFile}, // whichever of the two comes first
                          Case{"Sub", PlatListedEntry::Folder}, Case{"link.xml", PlatListedEntry::Link},
                          Case{"pipe", PlatListedEntry::Other}, Case{"missing.xml", PlatListedEntry::Missing},
                          Case{"Level01.XM", PlatListedEntry::Missing}})
        EXPECT_EQ(PlatFolderListingEntry(dir, c.Name), c.Listed) << c.Name;
    // Another spelling finds the first of the two in the folder's own order.
    std::string first;
    for (const auto& e : std::filesystem::directory_iterator(m_dir))
        if (first.empty() && (e.path().filename() == "Theme.txt" || e.path().filename() == "THEME.TXT"))
            first = e.path().filename().string();
    EXPECT_EQ(Find(m_dir, "theme.TXT"), first);

    // Replaced by a pipe in one step: the folder changed, so the old listing is not asked.
    ASSERT_EQ(mkfifo(PathOf("pipe.new").c_str(), 0600), 0);
    ASSERT_EQ(rename(PathOf("pipe.new").c_str(), PathOf("Level01.XML").c_str()), 0);
    Settle(m_dir);
    EXPECT_EQ(PlatFolderListingEntry(dir, "Level01.XML"), PlatListedEntry::Unknown);
    EXPECT_EQ(Find(m_dir, "level01.xml"), "Level01.XML");
    EXPECT_EQ(PlatFolderListingEntry(dir, "Level01.XML"), PlatListedEntry::Other);
    EXPECT_EQ(PlatFolderListingEntry(PathOf("Theme.txt").c_str(), "x"), PlatListedEntry::Unknown) << "a file";
}

// A kept listing is trusted by watching where the system can watch its folder; one reached
// through a link is not watched and is looked at before each answer. Either way no change made
// after the listing was kept is missed, nor one above the folder.
TEST_F(PlatFolderListingTest, WatchedOrLookedAtAListingMissesNoChange)
{
    std::filesystem::create_directories(PathOf("Data/Objects"));
    WriteText("Data/Objects/Gloves.zef", "x");
    std::filesystem::create_directory_symlink(PathOf("Data"), PathOf("Link"));
    for (const std::string& folder : {PathOf("Data/Objects"), PathOf("Data"), m_dir})
        Settle(folder);
    const size_t watchedBefore = PlatFolderListingsWatched();
    EXPECT_EQ(Find(PathOf("Data/Objects"), "GLOVES.zef"), "Gloves.zef");
    const size_t watchable = Watchable() ? 1 : 0;
    EXPECT_EQ(PlatFolderListingsWatched(), watchedBefore + watchable);
    EXPECT_EQ(Find(PathOf("Link/Objects"), "GLOVES.zef"), "Gloves.zef");
    EXPECT_EQ(PlatFolderListingsWatched(), watchedBefore + watchable) << "a folder reached through a link";

    for (const std::string& folder : {PathOf("Data/Objects"), PathOf("Link/Objects")}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(PlatFolderListingEntry(folder.c_str(), "Gloves.zef"), PlatListedEntry::RegularFile);
        EXPECT_EQ(PlatFolderListingEntry(folder.c_str(), "Hat.zef"), PlatListedEntry::Missing);
    }
    // Made since, then the folder above swapped for another holding other names.
    WriteText("Data/Objects/Hat.zef", "x");
    for (const std::string& folder : {PathOf("Data/Objects"), PathOf("Link/Objects")}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(PlatFolderListingEntry(folder.c_str(), "Hat.zef"), PlatListedEntry::Unknown);
        EXPECT_EQ(Find(folder, "hat.ZEF"), "Hat.zef");
    }
    for (const std::string& folder : {PathOf("Data/Objects"), PathOf("Data"), m_dir})
        Settle(folder);
    EXPECT_EQ(Find(PathOf("Data/Objects"), "hat.ZEF"), "Hat.zef");
    EXPECT_EQ(PlatFolderListingEntry(PathOf("Data/Objects").c_str(), "Hat.zef"), PlatListedEntry::RegularFile);
    std::filesystem::rename(PathOf("Data"), PathOf("Old"));
    std::filesystem::create_directories(PathOf("Data/Objects"));
    WriteText("Data/Objects/Boots.zef", "x");
    for (const std::string& folder : {PathOf("Data/Objects"), PathOf("Data"), m_dir})
        Settle(folder);
    EXPECT_EQ(PlatFolderListingEntry(PathOf("Data/Objects").c_str(), "Hat.zef"), PlatListedEntry::Unknown);
    EXPECT_EQ(Find(PathOf("Data/Objects"), "hat.zef"), "");
    EXPECT_EQ(Find(PathOf("Data/Objects"), "boots.zef"), "Boots.zef");

    // Within one lookup the system is asked once; the change made meanwhile is seen by the next.
    {
        const PlatFolderListingLookup lookup;
        EXPECT_EQ(PlatFolderListingEntry(PathOf("Data/Objects").c_str(), "Boots.zef"), PlatListedEntry::RegularFile);
    }
    std::filesystem::remove(PathOf("Data/Objects/Boots.zef"));
    {
        const PlatFolderListingLookup lookup;
        EXPECT_EQ(PlatFolderListingEntry(PathOf("Data/Objects").c_str(), "Boots.zef"), PlatListedEntry::Unknown);
    }
}

TEST_F(PlatFolderListingTest, AFolderChangedJustNowIsReadAgainAtEveryQuestion)
{
    WriteText("Fresh.txt", "x");
    // Dated a little ahead, so that no pause of a busy machine lets it settle before the question.
    std::filesystem::last_write_time(m_dir, std::filesystem::file_time_type::clock::now() + std::chrono::minutes(1));
    const size_t keptBefore = PlatFolderListingsKept();
    EXPECT_EQ(Find(m_dir, "fresh.TXT"), "Fresh.txt");
    EXPECT_EQ(PlatFolderListingsKept(), keptBefore);
    EXPECT_EQ(Find(PathOf("Fresh.txt"), "x"), ""); // a file is no folder
    EXPECT_EQ(Find(PathOf("none"), "x"), "");
}

// A stamp in whole seconds may come from a file system that keeps no finer time, and settles
// for seconds; a finer stamp settles within a fraction of a second.
TEST_F(PlatFolderListingTest, AWholeSecondStampSettlesLaterThanAFinerOne)
{
    struct Case
    {
        int64_t AgoMilliseconds;
        long Nanoseconds; // of the stamp's second
        bool Kept;
    };
    int made = 0;
    for (const Case& c :
         {Case{1500, 0, false}, Case{5000, 0, true}, Case{1500, 250000000, true}, Case{60000, 1, true}}) {
        const std::string folder = PathOf("folder" + std::to_string(made++));
        std::filesystem::create_directory(folder);
        std::ofstream(folder + "/Kept.txt") << "x";
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        const auto second = time_t((int64_t(now.tv_sec) * 1000 - c.AgoMilliseconds) / 1000);
        const timespec times[2] = {{second, c.Nanoseconds}, {second, c.Nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
        const size_t keptBefore = PlatFolderListingsKept();
        EXPECT_EQ(Find(folder, "kept.TXT"), "Kept.txt");
        EXPECT_EQ(PlatFolderListingsKept(), keptBefore + (c.Kept ? 1 : 0))
            << c.AgoMilliseconds << " ms ago, " << c.Nanoseconds << " ns";
    }
}

} // namespace
