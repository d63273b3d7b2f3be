// Where the program writes: the user's folders, or the one folder an override names.
#include "engine/runtime/base/ZefUserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rule is a plain function of its arguments, so the cases need no environment variables. An
// override is taken first, then an absolute XDG path, then the default below an absolute home;
// with none of them usable the result is empty.
TEST(ZefUserFolders, TheRuleNamesTheUsersFolders)
{
    using K = ZefUserFolderKind;
    struct Case
    {
        const char* Name;
        K Kind;
        const char* UserDir;
        const char* Xdg;
        const char* Home;
        const char* Expected;
    };
    // An override is the whole folder for whatever kind is asked, so "/tmp/run1/" gives
    // "/tmp/run1" with no program name added. XDG and home paths do get it, and a trailing slash
    // is never doubled: "/x/state/" gives "/x/state/brantle".
    const Case cases[] = {
        {"state below home", K::State, nullptr, nullptr, "/home/ann", "/home/ann/.local/state/brantle"},
        {"data below home", K::Data, nullptr, nullptr, "/home/ann/", "/home/ann/.local/share/brantle"},
        {"state from XDG", K::State, nullptr, "/x/state/", "/home/ann", "/x/state/brantle"},
        {"data from XDG", K::Data, nullptr, "/x/data", "/home/ann", "/x/data/brantle"},
        {"cache below home", K::Cache, nullptr, nullptr, "/home/ann", "/home/ann/.cache/brantle"},
        {"cache from XDG", K::Cache, nullptr, "/x/cache", "/home/ann", "/x/cache/brantle"},
        {"config below home", K::Config, nullptr, nullptr, "/home/ann", "/home/ann/.config/brantle"},
        {"config from XDG", K::Config, nullptr, "/x/config", "/home/ann", "/x/config/brantle"},
        {"relative XDG ignored", K::Data, nullptr, "rel/data", "/home/ann", "/home/ann/.local/share/brantle"},
        {"override wins", K::State, "/tmp/run1/", "/x/state", "/home/ann", "/tmp/run1"},
        {"empty override ignored", K::State, "", nullptr, "/home/ann", "/home/ann/.local/state/brantle"},
        {"nothing to go by", K::Data, nullptr, nullptr, nullptr, ""},
        {"relative home refused", K::Data, nullptr, nullptr, "ann", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZefComputeUserFolder(c.Kind, c.UserDir, c.Xdg, c.Home), c.Expected) << c.Name;
}

TEST(ZefUserFolders, MissingFoldersAreMadeForTheUserOnly)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zef_user_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    // Neither "deep" nor "er" exists yet, so the missing parent has to be made as well.
    ZefSetUserFolderOverride(root + "/deep/er/");
    std::string made;
    ASSERT_EQ(ZefMakeUserFolder(ZefUserFolderKind::Data, &made), S_OK);
    EXPECT_EQ(made, root + "/deep/er");
    struct stat st = {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The override was made as the Data folder, yet State gives the same path.
    EXPECT_EQ(ZefUserFolder(ZefUserFolderKind::State), made);
    // A file in the way is refused, not written over.
    ZefSetUserFolderOverride(root + "/deep/er/file");
    FILE* f = std::fopen((root + "/deep/er/file").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(ZefMakeUserFolder(ZefUserFolderKind::State, &made), E_FAIL);
    // The override is global state; left set, it would send later tests into a folder that is
    // about to be removed.
    ZefSetUserFolderOverride("");
    std::filesystem::remove_all(root);
}

} // namespace
