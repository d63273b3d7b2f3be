#pragma once
#include "engine/platform/fs/PlatFolderWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/vfs.h>

// A fresh folder under /tmp for each test, removed afterwards.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zef_platfs_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
    // Whether the folder lies on a file system a watch hears every change of (PlatFolderWatch.h).
    bool Watchable() const
    {
        struct statfs system = {};
        return statfs(m_dir.c_str(), &system) == 0 && PlatFileSystemReportsAllChanges(int64_t(system.f_type));
    }
    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_dir;
};
