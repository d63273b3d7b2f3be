/*
 * Checks the path helpers against real entries in a temporary folder: telling files from folders,
 * finding an entry whatever the case of its name, renaming, removing, and deciding whether a path
 * stays below a root. A test starts with an empty folder of its own, so an entry is there only if
 * the test made it. Where a helper fails, the tests also look at what it left behind, on disk or
 * in the output string.
 */
#include "engine/platform/fs/PlatPaths.h"

#include "tests/engine/platform/fs/TempFolder.h"

namespace {
using PlatPathsTest = TempFolderTest;
}

TEST_F(PlatPathsTest, ExistsAndIsFolderTellFilesFromFolders)
{
    WriteText("file.txt", "x");
    std::filesystem::create_directory(PathOf("Sub"));
    EXPECT_TRUE(PlatPathExists(PathOf("file.txt").c_str()));
    EXPECT_FALSE(PlatIsFolder(PathOf("file.txt").c_str()));
    EXPECT_TRUE(PlatPathExists(PathOf("Sub").c_str()));
    EXPECT_TRUE(PlatIsFolder(PathOf("Sub").c_str()));
    EXPECT_FALSE(PlatPathExists(PathOf("none").c_str()));
    EXPECT_FALSE(PlatIsFolder(PathOf("none").c_str()));
    // A file standing where a folder is needed makes the whole path missing.
    EXPECT_FALSE(PlatPathExists(PathOf("file.txt/inner").c_str()));
}

TEST_F(PlatPathsTest, FindsAnEntryWhateverItsCase)
{
    WriteText("Level01.XML", "x");
    std::filesystem::create_directory(PathOf("Textures"));
    struct Case
    {
        const char* asked;
        const char* found; // nullptr: no entry
    };
    // The last two rows ask for one letter less and one letter more than the entry has, so a match
    // on the beginning of a name is not enough.
    const Case cases[] = {
        {"level01.xml", "Level01.XML"}, {"LEVEL01.XML", "Level01.XML"}, {"Level01.XML", "Level01.XML"},
        {"textures", "Textures"},       {"level01.xm", nullptr},        {"level01.xmlx", nullptr},
    };
    for (const Case& c : cases) {
        // Preset so that a miss shows the output string is left as it was.
        std::string entry = "untouched";
        bool found = PlatFindEntryIgnoringCase(m_dir.c_str(), c.asked, entry);
        EXPECT_EQ(found, c.found != nullptr) << c.asked;
        EXPECT_EQ(entry, c.found ? c.found : "untouched") << c.asked;
    }
    std::string entry;
    EXPECT_FALSE(PlatFindEntryIgnoringCase(PathOf("missing").c_str(), "x", entry));
}

TEST_F(PlatPathsTest, RenameReplacesTheTargetAndRemoveDeletes)
{
    WriteText("new.tmp", "new");
    WriteText("bank.xml", "old");
    EXPECT_TRUE(PlatRenameFile(PathOf("new.tmp").c_str(), PathOf("bank.xml").c_str()));
    EXPECT_EQ(ReadText("bank.xml"), "new");
    EXPECT_FALSE(PlatPathExists(PathOf("new.tmp").c_str()));
    // The source is gone after the first rename, so this one fails; the remove below still finds
    // bank.xml, so the failure did not cost the target.
    EXPECT_FALSE(PlatRenameFile(PathOf("new.tmp").c_str(), PathOf("bank.xml").c_str()));

    EXPECT_TRUE(PlatRemoveFile(PathOf("bank.xml").c_str()));
    EXPECT_FALSE(PlatPathExists(PathOf("bank.xml").c_str()));
    EXPECT_FALSE(PlatRemoveFile(PathOf("bank.xml").c_str()));
}

TEST_F(PlatPathsTest, StaysInsideRefusesClimbingOutEvenBelowAMissingFolder)
{
    std::filesystem::create_directories(PathOf("root/inside"));
    // This link leads from root to the folder above it, so "up/escape.txt" gets out without any
    // ".." in the name asked for.
    std::filesystem::create_directory_symlink("..", PathOf("root/up"));
    const std::string root = PathOf("root");
    struct StaysInsideCase
    {
        const char* name;
        bool inside;
    };
    // "missing/../../escape.txt" goes one folder down and two up, ending beside root. That has to
    // be worked out from the name, as the missing folder cannot be resolved on disk.
    const StaysInsideCase cases[] = {
        {"inside", true},
        {"inside/new.txt", true},
        {"missing/new.txt", true},
        {"missing/../../escape.txt", false},
        {"inside/../../escape.txt", false},
        {"up/escape.txt", false},
        {"missing/more/../../../escape.txt", false},
    };
    for (const StaysInsideCase& c : cases)
        EXPECT_EQ(PlatPathStaysInside(root.c_str(), (root + "/" + c.name).c_str()), c.inside) << c.name;
}
