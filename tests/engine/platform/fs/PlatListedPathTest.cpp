#include "engine/platform/fs/PlatListedPath.h"

#include "engine/platform/fs/PlatFolderListing.h"
#include "tests/engine/platform/fs/TempFolder.h"

#include <chrono>
#include <string>
#include <sys/stat.h>

namespace {

class PlatListedPathTest : public TempFolderTest
{
protected:
    // Data/Textures and the root are listed and kept; Data/Objects is not.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(PathOf("Data/Textures"));
        std::filesystem::create_directories(PathOf("Data/Objects"));
        WriteText("Data/Textures/Light.tga", "x");
        WriteText("Data/Objects/Gloves.zef", "x");
        WriteText("Data/File.txt", "x");
        std::filesystem::create_directory_symlink("Textures", PathOf("Data/Link"));
        ASSERT_EQ(mkfifo(PathOf("Data/Pipe").c_str(), 0600), 0);
        for (const std::string& folder : {m_dir, PathOf("Data"), PathOf("Data/Textures"), PathOf("Data/Objects")})
            std::filesystem::last_write_time(folder,
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        std::string entry;
        for (const std::string& folder : {m_dir, PathOf("Data"), PathOf("Data/Textures")})
            PlatFindInFolderListing(folder.c_str(), "none", entry);
        m_root = m_dir + "/";
    }
    PlatListedPath LookUp(const std::string& name) const
    {
        return PlatLookUpListedPath((m_root + name).c_str(), m_root.size());
    }

    std::string m_root;
};

} // namespace

TEST_F(PlatListedPathTest, AnswersOnlyWhatKeptListingsTellPartByPart)
{
    struct Case
    {
        const char* Name;
        PlatListedPath Listed;
    };
    const Case cases[] = {
        {"Data/Textures/Light.tga", PlatListedPath::RegularFile},
        {"Data/File.txt", PlatListedPath::RegularFile},
        // A miss anywhere along the name, every folder before it listed.
        {"Data/Textures/Missing.tga", PlatListedPath::Missing},
        {"Data/Missing/Light.tga", PlatListedPath::Missing},
        {"Missing/Textures/Light.tga", PlatListedPath::Missing},
        // What only the file system can tell.
        {"Data/textures/Light.tga", PlatListedPath::Unknown}, // another spelling
        {"Data/Textures/light.tga", PlatListedPath::Unknown},
        {"Data/Objects/Gloves.zef", PlatListedPath::Unknown}, // no listing kept
        {"Data/Objects/Missing.zef", PlatListedPath::Unknown},
        {"Data/Link/Light.tga", PlatListedPath::Unknown}, // a link on the way
        {"Data/Pipe", PlatListedPath::Unknown},
        {"Data/Textures", PlatListedPath::Unknown}, // a folder is no file
        {"Data/File.txt/Light.tga", PlatListedPath::Unknown},
        {"Data//File.txt", PlatListedPath::Unknown},
        {"Data/./File.txt", PlatListedPath::Unknown},
        {"Data/../Data/File.txt", PlatListedPath::Unknown},
        {"", PlatListedPath::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookUp(c.Name), c.Listed) << c.Name;
    // A root not ending in '/' names no folder to look in.
    EXPECT_EQ(PlatLookUpListedPath(PathOf("Data/File.txt").c_str(), m_dir.size()), PlatListedPath::Unknown);
}

// A file made or a name replaced after the listings were kept changes its folder, whose listing
// then answers nothing until it is read again.
TEST_F(PlatListedPathTest, AChangedFolderIsNotAnsweredFor)
{
    EXPECT_EQ(LookUp("Data/Textures/New.tga"), PlatListedPath::Missing);
    WriteText("Data/Textures/New.tga", "x");
    EXPECT_EQ(LookUp("Data/Textures/New.tga"), PlatListedPath::Unknown);
    EXPECT_EQ(LookUp("Data/Textures/Light.tga"), PlatListedPath::Unknown);

    std::filesystem::remove(PathOf("Data/File.txt"));
    std::filesystem::create_symlink("Textures/Light.tga", PathOf("Data/File.txt"));
    EXPECT_EQ(LookUp("Data/File.txt"), PlatListedPath::Unknown);
    EXPECT_EQ(LookUp("Missing.txt"), PlatListedPath::Missing) << "the root is unchanged";
}
