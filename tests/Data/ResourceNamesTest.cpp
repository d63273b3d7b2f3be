// Every graphical resource the game asks for by name is one its registered tables make: the list
// of names comes from the code and the data banks (tools/resourcenames.py), less the allow list
// whose every line says why a name has no table row; and no allowed name is in fact registered, so
// the allow list shrinks as resources are made.
#include "code/brantle/flow/GameResourceTables.h"
#include "engine/render/manager/XSceneBinSource.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The lines of what the resource-name tool prints for the command, each split at its tab.
std::vector<std::pair<std::string, std::string>> ToolLines(const std::string& command)
{
    const std::string run = "python3 '" ZEF_SOURCE_DIR "/tools/resourcenames.py' " + command +
                            " --source '" ZEF_SOURCE_DIR "' --data '" ZEF_SOURCE_DIR "/Data'";
    std::vector<std::pair<std::string, std::string>> lines;
    FILE* pipe = popen(run.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) != 0;)
        text.append(buffer, got);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << run;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        lines.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return lines;
}

// The game's tables registered with the graphical resource manager, as the program does at start.
class ResourceNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Resources = ZefGetGraphicalResourceManager();
        ASSERT_NE(m_Resources, nullptr);
        ASSERT_EQ(m_Resources->Initialise(nullptr), S_OK);
        ASSERT_EQ(ZNRegisterGameResourceTables(m_Resources), S_OK);
    }
    void TearDown() override
    {
        if (m_Resources != nullptr) {
            EXPECT_TRUE(ZefSucceeded(m_Resources->Shutdown()));
            EXPECT_TRUE(ZefSucceeded(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid)));
        }
    }
    XGraphicalResourceManager* Resources() { return m_Resources; }

    XGraphicalResourceManager* m_Resources = nullptr;
};

TEST_F(ResourceNamesTest, EveryResourceTheGameAsksForIsInItsTables)
{
    const auto asked = ToolLines("list");
    ASSERT_GT(asked.size(), 100u) << "the tool found the names of the code and the banks";
    for (const auto& [name, where] : asked)
        EXPECT_NE(Resources()->FindResource(name.c_str()), nullptr)
            << "\"" << name << "\" (asked for in " << where << ") is in no resource table";
}

TEST_F(ResourceNamesTest, NoAllowedNameIsInTheTables)
{
    for (const auto& [name, reason] : ToolLines("allowed"))
        EXPECT_EQ(Resources()->FindResource(name.c_str()), nullptr)
            << "\"" << name << "\" is made now: take it off tools/resourcenames_allow.txt";
}

} // namespace
