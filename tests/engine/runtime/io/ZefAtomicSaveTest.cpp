/*
 * Checks that a save either replaces the whole target or leaves it as it was, with no temporary
 * file staying behind. Each test works in its own temporary folder and lists it afterwards, so a
 * leftover shows up as an extra name, while a capture object counts the errors reported on the
 * way.
 */
#include "engine/runtime/io/ZefAtomicSave.h"

#include "tests/engine/runtime/io/StreamTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace streamtest;

namespace {

class AtomicSave : public TempFolderTest
{
protected:
    // Sorted because a directory iterator promises no order. Subfolders are listed by name but not
    // entered.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A save and a cache file (not flushed to the device first) are replaced alike.
using Saver = ZefResult (*)(const char*, const void*, size_t, const char*);
constexpr Saver kSavers[] = {&ZefSaveFileAtomically, &ZefSaveCacheFileAtomically};

TEST_F(AtomicSave, ReplacesTheFileAndLeavesNothingElse)
{
    for (Saver save : kSavers) {
        WriteFile("save.bin", "old contents");
        const std::string bytes = "new";
        // Made inside the loop, so each saver is judged by its own reports.
        ErrorReportCapture capture;
        EXPECT_EQ(save("save.bin", bytes.data(), bytes.size(), "Test"), S_OK);
        EXPECT_EQ(ReadFile("save.bin"), "new");
        EXPECT_EQ(Entries(), std::vector<std::string>{"save.bin"});
        EXPECT_EQ(capture.Count(), 0);
    }
}

TEST_F(AtomicSave, MakesAFileThatDidNotExistAndTakesNoBytes)
{
    // A null pointer is accepted only because the size is 0; with size 1 it is refused as an
    // invalid argument.
    EXPECT_EQ(ZefSaveFileAtomically("empty.bin", nullptr, 0, "Test"), S_OK);
    EXPECT_TRUE(fs::exists("empty.bin"));
    EXPECT_EQ(fs::file_size("empty.bin"), 0u);
}

TEST_F(AtomicSave, AMissingFolderIsReportedAndCreatesNothing)
{
    ErrorReportCapture capture;
    EXPECT_EQ(ZefSaveFileAtomically("no/such/save.bin", "x", 1, "Test"), ZEF_E_OPENFAILED);
    // The expected text leaves the quote open after the dot: the reported name starts with the
    // target's path and goes on from there.
    EXPECT_EQ(capture.Occurrences("Test: cannot create 'no/such/save.bin."), 1);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(AtomicSave, AFailedRenameKeepsWhatWasThereAndRemovesTheTemporaryFile)
{
    // A folder of the target's name cannot be replaced by a file.
    fs::create_directory("target");
    WriteFile("target/inside.txt", "kept");
    for (Saver save : kSavers) {
        ErrorReportCapture capture;
        // This fails later than a missing folder does: the report speaks of writing, not creating,
        // and the code is E_FAIL instead of ZEF_E_OPENFAILED.
        EXPECT_EQ(save("target", "x", 1, "Test"), E_FAIL);
        EXPECT_EQ(capture.Occurrences("Test: writing 'target' failed"), 1);
        EXPECT_EQ(ReadFile("target/inside.txt"), "kept");
        EXPECT_EQ(Entries(), std::vector<std::string>{"target"});
    }
}

TEST_F(AtomicSave, RefusesMissingArguments)
{
    EXPECT_EQ(ZefSaveFileAtomically(nullptr, "x", 1, "Test"), E_INVALIDARG);
    EXPECT_EQ(ZefSaveFileAtomically("", "x", 1, "Test"), E_INVALIDARG);
    EXPECT_EQ(ZefSaveFileAtomically("a.bin", nullptr, 1, "Test"), E_INVALIDARG);
    // Arguments are refused before anything is created, so not even a temporary file appears.
    EXPECT_TRUE(Entries().empty());
}

} // namespace
