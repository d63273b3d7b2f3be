// Mesa's shader cache folder is tried before the first OpenGL context: a folder that cannot be
// made or written turns the cache off with one notice, and the window still opens.
#include "engine/platform/window/PlatShaderCache.h"
#include "engine/platform/window/PlatWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// Sets or clears environment variables for one test and puts them back after.
class ScopedEnvironment
{
public:
    void Set(const char* name, const char* value)
    {
        // The one-character text "\x01" marks a variable that was not set, which an empty string
        // could not do, as a variable may be set and empty. The old value is copied before setenv
        // or unsetenv runs, since the pointer from getenv may not survive the change.
        if (m_Saved.emplace_back(name, std::getenv(name) ? std::string(std::getenv(name)) : std::string("\x01"));
            value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Going backwards matters when a test sets one name twice: the oldest saved value is
        // written last and wins. XDG_CACHE_HOME, for one, is cleared in SetUp and may be set again
        // by the test.
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it) {
            if (it->second == "\x01")
                unsetenv(it->first.c_str());
            else
                setenv(it->first.c_str(), it->second.c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_Saved;
};

// Gives each test an empty folder as HOME and none of the variables that could lead the search
// elsewhere. The tests then set single variables through m_Environment, whose destructor puts the
// caller's values back after TearDown has removed the folder.
class PlatShaderCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name keeps the folders of different tests apart, and what an earlier run left
        // under the same name is removed before use.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("shader-cache-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR",
                                 "MESA_GLSL_CACHE_DIR", "XDG_CACHE_HOME"})
            m_Environment.Set(name, nullptr);
        m_Environment.Set("HOME", m_Folder.c_str());
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }
    // A path whose parent is a regular file: no folder can ever be made there.
    std::string UnderAFile()
    {
        const std::filesystem::path file = m_Folder / "a-file";
        std::FILE* f = std::fopen(file.c_str(), "w");
        if (f != nullptr)
            std::fclose(f);
        // The failure does not rest on folder permissions, which would not stop root.
        return (file / "cache").string();
    }
    // An unset variable and an empty one both read as "".
    static std::string Env(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }

    std::filesystem::path m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_F(PlatShaderCache, TheFolderIsFoundAsMesaFindsIt)
{
    // The variables are added without clearing the earlier ones, so each step also shows that the
    // new one outranks those before it.
    EXPECT_EQ(PlatMesaShaderCacheFolder(), m_Folder.string() + "/.cache/mesa_shader_cache");
    m_Environment.Set("XDG_CACHE_HOME", "/somewhere");
    EXPECT_EQ(PlatMesaShaderCacheFolder(), "/somewhere/mesa_shader_cache");
    m_Environment.Set("MESA_SHADER_CACHE_DIR", "/elsewhere");
    EXPECT_EQ(PlatMesaShaderCacheFolder(), "/elsewhere");
    m_Environment.Set("MESA_SHADER_CACHE_DISABLE", "true");
    EXPECT_EQ(PlatMesaShaderCacheFolder(), "");
}

TEST_F(PlatShaderCache, AWritableFolderKeepsTheCache)
{
    EXPECT_EQ(PlatDisableUnwritableShaderCache(), "");
    EXPECT_EQ(Env("MESA_SHADER_CACHE_DISABLE"), "");
    EXPECT_TRUE(std::filesystem::is_directory(m_Folder / ".cache/mesa_shader_cache")) << "made when missing";
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder / ".cache/mesa_shader_cache")) << "the probe is gone";
}

TEST_F(PlatShaderCache, AFolderThatCannotBeMadeTurnsTheCacheOff)
{
    const std::string folder = UnderAFile();
    m_Environment.Set("MESA_SHADER_CACHE_DIR", folder.c_str());
    const std::string notice = PlatDisableUnwritableShaderCache();
    EXPECT_NE(notice.find(folder), std::string::npos) << notice;
    EXPECT_EQ(Env("MESA_SHADER_CACHE_DISABLE"), "true");
    EXPECT_EQ(Env("MESA_GLSL_CACHE_DISABLE"), "true");
    // The first call set the disabling variables, so the second has no folder left to try.
    EXPECT_EQ(PlatDisableUnwritableShaderCache(), "") << "off already: nothing more to say";
}

TEST_F(PlatShaderCache, AFolderThatTakesNoWritesTurnsTheCacheOff)
{
    // A file size limit of one block stands in for a full disk: the probe's writes are refused.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error that the probe can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    const bool takes = PlatFolderTakesWrites(m_Folder.string(), &reason);
    // The limit holds for the whole process, so it is lifted before the checks, whose output may
    // itself go to a file.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(takes);
    EXPECT_NE(reason.find("takes no writes"), std::string::npos) << reason;
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder)) << "the probe is gone";
}

TEST_F(PlatShaderCache, TheWindowOpensWithTheCacheOffAndSaysSo)
{
    const std::string folder = UnderAFile();
    m_Environment.Set("MESA_SHADER_CACHE_DIR", folder.c_str());
    PlatWindow window;
    PlatWindow::Options options;
    options.width = 32;
    options.height = 32;
    options.hidden = true;
    ASSERT_TRUE(window.Open(options)) << window.LastError();
    // The test does not call the folder check itself: the notice has to come from Open.
    EXPECT_NE(window.OpenNotice().find("without a shader cache"), std::string::npos) << window.OpenNotice();
    window.Clear(0.0f, 0.0f, 0.0f, 1.0f);
}

} // namespace
