// The project file reader, on good and on broken files.
#include "engine/sound/banks/SoundProjectFile.h"
#include "engine/sound/support/SoundFile.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Runs the project reader over bytes held in a memory file and returns its answer; the tests use
// it on good projects, repeated indexes and damaged files. The memory files last only for the
// call, so the names in the project have to be its own copies. A project read with groups keeps
// them until SoundFreeProjectGroups is called. After a refusal, or with no groups, Groups is null.
bool SoundReadProjectBytes(const SoundBytes& bytes, SoundProject* project)
{
    SoundMemoryFiles files;
    files.Put("p.cpd", bytes);
    SoundFile file;
    EXPECT_TRUE(file.Open("p.cpd"));
    return SoundReadProject(file, "p.cpd", project);
}

TEST(SoundProjectFile, ReadsTheGlobalValuesAndNamesGroupsByIndex)
{
    SoundTestProject source;
    source.Handedness = 1;
    source.DistanceScale = 2.0f;
    source.DopplerFactor = 0.5f;
    source.HFReference = 4000;
    source.GroupCount = 3;
    source.Groups = {{2, "music"}, {0, "sfx"}, {1, ""}, {2, "ambience"}};
    source.GroupCount = 3;
    // Four records for three groups: the record count is the group count, so the fourth is never read.
    SoundProject project;
    ASSERT_TRUE(SoundReadProjectBytes(SoundWriteProject(source), &project));
    EXPECT_EQ(project.Handedness, 1);
    EXPECT_EQ(project.DistanceScale, 2.0f);
    EXPECT_EQ(project.DopplerFactor, 0.5f);
    EXPECT_EQ(project.HFReference, 4000);
    ASSERT_EQ(project.GroupCount, 3);
    EXPECT_STREQ(project.Groups[0].Name, "sfx");
    EXPECT_EQ(project.Groups[1].Name, nullptr);
    // Groups are placed by index, not by file order. Had the fourth record been read, "ambience"
    // would have replaced this name, since the last name for an index wins.
    EXPECT_STREQ(project.Groups[2].Name, "music");
    EXPECT_EQ(project.Groups[2].Volume, 0);
    SoundFreeProjectGroups(&project);
}

TEST(SoundProjectFile, AnIndexGivenTwiceKeepsItsLastName)
{
    SoundTestProject source;
    source.GroupCount = 2;
    source.Groups = {{1, "first"}, {1, "second"}};
    SoundProject project;
    ASSERT_TRUE(SoundReadProjectBytes(SoundWriteProject(source), &project));
    // Both records name group 1, so group 0 exists but has no name.
    EXPECT_EQ(project.Groups[0].Name, nullptr);
    EXPECT_STREQ(project.Groups[1].Name, "second");
    SoundFreeProjectGroups(&project);
}

TEST(SoundProjectFile, NamesFlagWithoutGroupsReadsNothingMore)
{
    SoundTestProject source;
    SoundProject project;
    ASSERT_TRUE(SoundReadProjectBytes(SoundWriteProject(source), &project));
    EXPECT_EQ(project.GroupCount, 0);
    EXPECT_EQ(project.Groups, nullptr);
}

struct BrokenProject
{
    const char* Name;
    std::function<void(SoundBytes&)> Break;
};

TEST(SoundProjectFile, BrokenFilesAreRefusedWithAReason)
{
    SoundTestProject source;
    source.GroupCount = 2;
    source.Groups = {{0, "sfx"}, {1, "music"}};
    const SoundBytes good = SoundWriteProject(source);
    // The group count is at byte 32, the first record's index at 36, its name length at 40 and its
    // text at 44. A cut at 35 thus breaks the header, and one at 40 leaves an index with no length
    // after it.
    const BrokenProject cases[] = {
        {"empty", [](SoundBytes& b) { b.clear(); }},
        {"header cut", [](SoundBytes& b) { b.resize(35); }},
        {"wrong magic", [](SoundBytes& b) { b[3] = '1'; }},
        {"higher minor version", [](SoundBytes& b) { b[5] = 2; }},
        {"lower major version", [](SoundBytes& b) { b[7] = 1; }},
        {"record cut", [](SoundBytes& b) { b.resize(40); }},
        {"name cut", [](SoundBytes& b) { b.resize(b.size() - 2); }},
        {"index equal to the count", [](SoundBytes& b) { b[36] = 2; }},
        {"huge group count", [](SoundBytes& b) { b[32] = b[33] = b[34] = b[35] = 0xFF; }},
        {"huge unnamed group count",
         [](SoundBytes& b) {
             // With names off there is no record that could run out of bytes, so the count itself
             // has to be refused.
             b[4] = 0;
             b[32] = b[33] = b[34] = b[35] = 0xFF;
         }},
        {"huge name length", [](SoundBytes& b) { b[40] = b[41] = b[42] = b[43] = 0xFF; }},
    };
    for (const BrokenProject& c : cases) {
        SoundBytes bytes = good;
        c.Break(bytes);
        ErrorReportCapture errors;
        SoundProject project;
        EXPECT_FALSE(SoundReadProjectBytes(bytes, &project)) << c.Name;
        // Nothing may be kept even when the first record was whole, as in the case that cuts the
        // last name.
        EXPECT_EQ(project.Groups, nullptr) << c.Name;
        EXPECT_EQ(errors.Occurrences("project \"p.cpd\" refused"), 1) << c.Name;
    }
}
} // namespace
