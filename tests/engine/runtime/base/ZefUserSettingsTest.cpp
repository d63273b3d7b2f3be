// The user's settings file: registry values by key path and value name, read from the config
// folder; broken lines are skipped and counted, anything but a small regular file is refused.
#include "engine/runtime/base/ZefUserSettings.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kKey = "SOFTWARE\\Quorvane\\Vorple";

// Parse returns S_FALSE when it had to skip lines but still keeps the good ones. Blank lines and
// comments do not count as skipped; the two that do are the one without an equals sign and the one
// without a name.
TEST(ZefUserSettings, ValuesAreFoundByKeyPathAndNameInAnyCase)
{
    ZefUserSettings settings;
    const std::string text = "# comment\r\n"
                             "; another\n"
                             "\n"
                             "  software\\quorvane\\VORPLE\\language =  FRE  \r\n"
                             "SOFTWARE\\Quorvane\\Vorple\\Volume=7\n"
                             "SOFTWARE\\Quorvane\\Vorple\\Language = GER\n" // the last line of a name wins
                             "no equals sign here\n"
                             " = no name\n"
                             "SOFTWARE\\Other\\Empty =";
    EXPECT_EQ(settings.Parse(text), S_FALSE);
    EXPECT_EQ(settings.GetSkippedLineCount(), 2u);
    // Five lines look like settings, but " = no name" is dropped and both Language lines share one
    // entry because case is ignored. That leaves Language, Volume and Empty.
    EXPECT_EQ(settings.GetCount(), 3u);
    std::string value;
    ASSERT_TRUE(settings.Get(kKey, "Language", &value));
    EXPECT_EQ(value, "GER");
    ASSERT_TRUE(settings.Get(kKey, "volume", &value));
    EXPECT_EQ(value, "7");
    // A name with nothing after the equals sign is present with an empty value, which differs from
    // a missing name, where Get returns false.
    ASSERT_TRUE(settings.Get("SOFTWARE\\Other", "Empty", &value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(settings.Get(kKey, "Missing", &value));
    EXPECT_FALSE(settings.Get(nullptr, "Language", &value));
    // Each Parse starts afresh: the values of the earlier text are gone afterwards.
    EXPECT_EQ(settings.Parse("a\\b = c"), S_OK);
    EXPECT_FALSE(settings.Get(kKey, "Language", &value));
}

TEST(ZefUserSettings, LongLinesAreIgnoredAndLongValuesCut)
{
    ZefUserSettings settings;
    // The six characters before the x's push this line over the limit, so it is skipped whole.
    const std::string longLine = std::string("K\\V = ") + std::string(ZefUserSettings::kMaxLineBytes, 'x');
    // This line fits the line limit, and only its value is too long. It is shortened and kept, and
    // not counted as skipped.
    const std::string longValue = std::string("K\\W = ") + std::string(500, 'y');
    EXPECT_EQ(settings.Parse(longLine + "\n" + longValue + "\n"), S_FALSE);
    EXPECT_EQ(settings.GetSkippedLineCount(), 1u);
    std::string value;
    EXPECT_FALSE(settings.Get("K", "V", &value));
    ASSERT_TRUE(settings.Get("K", "W", &value));
    EXPECT_EQ(value, std::string(ZefUserSettings::kMaxValueBytes, 'y'));
}

// Gives each test an empty temporary folder as the user folder, so the reader finds m_File there
// and never the real settings of whoever runs the tests.
class UserSettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zef_settings_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        ZefSetUserFolderOverride(m_Folder);
        m_File = m_Folder + "/" + kZefUserSettingsFileName;
    }
    void TearDown() override
    {
        ZefSetUserFolderOverride("");
        std::filesystem::remove_all(m_Folder);
    }
    std::string m_Folder;
    std::string m_File;
};

TEST_F(UserSettingsFileTest, TheFileOfTheConfigFolderIsRead)
{
    ZefUserSettings settings;
    // A missing file is no error: the result is S_FALSE, which still counts as success.
    EXPECT_EQ(ZefReadUserSettings(&settings), S_FALSE); // none yet
    std::ofstream(m_File) << "SOFTWARE\\Quorvane\\Vorple\\Language=SPA\n";
    ASSERT_EQ(ZefReadUserSettings(&settings), S_OK);
    std::string value;
    ASSERT_TRUE(settings.Get(kKey, "Language", &value));
    EXPECT_EQ(value, "SPA");
}

// Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so a
// reader that opened it that way would hang the test instead of failing it.
TEST_F(UserSettingsFileTest, AnythingButASmallRegularFileIsRefusedWithoutWaiting)
{
    struct Case
    {
        const char* Name;
        // A plain function pointer is enough because the lambdas capture nothing. It returns void,
        // as ASSERT_EQ needs inside the FIFO case.
        void (*Make)(const std::string& path);
        const char* Reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "not a regular file"},
        {"a huge file",
         [](const std::string& path) { std::ofstream(path) << std::string(ZefUserSettings::kMaxFileBytes + 1, '#'); },
         "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The previous case may have left a FIFO or a folder under this name, and remove_all takes
        // either, or nothing at all.
        std::filesystem::remove_all(m_File);
        c.Make(m_File);
        ZefUserSettings settings;
        // Loaded first so that the count of 0 below proves something: a refused file also clears
        // the values held before.
        ASSERT_EQ(settings.Parse("K\\V = old"), S_OK);
        ErrorReportCapture errors;
        EXPECT_EQ(ZefReadUserSettings(&settings), E_FAIL);
        EXPECT_EQ(errors.Count(), 1);
        EXPECT_NE(errors.Text().find(c.Reason), std::string::npos) << errors.Text();
        EXPECT_EQ(settings.GetCount(), 0u);
    }
}

} // namespace
