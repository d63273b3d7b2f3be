/*
 * Checks a network log whose lines go both to the engine's info log and to a file in the user
 * folder. The fixture points that folder at a scratch folder, sets the task manager's time to
 * 12340 and starts the service by adding it as a task. The tests then compare the text caught from
 * the info log, the bytes of the file and the names of the Net_ files left behind. The log switch
 * and the folder override outlive a service, so TearDown sets both again after the tasks are gone.
 * The naming of the file after its host is tested by itself, with no service running.
 */
#include "code/brantle/devtools/NetworkDebugService.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A folder of its own in the system's temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp replaces the six X's in place, so it needs a writable buffer and not a literal.
        // If it fails, m_Path stays empty and the destructor has nothing to remove.
        std::string pattern = (std::filesystem::temp_directory_path() / "netlogXXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the "\r\n" line ends as they are on disk. A file that can't be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A task manager at a known time, the log's folder of its own, and the switch as the test sets it.
class NetworkDebugServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This has to come before Start, because the service has already made its file by the time
        // Start returns.
        ZefSetUserFolderOverride(m_Folder.Path());
        EXPECT_EQ(m_Kernel.m_Manager->ResetTime(12340), S_OK);
    }
    void TearDown() override
    {
        // The service is cleaned up while its folder is still there; the folder goes later, with
        // the fixture's members.
        m_Kernel.m_Manager->RemoveAllTasks();
        NetworkDebugService::SetLogOption(false);
        ZefSetUserFolderOverride("");
    }
    ZefPtr<NetworkDebugService> Start(bool option)
    {
        // The switch is set before the service is created and added, since the tests expect the
        // log to be on or off as soon as this returns.
        NetworkDebugService::SetLogOption(option);
        ZefPtr<NetworkDebugService> service(
            static_cast<NetworkDebugService*>(NetworkDebugService::sClass.CreateInstance()));
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function
        // returning a pointer can't do.
        EXPECT_NE(m_Kernel.m_Manager->AddTask(service.Get()), kNoTask);
        return service;
    }
    std::vector<std::string> LogFiles() const
    {
        std::vector<std::string> names;
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test; a file such as "blocked" is passed over.
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
            if (entry.path().filename().string().rfind("Net_", 0) == 0)
                names.push_back(entry.path().filename().string());
        // A directory is walked in no set order, so the names are sorted to make comparisons
        // repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before the kernel and so destroyed after it: the folder outlasts whatever the
    // kernel still holds.
    ScratchFolder m_Folder;
    KernelFixtureBase m_Kernel;
};

TEST_F(NetworkDebugServiceTest, LinesNameTheFileTheLineAndTheTime)
{
    ZefPtr<NetworkDebugService> service = Start(true);
    InfoLogCapture info;
    // Log and the typed calls put two tabs before their text, WriteLogLine one. The last argument
    // chooses between the task time, "[12340]", and "[-]".
    service->Log("some\\folder/N", 611, "T");
    service->WriteLogLine("N", 611, "T", false);
    // 4000000000 lies above the largest signed 32-bit value, 2147483647; printed as signed it
    // would come out as -294967296.
    service->LogUnsigned("N", 1, "Seed", 4000000000u, true);
    service->LogInt("N", 2, "Team", -3, false);
    service->LogFloat("N", 3, "Angle", 1.5f, true);
    service->LogVector("N", 4, "Where", XVector3{1.0f, -2.0f, 0.25f}, true);
    service->LogString("N", 5, "Who", "Grib", true);
    const std::string expected = "[12340] N(611):\t\tT\r\n"
                                 "[-] N(611):\tT\r\n"
                                 "[12340] N(1):\t\tSeed : 4000000000\r\n"
                                 "[-] N(2):\t\tTeam : -3\r\n"
                                 "[12340] N(3):\t\tAngle : 1.500000\r\n"
                                 "[12340] N(4):\t\tWhere : (1.000000,-2.000000,0.250000)\r\n"
                                 "[12340] N(5):\t\tWho : Grib\r\n";
    EXPECT_EQ(info.Text(), expected);
    const std::string file = ReadFile(service->GetLogFilePath());
    // The file also holds the lines written at start, so just its tail is compared. Without this
    // check a shorter file would make the unsigned subtraction below wrap round.
    ASSERT_GE(file.size(), expected.size());
    EXPECT_EQ(file.substr(file.size() - expected.size()), expected);
}

// A line names its source file without folders, whichever separator comes last in the path.
TEST_F(NetworkDebugServiceTest, TheFileNameIsCutAtTheLastSeparatorOfEitherKind)
{
    ZefPtr<NetworkDebugService> service = Start(true);
    // The second and third paths mix the separators both ways. In "code/brantle\\NetService.cpp" a
    // search that preferred the slash would leave "brantle\\NetService.cpp". A path ending in a
    // separator leaves an empty name, so its line reads "[-] (7):".
    const struct
    {
        const char* Path;
        const char* Name;
    } cases[] = {
        {"code\\brantle\\net\\NetService.cpp", "NetService.cpp"},
        {"code/brantle\\NetService.cpp", "NetService.cpp"},
        {"code\\brantle/NetService.cpp", "NetService.cpp"},
        {"NetService.cpp", "NetService.cpp"},
        {"folder\\", ""},
    };
    for (const auto& c : cases) {
        InfoLogCapture info;
        service->WriteLogLine(c.Path, 7, "T", false);
        EXPECT_EQ(info.Text(), std::string("[-] ") + c.Name + "(7):\tT\r\n") << c.Path;
    }
}

TEST_F(NetworkDebugServiceTest, WithoutTheSwitchNothingIsWrittenAndNoFileIsMade)
{
    // The temporary stream closes at the end of this statement, so the old file is complete on
    // disk before the service starts.
    std::ofstream(m_Folder.Path() + "/" + NetworkDebugService::MakeLogFileName("keep")) << "an older run";
    ZefPtr<NetworkDebugService> service = Start(false);
    EXPECT_FALSE(service->IsLogging());
    EXPECT_EQ(ZNGetNetworkLog(), nullptr);
    InfoLogCapture info;
    int evaluated = 0;
    // The increment shows whether the macro evaluates its argument; callers may therefore pass
    // costly expressions, but none whose side effects they rely on.
    ZN_NET_LOG_UNSIGNED("never", ++evaluated, true);
    EXPECT_EQ(evaluated, 0) << "a logging site builds nothing while the log is off";
    EXPECT_EQ(info.Text(), "");
    EXPECT_EQ(LogFiles(), std::vector<std::string>{NetworkDebugService::MakeLogFileName("keep")});
    EXPECT_EQ(ReadFile(m_Folder.Path() + "/" + NetworkDebugService::MakeLogFileName("keep")), "an older run");
}

TEST_F(NetworkDebugServiceTest, TheFileStartsWithTheInitialiseAndStartTimeLines)
{
    ZefPtr<NetworkDebugService> service = Start(true);
    ASSERT_TRUE(service->IsLogging());
    // The cast yields the address of the ZNNetworkLog part, which may differ from the address of
    // the whole service.
    ASSERT_EQ(ZNGetNetworkLog(), static_cast<ZNNetworkLog*>(service.Get()));
    ASSERT_EQ(LogFiles().size(), 1u);
    const std::string file = ReadFile(service->GetLogFilePath());
    // The text stops at the bracket, so the test doesn't depend on which line of the service's
    // source writes the entry.
    EXPECT_EQ(file.rfind("[12340] NetworkDebugService.cpp(", 0), 0u) << file;
    EXPECT_NE(file.find("):\t\tNetworkDebugService::Initialize\r\n[12340] NetworkDebugService.cpp("), std::string::npos)
        << file;
    EXPECT_NE(file.find("):\t\tRun at: "), std::string::npos) << file;
    EXPECT_NE(file.find("\n\r\n"), std::string::npos) << "the start line keeps its own line end";
}

TEST_F(NetworkDebugServiceTest, TheMacrosPassTheCallersFileAndLine)
{
    ZefPtr<NetworkDebugService> service = Start(true);
    InfoLogCapture info;
    // This holds just while the macro stands on the very next line; anything put between the two
    // makes the expected number wrong.
    const int line = __LINE__ + 1;
    ZN_NET_LOG_INT("Turn", 7, true);
    EXPECT_EQ(info.Text(), "[12340] NetworkDebugServiceTest.cpp(" + std::to_string(line) + "):\t\tTurn : 7\r\n");
}

TEST_F(NetworkDebugServiceTest, ASecondRunEmptiesTheLogAndACopyRunningBesideItTakesAnotherName)
{
    {
        ZefPtr<NetworkDebugService> first = Start(true);
        first->Log("N", 1, "first run");
        m_Kernel.m_Manager->RemoveAllTasks();
        EXPECT_EQ(ZNGetNetworkLog(), nullptr) << "the clean-up uninstalls the log";
    }
    ZefPtr<NetworkDebugService> second = Start(true);
    const std::string path = second->GetLogFilePath();
    EXPECT_EQ(ReadFile(path).find("first run"), std::string::npos);
    // While this one runs, another copy on the machine leaves its file alone.
    ZefPtr<NetworkDebugService> beside(static_cast<NetworkDebugService*>(NetworkDebugService::sClass.CreateInstance()));
    // Start isn't needed for this one: the switch is still on from the second run.
    ASSERT_NE(m_Kernel.m_Manager->AddTask(beside.Get()), kNoTask);
    EXPECT_NE(beside->GetLogFilePath(), path);
    // Three services have run, yet there are two files: the second took over the first one's file,
    // and this one added its own.
    EXPECT_EQ(LogFiles().size(), 2u);
    EXPECT_NE(ReadFile(path).find("Initialize"), std::string::npos);
}

TEST_F(NetworkDebugServiceTest, AnUnwritableFolderStillLogsToTheEngineLog)
{
    // A regular file where the log's folder would be: nothing can be opened there.
    const std::string blocked = m_Folder.Path() + "/blocked";
    // SetUp's override is replaced before Start, so the service looks for its folder under a path
    // that is a regular file.
    std::ofstream(blocked) << "x";
    ZefSetUserFolderOverride(blocked);
    ZefPtr<NetworkDebugService> service = Start(true);
    EXPECT_TRUE(service->IsLogging());
    EXPECT_EQ(service->GetLogFilePath(), "");
    InfoLogCapture info;
    ZN_NET_LOG("still here");
    EXPECT_NE(info.Text().find("still here"), std::string::npos);
}

struct HostNameCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    const char* Host;
    // 0 adds nothing to the name; another number follows the host, as in Net_gamebox3.log.
    int Copy;
    const char* File;
};

class LogFileNameTest : public ::testing::TestWithParam<HostNameCase>
{
};

// The host is cut at its first dot, put in lower case and stripped of characters other than
// letters, digits and hyphens. "My_Host Name!/../x" is cut to "My_Host Name!/" and ends as
// "myhostname". The 26 letters stop at "o", the fifteenth, and an empty or null host gives
// "unknown".
TEST_P(LogFileNameTest, KeepsFifteenCharactersOfTheHostsFirstLabel)
{
    EXPECT_EQ(NetworkDebugService::MakeLogFileName(GetParam().Host, GetParam().Copy), GetParam().File);
}

INSTANTIATE_TEST_SUITE_P(Names, LogFileNameTest,
                         ::testing::Values(HostNameCase{"Plain", "gamebox", 0, "Net_gamebox.log"},
                                           HostNameCase{"Domain", "Box-7.Example.COM", 0, "Net_box-7.log"},
                                           HostNameCase{"Odd", "My_Host Name!/../x", 0, "Net_myhostname.log"},
                                           HostNameCase{"Long", "abcdefghijklmnopqrstuvwxyz", 0,
                                                        "Net_abcdefghijklmno.log"},
                                           HostNameCase{"Empty", "", 0, "Net_unknown.log"},
                                           HostNameCase{"Null", nullptr, 0, "Net_unknown.log"},
                                           HostNameCase{"Copy", "gamebox", 3, "Net_gamebox3.log"}),
                         [](const ::testing::TestParamInfo<HostNameCase>& info) { return info.param.Name; });

} // namespace
