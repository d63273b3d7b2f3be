#pragma once
// Waiting until files' last changes lie far enough behind the clock to be trusted as they are
// (PlatFileIdentitySettled): the clock has to move on, and the file system reports when it has.
#include "engine/platform/fs/PlatFileIdentity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// The identity of the file at path (a failed expectation when it cannot be opened).
inline PlatFileIdentity FileIdentityAt(const std::string& path)
{
    PlatFileIdentity identity;
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        EXPECT_TRUE(PlatGetFileIdentity(file, &identity)) << path;
        std::fclose(file);
    }
    return identity;
}

// Returns once every file is settled (or after half a minute, for the test to fail on).
inline void WaitUntilFilesSettled(const std::vector<std::string>& paths)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (const std::string& path : paths)
        while (!PlatFileIdentitySettled(FileIdentityAt(path)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
