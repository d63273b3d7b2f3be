// The script service: level programs driven by messages, the script functions, permissions,
// timers, container edits and the fatal-error path.
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/debug/TelnetScriptScreen.h"
#include "engine/kernel/script/ScriptDebugConsole.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/math/ZefRandom.h"
#include "tests/engine/kernel/debug/DebugTestSupport.h"
#include "tests/engine/kernel/script/LuaChunkBytes.h"
#include "tests/engine/kernel/script/ScriptTestRecords.h"
#include "tests/support/InfoLogCapture.h"
#include "tests/support/KernelTestTasks.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The data folder the scripts are loaded from: a fresh temporary folder for the program.
std::string& DataFolder()
{
    // A function-local static, so the string is built by whichever caller comes first and does not
    // depend on the order in which globals are initialised. It stays empty until SetUp fills it,
    // and then ends in a slash, so callers append a bare file name.
    static std::string folder;
    return folder;
}

// Publishes one file storage over the temporary folder under both roles, default storage and
// installed data, before the first test and withdraws it after the last. Because both roles share
// a folder, a test can write a .lua or a .lub file in the same place and have it found. A test
// that publishes another installed storage has to put this one back, since the environment is set
// up once for the whole program and not per test.
class ScriptDataFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zef_scripts_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        DataFolder() = std::string(pattern) + "/";
        // The publisher keeps the storage's reference for as long as it is published.
        m_Storage = XFileStorage::Create(DataFolder().c_str());
        ZefPublishDefaultStorage(m_Storage.Get());
        ZefPublishInstalledDataStorage(m_Storage.Get());
    }
    void TearDown() override
    {
        // Undoes SetUp from the outside in: the installed-data role goes first, the default
        // storage is still published while ZefStorageCleanup runs, and the fixture's own reference
        // is dropped last, so the object outlives the calls above it.
        ZefPublishInstalledDataStorage(nullptr);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        m_Storage.Reset();
        std::string command = "rm -rf '" + DataFolder() + "'";
        // The status is taken and ignored: a temporary folder that could not be deleted is no
        // reason to fail the run.
        [[maybe_unused]] int status = std::system(command.c_str());
    }

private:
    ZefPtr<XFileStorage> m_Storage;
};
// Registering from a static initialiser gets the environment in before main starts the tests.
// GoogleTest takes ownership of the object and deletes it itself, so the pointer is kept merely to
// have something to initialise.
[[maybe_unused]] ::testing::Environment* const gScriptDataFolder =
    ::testing::AddGlobalTestEnvironment(new ScriptDataFolder);

// Replaces the file if it exists. The stream is a temporary, closed at the end of the statement,
// so the text is complete on disk when the function returns and a service can be started at once.
// Binary mode and a std::string carry zero bytes unchanged, which the precompiled chunks need. The
// name includes its extension, unlike the names in ScriptStartInfo.
void WriteScript(const std::string& name, const std::string& text)
{
    std::ofstream(DataFolder() + name, std::ios::binary) << text;
}

// The names known to the registry in these tests, ended by a null. A script can send a message
// only if its name is here: 'Not.Registered' is left out on purpose and gives "Message name not
// registered". A new message used by a level has to be added here, and to kHeard as well if the
// test wants to see it arrive.
const char* const kMessages[] = {
    "GameLogic.Turn.Started",
    "GameLogic.Turn.Ended",
    "GameLogic.PauseGame",
    "GameLogic.ArtilleryMode",
    "Camera.Disable",
    "CommentaryPanel.DebugText",
    "Rules.Fire",
    "Rules.Score",
    "Rules.NextTurn",
    "Test.Unhandled",
    "Script.Timer0",
    "Script.Timer1",
    "Script.Timer2",
    "Script.Timer3",
    "Script.Timer4",
    "Script.Timer5",
    "Script.Timer6",
    "Script.Timer7",
    "Script.Timer8",
    "Script.Timer9",
    nullptr,
};
// Messages that the service turns into calls of a global function, with each dot of the name
// replaced by an underscore: GameLogic.Turn.Ended calls GameLogic_Turn_Ended. No level here
// defines a function for Test.Unhandled, so it covers the case of a message nobody handles.
const char* const kEvents[] = {"GameLogic.Turn.Started", "GameLogic.Turn.Ended", "Test.Unhandled", nullptr};
// Ten names, which matches the ten timers a script can have running at once: in the timer test the
// eleventh StartTimer ends the script.
const char* const kTimers[] = {"Script.Timer0", "Script.Timer1", "Script.Timer2", "Script.Timer3",
                               "Script.Timer4", "Script.Timer5", "Script.Timer6", "Script.Timer7",
                               "Script.Timer8", "Script.Timer9", nullptr};
// What the listener records. The turn messages are absent, so the ones a test sends itself do not
// show up in Heard. CommentaryPanel.DebugText is the error message set in Info, so a script that
// is ended leaves an entry here too.
const char* const kHeard[] = {
    "GameLogic.PauseGame", "GameLogic.ArtilleryMode", "Camera.Disable", "CommentaryPanel.DebugText", "Rules.Fire",
    "Rules.Score",         "Rules.NextTurn",          nullptr};

// Holds a small game around one script service. StartLevel writes the level, makes a new service
// and starts it; Send plays a game event to it; what the script does in return is read in three
// places: Heard for the messages it sent, m_Screen for the lines the service showed, and the
// service's echo text. The data resources are the script's shared state and keep their values over
// several StartLevel calls within one test, as nothing but the destructor resets them.
class ScriptServiceTest : public ::testing::Test, public KernelFixtureBase
{
protected:
    // Uses EXPECT throughout because GoogleTest's ASSERT macros return from the function, which
    // does not compile in a constructor. A failure here is therefore reported while the test body
    // still runs.
    ScriptServiceTest()
    {
        m_Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        m_Relay = static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance());
        m_Manager->AddTask(m_Registry.Get());
        m_Manager->AddTask(m_Relay.Get());
        // Has to come before the loop below: Id looks each name up in the registry, and the lookup
        // is expected to find it.
        EXPECT_EQ(m_Registry->RegisterMessages(kMessages), S_OK);

        // The rest of the game: a logic entity that hears what the script sends.
        m_Listener = MakeTask<LogicAlpha>("listener");
        m_Listener->m_Log = false;
        m_Manager->AddTask(m_Listener.Get());
        // Registers the listener once per name in kHeard. Each holder is put in the vector first,
        // so that RegisterInterest has a place to write to, and stays there until the destructor
        // clears the vector.
        for (const char* const* name = kHeard; *name; ++name) {
            uint16_t id = Id(*name);
            m_Interests.emplace_back();
            EXPECT_EQ(m_Registry->RegisterInterest(m_Listener.Get(), &id, &m_Interests.back()), S_OK);
        }
        // Turns each message into one piece of text, its name and then "=" and the value if it
        // carries one: "Rules.Fire", "Rules.Score=0.5", "Camera.Disable=Track". A pointer message
        // is read as a zero-terminated string, which holds for what SendStringMessage and the
        // error message deliver here. That text is appended to the std::string and not printed
        // into value, as it may be longer than 63 characters. The copy is made during delivery, so
        // nothing depends on the pointer afterwards.
        m_Listener->m_OnMessage = [this](auto*, TaskMessage* message) {
            const char* name = nullptr;
            EXPECT_EQ(m_Registry->GetMessageName(message->GetId(), &name), S_OK);
            std::string heard = name ? name : "?";
            char value[64] = "";
            if (auto* f = dynamic_cast<FloatMessage*>(message))
                std::snprintf(value, sizeof value, "=%g", f->GetValue());
            else if (auto* i = dynamic_cast<IntMessage*>(message))
                std::snprintf(value, sizeof value, "=%d", i->GetValue());
            else if (auto* p = dynamic_cast<PointerMessage*>(message))
                heard += "=" + std::string(reinterpret_cast<const char*>(p->GetValue()));
            m_Heard.push_back(heard + value);
            return S_OK;
        };

        // The manager is shared by the tests of the program and not owned by the fixture. It is
        // initialised by the first test that needs it and emptied by each destructor, so the same
        // names can be added again for the next test.
        m_Data = ZefGetDataResourceManager();
        if (!m_Data->IsInitialised()) {
            EXPECT_EQ(m_Data->Initialise(), S_OK);
        }
        // One resource for each kind the script functions have to tell apart: signed, unsigned,
        // float, string, three floats, and containers of two types. The value of Flags lies above
        // the largest int32_t, so reading it through a signed type would give -16 and show up at
        // once.
        EXPECT_EQ(m_Data->AddResource(XString("Health"), int32_t(100), 1, 0), S_OK);
        EXPECT_EQ(m_Data->AddResource(XString("Flags"), uint32_t(0xFFFFFFF0u), 1, 0), S_OK);
        EXPECT_EQ(m_Data->AddResource(XString("Gravity"), 9.5f, 1, 0), S_OK);
        EXPECT_EQ(m_Data->AddResource(XString("Title"), "Brantle", 1, 0), S_OK);
        const float pos[3] = {1, 2, 3};
        EXPECT_EQ(m_Data->AddResource(XString("Pos"), pos, 1, 0), S_OK);
        ZefPtr<ScriptUnit> unit(static_cast<ScriptUnit*>(ScriptUnit::sClass.CreateInstance()));
        EXPECT_EQ(m_Data->AddResource(XString("UnitA"), unit.Get(), 1, 0), S_OK);
        // Gives UnitB a name of its own before it is added. ContainerEditsRunTheHooksWhenClosed
        // copies UnitB over UnitA and then reads this name back from UnitA.
        unit->m_Name = "second";
        EXPECT_EQ(m_Data->AddResource(XString("UnitB"), unit.Get(), 1, 0), S_OK);
        ZefPtr<ScriptWeapon> weapon(static_cast<ScriptWeapon*>(ScriptWeapon::sClass.CreateInstance()));
        EXPECT_EQ(m_Data->AddResource(XString("WeaponA"), weapon.Get(), 1, 0), S_OK);

        // The two libraries named in Info. They are loaded ahead of the level, which may call
        // Twice and Help but not replace them; Help is the function the redefinition test tries to
        // overwrite.
        WriteScript("stdlib.lua", "function Twice(x) return 2 * x end\n");
        WriteScript("lib_help.lua", "function Help() return 'help' end\n");
    }
    // The service goes first, while the registry, the data and the listener are still there for
    // it. The interests are dropped next, before the tasks they were registered with are removed
    // and released. The data manager lives on after the test, so Reset is what keeps this test's
    // resources out of the next one.
    ~ScriptServiceTest() override
    {
        m_Service.Reset();
        m_Interests.clear();
        m_Manager->RemoveAllTasks();
        m_Manager->ReleaseRemovedTasks();
        EXPECT_EQ(m_Data->Reset(), S_OK);
    }

    // FindMessage writes a signed number while messages are made with an unsigned one, hence the
    // cast. The start value of -1 means that a lookup which writes nothing gives 65535 besides the
    // failed expectation.
    uint16_t Id(const char* name)
    {
        int16_t id = -1;
        EXPECT_EQ(m_Registry->FindMessage(name, &id), S_OK);
        return uint16_t(id);
    }

    // Static, because the service takes a plain function and a user pointer, which is the fixture
    // itself. A line in any colour but 0 gets "!" in front, so "!FAIL: ..." in a test checks both
    // the text and that it was shown as an error. The newline after each line lets a test match
    // the end of a line too.
    static void Screen(void* user, int colour, const char* line)
    {
        auto* self = static_cast<ScriptServiceTest*>(user);
        self->m_Screen += std::string(colour ? "!" : "") + line + "\n";
    }

    // The settings shared by most tests, which take a copy and change one or two fields. Scripts
    // and libraries are given as names without folder or extension, separated by commas. The
    // fields are plain pointers: the arrays used here live as long as the program, and a test that
    // sets its own has to keep them alive while the service is being started.
    ScriptStartInfo Info()
    {
        ScriptStartInfo info;
        info.Libraries = "stdlib,lib_help";
        info.Scripts = "level";
        info.StartFunction = "Initialise";
        info.EventMessages = kEvents;
        info.TimerMessages = kTimers;
        info.ErrorMessage = "CommentaryPanel.DebugText";
        return info;
    }

    // Writes the level script and starts a new service with it.
    ZefResult StartLevel(const std::string& level, ScriptStartInfo info)
    {
        WriteScript("level.lua", level);
        // A second start within a test stands for the next match: the old service is taken out of
        // the task manager before its pointer is replaced, so just one service answers the
        // messages.
        if (m_Service) {
            EXPECT_EQ(m_Service->RemoveTask(), S_OK);
        }
        m_Service = static_cast<XScriptService*>(XScriptService::sClass.CreateInstance());
        m_Manager->AddTask(m_Service.Get());
        // Set before Start, because loading already writes lines such as "FILE level : Loaded OK"
        // and a failure to load is reported there as well.
        m_Service->SetScreenWriter(&Screen, this);
        // Cleared before Start and not after it, so the three records hold what the loading and
        // Initialise did, and nothing of an earlier start in the same test.
        m_Screen.clear();
        m_Heard.clear();
        m_Log.m_Text.clear();
        // The result speaks of loading. If the scripts cannot be found, parsed or run at their top
        // level, it is a failure; if Initialise itself raises an error, the result is still S_OK
        // and the service is stopped. Tests of Initialise therefore have to look at Stopped as
        // well.
        return m_Service->Start(info);
    }
    ZefResult StartLevel(const std::string& level) { return StartLevel(level, Info()); }

    // The receivers have run when this returns: tests read Heard and the echo text directly
    // afterwards, without a Pass in between. With a breakpoint set it returns only after the
    // console has continued the script.
    void Send(const char* name)
    {
        EXPECT_EQ(MessageRegistrationService::SendMessage(ZefNewMessage<TaskMessage>(Id(name))), S_OK);
    }

    // Joins the entries in order of arrival with ";" after each, so one comparison checks which
    // messages came, how often and in what order: "Rules.Fire;Rules.Score=0.75;". No messages give
    // an empty string.
    std::string Heard() const
    {
        std::string all;
        for (const std::string& h : m_Heard)
            all += h + ";";
        return all;
    }

    // Needs a service, so it can be called only after a StartLevel. A stopped service has ended
    // its script for good; a script at a breakpoint is another state.
    bool Stopped() const { return m_Service->GetRunState() == XScriptService::kStopped; }

    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<XMessageRelayService> m_Relay;
    ZefPtr<LogicAlpha> m_Listener;
    std::vector<MessageInterestHolder> m_Interests;
    // Borrowed from ZefGetDataResourceManager, so there is nothing to release.
    XDataResourceManager* m_Data = nullptr;
    ZefPtr<XScriptService> m_Service;
    std::vector<std::string> m_Heard;
    std::string m_Screen;
    // Collects the kernel log. The script error test looks here for "SCRIPT ERROR:", apart from
    // what the screen shows.
    KernelLogCapture m_Log;
};

// ---------------------------------------------------------------------------------------------

TEST_F(ScriptServiceTest, StartRunsInitialiseAndMessagesCallTheirDottedNames)
{
    // Initialise uses a function from each library, so the echo proves both were loaded before the
    // level ran. Twice(2) appears as 4.000000 because echo writes numbers with six decimals, and
    // several arguments are joined with nothing between them.
    const char* level = R"(
        function Initialise() echo('ready ', Twice(2), ' ', Help()) end
        function GameLogic_Turn_Ended() SendMessage('Rules.Fire') end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_EQ(m_Service->GetEchoText(), "ready 4.000000 help");
    // The three lines are searched for as one piece, which fixes the order as well: libraries in
    // the order listed, then the level.
    EXPECT_NE(m_Screen.find("FILE stdlib : Loaded OK\nFILE lib_help : Loaded OK\nFILE level : Loaded OK\n"),
              std::string::npos)
        << m_Screen;
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(Heard(), "Rules.Fire;");
    // A message without a global function of its name does nothing.
    Send("Test.Unhandled");
    EXPECT_EQ(Heard(), "Rules.Fire;");
    EXPECT_FALSE(Stopped());
    EXPECT_EQ(m_Service->GetSourceCount(), 3u);
    EXPECT_EQ(m_Service->GetSourceLine("level", 3),
              "        function GameLogic_Turn_Ended() SendMessage('Rules.Fire') end");
}

// A script that prints in a loop leaves its line once per call site and then only at the 10th,
// 100th, ... call from there, with the count: half a million prints leave a few hundred bytes in
// the log. Each call site counts for itself, and the values are joined as Lua's print joins them.
TEST_F(ScriptServiceTest, APrintingLoopLeavesALinePerCallSiteWithItsCount)
{
    InfoLogCapture log;
    const char* level = "function Initialise()\n"
                        "  for i = 1, 100000 do print('flood', i, true) end\n"
                        "  print('once', nil)\n"
                        "  for i = 1, 400000 do print('again and again and again and again') end\n"
                        "end\n";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    const std::string text = log.Text();
    EXPECT_LT(text.size(), 1200u) << text;
    std::vector<std::string> lines;
    // Splits the log at its line ends. A line end at the very end of the text adds no empty last
    // entry, since the next start equals the size and the loop stops. Without a final line end,
    // find gives npos, substr takes the rest and the last branch ends the loop.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    const std::vector<std::string> expected = {
        "flood\t1\ttrue",
        "flood\t10\ttrue    [printed 10 times from level:2]",
        "flood\t100\ttrue    [printed 100 times from level:2]",
        "flood\t1000\ttrue    [printed 1000 times from level:2]",
        "flood\t10000\ttrue    [printed 10000 times from level:2]",
        "flood\t100000\ttrue    [printed 100000 times from level:2]",
        "once\tnil",
        "again and again and again and again",
        "again and again and again and again    [printed 10 times from level:4]",
        "again and again and again and again    [printed 100 times from level:4]",
        "again and again and again and again    [printed 1000 times from level:4]",
        "again and again and again and again    [printed 10000 times from level:4]",
        "again and again and again and again    [printed 100000 times from level:4]",
    };
    EXPECT_EQ(lines, expected) << text;
}

// A message calls whatever function has its handler's name when it arrives: one the script
// defines later, redefines or removes, and after a restart the new level's.
TEST_F(ScriptServiceTest, MessagesCallTheHandlerTheirNameHasWhenTheyArrive)
{
    // The handler for Turn.Started does not exist at first, so that message does nothing. The
    // first Turn.Ended sets ended to 1 and defines it, and the next Turn.Started echoes "started
    // 1.000000". The second Turn.Ended sets it to nil, so the Turn.Started after that leaves the
    // echo as it was; had the old function been called, the text would read "started 2.000000".
    const char* level = R"(
        ended = 0
        function GameLogic_Turn_Ended()
            ended = ended + 1
            if ended == 1 then
                function GameLogic_Turn_Started() echo('started ', ended) end
            else
                GameLogic_Turn_Started = nil
            end
        end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(m_Service->GetEchoText(), "");
    Send("GameLogic.Turn.Ended");
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(m_Service->GetEchoText(), "started 1.000000");
    Send("GameLogic.Turn.Ended");
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(m_Service->GetEchoText(), "started 1.000000");
    EXPECT_FALSE(Stopped());
    // A new service with a new level: the handler has to be found in the new script, whatever the
    // service before it had looked up for the same message.
    ASSERT_EQ(StartLevel("function GameLogic_Turn_Started() echo('again') end"), S_OK) << m_Screen;
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(m_Service->GetEchoText(), "again");
}

TEST_F(ScriptServiceTest, TypedSendsCarryTheirValues)
{
    // The values show how numbers are converted: 0.5 is exact in a float, and -7.9 becomes -7
    // because the integer send cuts the fraction off toward zero, where rounding down would give
    // -8.
    const char* level = R"(
        function Initialise()
            SendFloatMessage('Rules.Score', 0.5)
            SendIntMessage('Rules.Score', -7.9)
            SendStringMessage('Camera.Disable', 'Track')
        end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_EQ(Heard(), "Rules.Score=0.5;Rules.Score=-7;Camera.Disable=Track;");
}

TEST_F(ScriptServiceTest, EveryPermissionRuleIsEnforced)
{
    // One script call under one set of rules. Denial holds the text expected after "!FAIL: ", and
    // null means that the call must go through.
    struct Case
    {
        const char* Name;
        std::vector<const char*> DeniedMessages;
        std::vector<const char*> DeniedData;
        const char* Code;
        const char* Denial; // null: allowed
    };
    // A bare name refuses the message or data outright, while "name,value" refuses it only when
    // the value fits: with "Rules.Score,3" sending 3 is refused, 4 passes, and a plain
    // SendMessage, which has no value, passes too. The value may hold * as a wildcard, so "T*k"
    // fits Track and "*x*" does not. Rules in second and third place make sure the list is read
    // beyond its first entry. For data, a bare name covers both reading and writing.
    const Case cases[] = {
        {"a denied message",
         {"GameLogic.PauseGame"},
         {},
         "SendMessage('GameLogic.PauseGame')",
         "GameLogic.PauseGame : Message permission denied"},
        {"the second rule as well",
         {"GameLogic.PauseGame", "GameLogic.ArtilleryMode"},
         {},
         "SendMessage('GameLogic.ArtilleryMode')",
         "GameLogic.ArtilleryMode : Message permission denied"},
        {"a rule with the value used",
         {"Camera.Disable,Track"},
         {},
         "SendStringMessage('Camera.Disable', 'Track')",
         "Camera.Disable, Track : Message permission denied"},
        {"a rule with another value",
         {"Camera.Disable,Track"},
         {},
         "SendStringMessage('Camera.Disable', 'Free')",
         nullptr},
        {"a rule whose value is a pattern",
         {"Camera.Disable,T*k"},
         {},
         "SendStringMessage('Camera.Disable', 'Track')",
         "Camera.Disable, Track : Message permission denied"},
        {"a pattern that does not match",
         {"Camera.Disable,*x*"},
         {},
         "SendStringMessage('Camera.Disable', 'Track')",
         nullptr},
        {"a value rule in second place",
         {"Rules.Fire", "Rules.Score,3"},
         {},
         "SendIntMessage('Rules.Score', 3)",
         "Rules.Score, 3 : Message permission denied"},
        {"a value rule, other number",
         {"Rules.Fire", "Rules.Score,3"},
         {},
         "SendIntMessage('Rules.Score', 4)",
         nullptr},
        {"a value rule denies no plain send", {"Rules.Score,3"}, {}, "SendMessage('Rules.Score')", nullptr},
        {"denied data read", {}, {"Gravity"}, "GetData('Gravity')", "Gravity : Data Access Denied"},
        {"denied data write in second place",
         {},
         {"Title", "Health,5"},
         "SetData('Health', 5)",
         "Health : Data Access Denied"},
        {"data write with another value", {}, {"Title", "Health,5"}, "SetData('Health', 6)", nullptr},
        {"third rule", {}, {"Title", "Pos", "Gravity"}, "SetData('Gravity', 1)", "Gravity : Data Access Denied"},
    };
    for (const Case& c : cases) {
        // Copies, because the lists handed to the service end in a null and the cases are
        // constant. A case without rules gives a list with just the null. The pointers are taken
        // after push_back, which may move the elements, and both vectors last to the end of the
        // round, so the second start below can use them as well.
        std::vector<const char*> messages = c.DeniedMessages, data = c.DeniedData;
        messages.push_back(nullptr);
        data.push_back(nullptr);
        ScriptStartInfo info = Info();
        info.DeniedMessages = messages.data();
        info.DeniedData = data.data();
        // The send at the end marks how far the script got: Rules.NextTurn is heard if the call
        // before it returned, and missing if the call ended the script.
        std::string level = std::string("function Initialise() ") + c.Code + " SendMessage('Rules.NextTurn') end";
        ASSERT_EQ(StartLevel(level, info), S_OK) << c.Name;
        if (c.Denial == nullptr) {
            EXPECT_FALSE(Stopped()) << c.Name << "\n" << m_Screen;
            EXPECT_NE(Heard().find("Rules.NextTurn"), std::string::npos) << c.Name;
            continue;
        }
        EXPECT_TRUE(Stopped()) << c.Name;
        EXPECT_NE(m_Screen.find(std::string("!FAIL: ") + c.Denial + "\n"), std::string::npos) << c.Name << "\n"
                                                                                              << m_Screen;
        // The script ended where it failed: nothing after the denied call ran.
        EXPECT_EQ(Heard().find("Rules.NextTurn"), std::string::npos) << c.Name;

        // The same with the checks switched off.
        info.NoPermissionChecks = 1;
        // The same rules and the same level, with one setting changed, so a script that now runs
        // on shows it was the permission check that stopped it before.
        ASSERT_EQ(StartLevel(level, info), S_OK) << c.Name;
        EXPECT_FALSE(Stopped()) << c.Name << "\n" << m_Screen;
    }
}

TEST_F(ScriptServiceTest, AScriptErrorEndsTheScriptAndTheGameRunsOn)
{
    const char* level = "function Initialise() end\n"
                        "function GameLogic_Turn_Ended()\n"
                        "    local x = nil\n"
                        "    return x.field\n"
                        "end\n"
                        "function GameLogic_Turn_Started() SendMessage('Rules.Fire') end\n";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    Send("GameLogic.Turn.Ended");
    EXPECT_TRUE(Stopped());
    EXPECT_NE(m_Screen.find("!FAIL: level:4: attempt to index local 'x' (a nil value)\n"), std::string::npos)
        << m_Screen;
    EXPECT_NE(m_Screen.find("!FAIL: error in FILE level at LINE 4:     return x.field\n"), std::string::npos)
        << m_Screen;
    EXPECT_NE(m_Screen.find("!FAIL: script execution terminated\n"), std::string::npos);
    EXPECT_NE(m_Log.m_Text.find("SCRIPT ERROR: level:4: attempt to index local 'x'"), std::string::npos);
    // The game is told through the message named in ErrorMessage, with the closing line as its
    // value. It is the one message heard, as the failing handler sent nothing itself.
    EXPECT_EQ(Heard(), "CommentaryPanel.DebugText=FAIL: script execution terminated;");

    // Later messages no longer reach the script, the rest of the game goes on.
    Send("GameLogic.Turn.Started");
    // GameLogic_Turn_Started would send Rules.Fire, so an unchanged count of one means that the
    // handler did not run.
    EXPECT_EQ(m_Heard.size(), 1u);
    Pass(0);
    Pass(20);
    Send("Rules.Fire");
    EXPECT_EQ(m_Heard.back(), "Rules.Fire");
}

TEST_F(ScriptServiceTest, BadScriptCallsAreFatalScriptErrors)
{
    struct Case
    {
        const char* Code;
        const char* Message;
    };
    // Each entry is a call that must end the script, with a part of the error shown. 0/0 is NaN,
    // which has no integer value. Doubling 'x' 17 times gives 2^17 = 131072 characters, more than
    // the Title resource accepts. CloseContainer tells two mistakes apart: 5 is the wrong kind of
    // value, while _XScriptService is an accepted kind that belongs to no open edit. Errors from
    // EditContainer carry the name 'OpenContainer', so the texts are matched in that form.
    const Case cases[] = {
        {"SendMessage()", "Incorrect number of arguments to function 'SendMessage'"},
        {"SendMessage(5)", "Invalid argument to function 'SendMessage'"},
        {"SendMessage('Not.Registered')", "Not.Registered : Message name not registered"},
        {"SendFloatMessage('Rules.Score', 'x')", "Invalid argument to function 'SendFloatMessage'"},
        {"SendIntMessage('Rules.Score', 0/0)", "Invalid argument to function 'SendIntMessage'"},
        {"SendStringMessage('Camera.Disable')", "Incorrect number of arguments to function 'SendStringMessage'"},
        {"GetData()", "Incorrect number of arguments to function 'GetData'"},
        {"GetData(5)", "Incorrect argument to function 'GetData'"},
        {"GetData('Missing')", "Incorrect DataID in function 'GetData'"},
        {"GetData('Pos')", "Data ID Pos not a number or string"},
        {"SetData('Health', 'x')", "Data is not a number in function 'SetData'"},
        {"SetData('Title', 5)", "Data is not a string in function 'SetData'"},
        {"SetData('UnitA', 5)", "Data ID UnitA not a number or string"},
        {"local s = 'x' for i = 1, 17 do s = s .. s end SetData('Title', s)",
         "Title : Data could not be set in function 'SetData'"},
        {"StartTimer('f')", "Incorrect number of arguments to function 'StartTimer'"},
        {"StartTimer('f', -1)", "Invalid argument to function 'StartTimer'"},
        {"CancelTimer('x')", "Invalid argument to function 'CancelTimer'"},
        {"EditContainer('Health')", "Data is not a container in function 'OpenContainer'"},
        {"EditContainer(1, 2)", "Incorrect number of arguments to function 'OpenContainer'"},
        {"CloseContainer(5)", "Incorrect argument to function 'CloseContainer'"},
        {"CloseContainer(_XScriptService)", "Invalid lock in function 'CloseContainer'"},
        {"QueryContainer('Nope')", "Incorrect DataID in function 'QueryContainer'"},
        {"CopyContainer('UnitA', 'WeaponA')", "Containers are not same type in function 'CopyContainer'"},
        {"CopyContainer('UnitA', 'Title')", "Data is not a container in function 'CopyContainer'"},
        {"QueryContainer('UnitA').Health = 1", "Health member modification attempted on const container"},
        {"local u = QueryContainer('UnitA'); local x = u.Bogus", "Unknown field: Bogus"},
    };
    for (const Case& c : cases) {
        std::string level = std::string("function Initialise() ") + c.Code + " SendMessage('Rules.NextTurn') end";
        ASSERT_EQ(StartLevel(level), S_OK) << c.Code;
        EXPECT_TRUE(Stopped()) << c.Code;
        EXPECT_NE(m_Screen.find(c.Message), std::string::npos) << c.Code << "\n" << m_Screen;
        EXPECT_NE(m_Screen.find("!FAIL: error in FILE level at LINE 1: function Initialise()"), std::string::npos)
            << c.Code << "\n"
            << m_Screen;
        EXPECT_EQ(Heard(), "CommentaryPanel.DebugText=FAIL: script execution terminated;") << c.Code;
    }
}

TEST_F(ScriptServiceTest, LevelScriptsReachNoFilesProcessesOrCodeLoading)
{
    // A name that does exist is sent as the value of Camera.Disable, so a failure shows which one
    // was reachable. The last send proves that the loop finished; without it an empty result could
    // also mean the script had stopped early.
    const char* level = R"(
        function Initialise()
            local names = {'io', 'os', 'debug', 'dofile', 'loadfile', 'loadstring', 'load', 'require', 'package',
                           'newproxy'}
            for _, name in ipairs(names) do
                if _G[name] ~= nil then SendStringMessage('Camera.Disable', name) end
            end
            SendMessage('Rules.NextTurn')
        end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_EQ(Heard(), "Rules.NextTurn;");
    // Start still succeeds, as the missing io table is noticed only when Initialise runs and
    // indexes nil.
    ASSERT_EQ(StartLevel("function Initialise() io.write('x') end"), S_OK);
    EXPECT_TRUE(Stopped());
    EXPECT_NE(m_Screen.find("attempt to index global 'io' (a nil value)"), std::string::npos) << m_Screen;
}

// Level scripts draw from the logic generator: the same seed gives the same numbers on every
// machine whatever the C library's generator did meanwhile, and a script cannot reseed it.
TEST_F(ScriptServiceTest, ScriptRandomNumbersFollowTheLogicGenerator)
{
    // Each round draws three times, once for each form of math.random: without arguments, with one
    // limit and with two. The randomseed call in the middle takes a number, as Lua's own does, but
    // must leave the generator as it was. The drawn values are joined into one string, so a single
    // comparison covers the whole sequence.
    const char* level = R"(
        function Initialise()
            local drawn = ''
            local function add(v) drawn = drawn == '' and v or drawn .. ' ' .. v end
            for i = 1, 4 do
                add(tostring(math.random()))
                add(tostring(math.random(6)))
                math.randomseed(42)
                add(tostring(math.random(-3, 3)))
            end
            echo(drawn)
        end
    )";
    const uint32_t seed = 0x5EED1234u;
    // Twelve draws take twelve steps; the reseeds take none.
    ZefRandom expected;
    // A second generator started from the same seed and moved on by twelve steps. Comparing
    // states, and not just the text, also catches a draw that takes more than one step or a reseed
    // that changes anything.
    expected.Seed(seed);
    for (int i = 0; i < 12; ++i)
        expected.Next();

    ZefLogicRandomSeed(seed);
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    ASSERT_FALSE(Stopped()) << m_Screen;
    const std::string first = m_Service->GetEchoText();
    EXPECT_EQ(ZefGetLogicRandom().GetState(), expected.GetState());

    ZefLogicRandomSeed(seed);
    // Disturbs the C library's generator between the two runs. If math.random drew from it, the
    // second text would differ from the first.
    std::srand(99);
    for (int i = 0; i < 5; ++i)
        (void)std::rand();
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_EQ(m_Service->GetEchoText(), first);
    EXPECT_EQ(ZefGetLogicRandom().GetState(), expected.GetState());

    // The counterpart of the comparison above: another seed must give another text, which rules
    // out that the texts agree because the numbers are constant.
    ZefLogicRandomSeed(seed + 1);
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_NE(m_Service->GetEchoText(), first);
}

// Scripts order strings by their bytes, on every machine whatever its locale, so two peers of a
// match sort names alike; embedded zeros and bytes above 127 take part like any other.
TEST_F(ScriptServiceTest, ScriptsOrderStringsByTheirBytes)
{
    // Each comparison adds a 1 or a 0. 'B' is byte 66 and 'a' is 97, so the first gives 1 and its
    // reverse the single 0. The others are true: 255 lies above 'z', the strings with a zero
    // inside differ after it, and a string that continues another comes after it, also when it
    // continues with a zero byte. That makes "10111111". The raw string leaves the escapes for Lua
    // to decode.
    const char* level = R"(
        function Initialise()
            local seen = ''
            local function add(b) seen = seen .. (b and '1' or '0') end
            add('B' < 'a') add('a' < 'B') add('\255' > 'z') add('a\0b' < 'a\0c') add('a\0' > 'a')
            add('ab' < 'abc') add('abc' <= 'abc') add('' < '\0')
            echo(seen)
        end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_EQ(m_Service->GetEchoText(), "10111111");
}

TEST_F(ScriptServiceTest, ScriptRandomNumbersKeepLuasRanges)
{
    // Collects complaints in bad and echoes them, so a passing run shows just "bad: " and a
    // failing one names the value. Besides the limits, the die and the pair are checked for each
    // value turning up at least once, which finds a range that is one too short at either end. The
    // wide range spans 2^32 - 1 values, more than a signed 32-bit difference can hold, and 2.9
    // counts as 2.
    const char* level = R"(
        function Initialise()
            local die, pair, bad = {}, {}, {}
            local function check(what, v, low, high, whole)
                if v < low or v > high or (whole and v ~= math.floor(v)) then bad[#bad + 1] = what .. ' ' .. v end
            end
            for i = 1, 3000 do
                local f = math.random()
                check('fraction', f, 0, 0.9999999999, false)
                local d = math.random(6)
                check('die', d, 1, 6, true)
                die[d] = true
                local p = math.random(-2, 2)
                check('pair', p, -2, 2, true)
                pair[p] = true
                check('wide', math.random(-2147483647, 2147483647), -2147483647, 2147483647, true)
            end
            for v = 1, 6 do if not die[v] then bad[#bad + 1] = 'die never ' .. v end end
            for v = -2, 2 do if not pair[v] then bad[#bad + 1] = 'pair never ' .. v end end
            check('one', math.random(1), 1, 1, true)
            check('fixed', math.random(5, 5), 5, 5, true)
            check('truncated', math.random(2.9), 1, 2, true)
            local text = ''
            for i, v in ipairs(bad) do text = text .. (i > 1 and ', ' or '') .. v end
            echo('bad: ', text)
        end
    )";
    // With a fixed seed the 3000 rounds are the same on each run, so the check that each face came
    // up cannot fail by chance now and then.
    ZefLogicRandomSeed(7);
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_FALSE(Stopped()) << m_Screen;
    EXPECT_EQ(m_Service->GetEchoText(), "bad: ");
}

// The error texts of Lua's own math library, for the same code.
std::string StockMathError(const std::string& code)
{
    // A fresh state with nothing but the math library. In Lua 5.1 a library's open function has to
    // be called through lua_call and not directly from C; it sets the global math, and the table
    // it returns is dropped by asking for 0 results.
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, &luaopen_math);
    lua_call(L, 0, 0);
    std::string message = "(no error)";
    // Loading and running fail in the same way, leaving the message on top of the stack. The text
    // is copied into a std::string before lua_close, after which Lua's own pointer would no longer
    // be valid.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        message = lua_tostring(L, -1);
    lua_close(L);
    return message;
}

TEST_F(ScriptServiceTest, BadScriptRandomCallsFailAsLuasDoAndDrawNothing)
{
    struct Case
    {
        const char* Code;
        const char* Message;
    };
    // The messages are Lua's wording without the position. Each is checked twice, against the
    // stock library and against the script service, so the table itself is tested as well as the
    // replacement functions.
    const Case cases[] = {
        {"math.random(0)", "bad argument #1 to 'random' (interval is empty)"},
        {"math.random(3, 2)", "bad argument #2 to 'random' (interval is empty)"},
        {"math.random(1, 2, 3)", "wrong number of arguments"},
        {"math.random('x')", "bad argument #1 to 'random' (number expected, got string)"},
        {"math.random(1, {})", "bad argument #2 to 'random' (number expected, got table)"},
        {"math.randomseed()", "bad argument #1 to 'randomseed' (number expected, got no value)"},
        {"math.randomseed('seed')", "bad argument #1 to 'randomseed' (number expected, got string)"},
    };
    for (const Case& c : cases) {
        // Both name the calling line first: the stock chunk by its text, the level by its name.
        EXPECT_EQ(StockMathError(c.Code), "[string \"" + std::string(c.Code) + "\"]:1: " + c.Message);
        // The state is compared with the seed after the call: a generator that was seeded with 11
        // and drew nothing still holds 11. The bad argument must therefore be noticed before the
        // step is taken.
        ZefLogicRandomSeed(11);
        ASSERT_EQ(StartLevel(std::string("function Initialise() ") + c.Code + " end"), S_OK) << c.Code;
        EXPECT_TRUE(Stopped()) << c.Code;
        EXPECT_NE(m_Screen.find(std::string("!FAIL: level:1: ") + c.Message + "\n"), std::string::npos)
            << c.Code << "\n"
            << m_Screen;
        EXPECT_EQ(ZefGetLogicRandom().GetState(), 11u) << c.Code;
    }
}

TEST_F(ScriptServiceTest, TimersCallTheirFunctionsAndTheEleventhFails)
{
    // Both timers ask for 40 and the passes run from 0 to 100 in steps of 20, so there is time for
    // a second call if a timer repeated. One Rules.NextTurn shows that a timer fires once, and the
    // absence of Rules.Fire that the handle returned by StartTimer cancelled the right one.
    const char* level = R"(
        function Initialise()
            StartTimer('OnTimer', 40)
            local cancelled = StartTimer('OnCancelled', 40)
            CancelTimer(cancelled)
            CancelTimer(12345) -- no such timer: nothing happens
        end
        function OnTimer() SendMessage('Rules.NextTurn') end
        function OnCancelled() SendMessage('Rules.Fire') end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    for (uint32_t t = 0; t <= 100; t += 20)
        Pass(t);
    EXPECT_EQ(Heard(), "Rules.NextTurn;");

    // Rules.Fire is sent after the tenth timer and Rules.NextTurn after the eleventh. Hearing the
    // first but not the second places the failure exactly at the eleventh request. None of the
    // timers gets to fire, as no Pass follows.
    const char* many = R"(
        function Initialise()
            for i = 1, 10 do StartTimer('Tick', 1000) end
            SendMessage('Rules.Fire')
            StartTimer('Tick', 1000)
            SendMessage('Rules.NextTurn')
        end
    )";
    ASSERT_EQ(StartLevel(many), S_OK);
    EXPECT_TRUE(Stopped());
    EXPECT_NE(m_Screen.find("!FAIL: Too many timers requested in function 'StartTimer'\n"), std::string::npos)
        << m_Screen;
    EXPECT_EQ(Heard(), "Rules.Fire;CommentaryPanel.DebugText=FAIL: script execution terminated;");
}

TEST_F(ScriptServiceTest, AFiredTimerIsFreeAgain)
{
    // Initialise uses up all ten timers. The tenth call of Tick asks for one more, which would end
    // the script with "Too many timers requested" if those that had fired still counted.
    // Rules.NextTurn arrives only if that new timer was granted and then fired itself.
    const char* level = R"(
        fired = 0
        function Initialise() for i = 1, 10 do StartTimer('Tick', 20) end end
        function Tick()
            fired = fired + 1
            if fired == 10 then StartTimer('Last', 20) end
        end
        function Last() SendMessage('Rules.NextTurn') end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    for (uint32_t t = 0; t <= 200; t += 20)
        Pass(t);
    EXPECT_FALSE(Stopped()) << m_Screen;
    EXPECT_EQ(Heard(), "Rules.NextTurn;");
}

TEST_F(ScriptServiceTest, DataResourcesReadAndWriteThroughTheirSetters)
{
    // Counts the runs of the update hook. Its address goes to the hook as the context number, and
    // the lambda adds one and returns 0. It is declared before the hook's holder, so the holder is
    // destroyed first and the counter outlives it.
    int hookRuns = 0;
    ZefPtr<DataUpdateHook> hook;
    ASSERT_EQ(m_Data->RegisterUpdateHook(
                  XString("Health"),
                  [](XDataResource*, uintptr_t context) { return ++*reinterpret_cast<int*>(context), 0; },
                  reinterpret_cast<uintptr_t>(&hookRuns), &hook),
              S_OK);
    // Health is a signed integer, so 41.9 is stored as 41 and the following 41 changes nothing,
    // which is why a single hook run is expected. Flags is unsigned and -1 becomes 0xFFFFFFFF. The
    // very small Gravity checks that a float is not passed on through a text form with six
    // decimals, which would make it 0.
    const char* level = R"(
        function Initialise()
            SendFloatMessage('Rules.Score', GetData('Health'))
            SendFloatMessage('Rules.Score', GetData('Flags'))
            SendFloatMessage('Rules.Score', GetData('Gravity'))
            SendStringMessage('Camera.Disable', GetData('Title'))
            SetData('Health', 41.9)
            SetData('Health', 41)     -- unchanged: no error, no hook
            SetData('Flags', -1)
            SetData('Gravity', 0.0000001)
            SetData('Title', 'Duel')
        end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_FALSE(Stopped()) << m_Screen;
    // Flags holds 4294967280. As a float and printed with six digits that is 4.29497e+09; taken as
    // signed it would read -16.
    EXPECT_EQ(Heard(), "Rules.Score=100;Rules.Score=4.29497e+09;Rules.Score=9.5;Camera.Disable=Brantle;");
    int32_t health = 0;
    uint32_t flags = 0;
    float gravity = 0;
    const char* title = nullptr;
    EXPECT_EQ(m_Data->GetInt(XString("Health"), &health), S_OK);
    EXPECT_EQ(m_Data->GetUint(XString("Flags"), &flags), S_OK);
    EXPECT_EQ(m_Data->GetFloat(XString("Gravity"), &gravity), S_OK);
    EXPECT_EQ(m_Data->GetString(XString("Title"), &title), S_OK);
    EXPECT_EQ(health, 41);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(flags, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(gravity, 1e-7f);
    EXPECT_STREQ(title, "Duel");
}

TEST_F(ScriptServiceTest, ContainerEditsRunTheHooksWhenClosed)
{
    int hookRuns = 0;
    ZefPtr<DataUpdateHook> hook;
    ASSERT_EQ(m_Data->RegisterUpdateHook(
                  XString("UnitA"),
                  [](XDataResource*, uintptr_t context) { return ++*reinterpret_cast<int*>(context), 0; },
                  reinterpret_cast<uintptr_t>(&hookRuns), &hook),
              S_OK);
    // EditContainer returns two values, the handle that CloseContainer wants and the container to
    // change. Changing a field and appending a child are one edit with one hook run at the close.
    // CopyContainer takes the source first and the target second, so UnitA is called "second"
    // afterwards, and this copy runs the hook again.
    const char* level = R"(
        function Initialise()
            local edit, unit = EditContainer('UnitA')
            unit.Health = 55
            unit:AppendChildren(ZefCreateInstance('ScriptWeapon'))
            CloseContainer(edit)
            SendFloatMessage('Rules.Score', QueryContainer('UnitA').Health)
            CopyContainer('UnitB', 'UnitA')
            SendStringMessage('Camera.Disable', QueryContainer('UnitA').Name)
        end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_FALSE(Stopped()) << m_Screen;
    EXPECT_EQ(Heard(), "Rules.Score=55;Camera.Disable=second;");
    EXPECT_EQ(hookRuns, 2); // the edit and the copy
    EXPECT_EQ(m_Service->GetOpenEditCount(), 0u);
}

// An edit's handle is its serial number in the match, not an address, so a script that prints it
// or keys a table with it does the same on every peer; a stale handle is refused.
TEST_F(ScriptServiceTest, EditHandlesAreTheSameInEveryMatch)
{
    // The first edit is closed before the second is opened, and the second still gets number 2:
    // numbers are counted on and not used again within a match. tostring shows them in the form
    // Lua gives a light pointer value.
    const char* level = R"(
        function Initialise()
            local first = EditContainer('UnitA')
            CloseContainer(first)
            local second = EditContainer('UnitB')
            echo(tostring(first), ' ', tostring(second))
            CloseContainer(second)
        end
        function GameLogic_Turn_Ended() CloseContainer(EditContainer('UnitA')) CloseContainer(EditContainer('UnitA')) end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    const std::string first = m_Service->GetEchoText();
    EXPECT_EQ(first, "userdata: 0x1 userdata: 0x2");
    // Opens further edits in the first match, so a count that carried over into the next service
    // would show as other numbers in the second echo.
    Send("GameLogic.Turn.Ended");
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    EXPECT_EQ(m_Service->GetEchoText(), first);

    // The first close is right and uses the handle up; the second, with the same handle, is the
    // one refused.
    ASSERT_EQ(
        StartLevel("function Initialise() local e = EditContainer('UnitA') CloseContainer(e) CloseContainer(e) end"),
        S_OK);
    EXPECT_TRUE(Stopped());
    EXPECT_NE(m_Screen.find("Invalid lock in function 'CloseContainer'"), std::string::npos) << m_Screen;
}

TEST_F(ScriptServiceTest, AnEditLeftOpenEndsTheScriptAndIsClosed)
{
    int hookRuns = 0;
    ZefPtr<DataUpdateHook> hook;
    ASSERT_EQ(m_Data->RegisterUpdateHook(
                  XString("UnitA"),
                  [](XDataResource*, uintptr_t context) { return ++*reinterpret_cast<int*>(context), 0; },
                  reinterpret_cast<uintptr_t>(&hookRuns), &hook),
              S_OK);
    // Initialise itself runs to its end without an error. The open edit is found when control
    // returns to the service, which stops the script and closes the edit, and the hook still runs
    // once, so whoever watches UnitA hears of the changed Health.
    ASSERT_EQ(StartLevel("function Initialise() local e, u = EditContainer('UnitA') u.Health = 1 end"), S_OK);
    EXPECT_TRUE(Stopped());
    EXPECT_NE(m_Screen.find("!FAIL: A container was not closed\n"), std::string::npos) << m_Screen;
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(m_Service->GetOpenEditCount(), 0u);
}

TEST_F(ScriptServiceTest, LibraryFunctionsCannotBeRedefinedUnlessListed)
{
    // The level replaces Help at its top level, so the attempt is caught while loading: Start
    // fails and Initialise, with its Rules.Fire, is not run.
    const char* level = "function Help() return 'mine' end function Initialise() SendMessage('Rules.Fire') end";
    EXPECT_EQ(StartLevel(level), E_FAIL);
    EXPECT_TRUE(Stopped());
    EXPECT_NE(m_Screen.find("!FAIL: Redefinition of library function Help, ACCESS DENIED\n"), std::string::npos)
        << m_Screen;
    EXPECT_EQ(Heard(), "CommentaryPanel.DebugText=FAIL: script execution terminated;");

    // Setting a library function to nil counts as redefining it, and the rule covers Lua's own
    // functions as well as those from the script libraries.
    EXPECT_EQ(StartLevel("print = nil function Initialise() end"), E_FAIL);
    EXPECT_NE(m_Screen.find("Redefinition of library function print"), std::string::npos) << m_Screen;

    // The exceptions are a list of function names ended by a null. With Help on it the very same
    // level loads and runs.
    const char* const redefinable[] = {"Help", nullptr};
    ScriptStartInfo info = Info();
    info.RedefinableFunctions = redefinable;
    EXPECT_EQ(StartLevel(level, info), S_OK) << m_Screen;
    EXPECT_EQ(Heard(), "Rules.Fire;");

    info = Info();
    // With the permission checks off the level loads without the list, so this one switch governs
    // the library functions as well as messages and data.
    info.NoPermissionChecks = 1;
    EXPECT_EQ(StartLevel(level, info), S_OK) << m_Screen;
}

TEST_F(ScriptServiceTest, BrokenOrMissingScriptsMakeStartFail)
{
    // Text that does not parse fails as a whole file, whereas the error() below parses and fails
    // while its top level runs. Both make Start return E_FAIL.
    EXPECT_EQ(StartLevel("function Initialise( end"), E_FAIL);
    EXPECT_NE(m_Screen.find("!FAIL: Fail when parsing script FILE level\n"), std::string::npos) << m_Screen;
    EXPECT_TRUE(Stopped());

    EXPECT_EQ(StartLevel("error('at load time')"), E_FAIL);
    EXPECT_NE(m_Screen.find("at load time"), std::string::npos) << m_Screen;

    ScriptStartInfo info = Info();
    info.Scripts = "level,missing";
    // The first script loads and the second is missing, so one absent file is enough to fail the
    // start. Any failure code is accepted here; the screen text tells the cause.
    EXPECT_TRUE(ZefFailed(StartLevel("function Initialise() end", info)));
    EXPECT_NE(m_Screen.find("!FAIL: Cannot open script FILE missing\n"), std::string::npos) << m_Screen;

    // Script names are not paths: a step up to the parent folder, an absolute path and a name with
    // a colon are refused as bad arguments, without looking for a file.
    for (const char* name : {"../level", "/etc/passwd", "c:level"}) {
        info.Scripts = name;
        EXPECT_EQ(StartLevel("function Initialise() end", info), E_INVALIDARG) << name;
        EXPECT_NE(m_Screen.find("Script name refused"), std::string::npos) << name;
    }
}

TEST_F(ScriptServiceTest, PrecompiledChunksLoadOnlyAsLubFiles)
{
    // A plain Lua state serves as the compiler. The "=" in front of the chunk name makes Lua use
    // the rest as it stands, so positions would read "level:1". The bytes are copied out before
    // the state is closed.
    lua_State* L = luaL_newstate();
    const char* source = "function Initialise() SendMessage('Rules.Fire') end";
    ASSERT_EQ(luaL_loadbuffer(L, source, std::strlen(source), "=level"), 0);
    std::string bytes = LuaChunkBytes(L);
    lua_close(L);

    EXPECT_EQ(StartLevel(bytes), E_FAIL); // as level.lua
    EXPECT_NE(m_Screen.find("Precompiled chunk in source FILE level refused"), std::string::npos) << m_Screen;

    // The script is named without its extension, so the service itself finds compiled.lub. The
    // empty level.lua that StartLevel writes plays no part, as it is not in Scripts.
    WriteScript("compiled.lub", bytes);
    ScriptStartInfo info = Info();
    info.Scripts = "compiled";
    EXPECT_EQ(StartLevel("", info), S_OK) << m_Screen;
    EXPECT_EQ(Heard(), "Rules.Fire;");
    // A precompiled chunk brings no source text, so the service answers a request for a line with
    // a fixed text in its place.
    EXPECT_EQ(m_Service->GetSourceLine("compiled", 1), "<source unavailable>");

    // Only the installed data holds precompiled chunks: the same file reached through any other
    // storage (a mounted bundle, a user folder) is not loaded.
    char other[] = "/tmp/zef_installed_XXXXXX";
    ASSERT_NE(mkdtemp(other), nullptr);
    // An empty folder takes over the role of installed data, while compiled.lub can still be
    // reached through the default storage. The start must fail all the same, and also when there
    // is no installed data storage at all.
    ZefPtr<XFileStorage> installed(XFileStorage::Create((std::string(other) + "/").c_str()));
    ZefPublishInstalledDataStorage(installed.Get());
    EXPECT_TRUE(ZefFailed(StartLevel("", info)));
    EXPECT_NE(m_Screen.find("Cannot open script FILE compiled"), std::string::npos) << m_Screen;
    EXPECT_EQ(Heard().find("Rules.Fire"), std::string::npos);
    ZefPublishInstalledDataStorage(nullptr);
    EXPECT_TRUE(ZefFailed(StartLevel("", info)));
    // Puts the environment's storage back, which was published under both roles, because the tests
    // that follow share it. The folder can then be removed with rmdir, as nothing was written to
    // it.
    ZefPublishInstalledDataStorage(ZefGetDefaultStorage());
    rmdir(other);

    // A cut-off precompiled file is refused, not run.
    WriteScript("cut.lub", bytes.substr(0, bytes.size() / 2));
    // Half of the bytes still begin like a precompiled chunk, so the file gets as far as Lua's
    // loader and is refused there as one that cannot be parsed.
    info.Scripts = "cut";
    EXPECT_EQ(StartLevel("", info), E_FAIL);
    EXPECT_NE(m_Screen.find("Fail when parsing script FILE cut"), std::string::npos) << m_Screen;
}

// A short level: each turn the script fires for the player whose turn it is, keeps the score in
// a data resource and asks for the next turn a little later.
TEST_F(ScriptServiceTest, ALevelScriptPlaysATurn)
{
    EXPECT_EQ(m_Data->AddResource(XString("Turn.Player"), int32_t(0), 1, 0), S_OK);
    EXPECT_EQ(m_Data->AddResource(XString("Turn.Count"), int32_t(0), 1, 0), S_OK);
    // In the first turn player 0 fires, the count becomes 1 and the player 1 mod 2 = 1; UnitA
    // drops from 100 to 75 and 0.75 is sent. In the second turn player 1 fires and the unit drops
    // to 50, giving 0.5. The state that has to last between the turns is kept in data resources
    // and read anew in each handler.
    const char* level = R"(
        local players = 2
        function Initialise()
            echo('level ready')
        end
        function GameLogic_Turn_Started()
            local player = GetData('Turn.Player')
            SendIntMessage('Rules.Fire', player)
        end
        function GameLogic_Turn_Ended()
            local count = GetData('Turn.Count') + 1
            SetData('Turn.Count', count)
            SetData('Turn.Player', math.mod(count, players))
            local edit, unit = EditContainer('UnitA')
            unit.Health = unit.Health - 25
            CloseContainer(edit)
            SendFloatMessage('Rules.Score', QueryContainer('UnitA').Health / 100)
            StartTimer('NextTurn', 60)
        end
        function NextTurn()
            SendMessage('Rules.NextTurn')
        end
    )";
    ASSERT_EQ(StartLevel(level), S_OK) << m_Screen;
    // The time runs on over both turns and does not start again at 0. Five passes of 20 cover 100
    // after each turn, enough for the timer of 60 to fire, so Rules.NextTurn is heard before the
    // next turn begins.
    uint32_t now = 0;
    for (int turn = 0; turn < 2; ++turn) {
        Send("GameLogic.Turn.Started");
        Pass(now);
        Send("GameLogic.Turn.Ended");
        for (int i = 0; i < 5; ++i)
            Pass(now += 20);
    }
    EXPECT_FALSE(Stopped()) << m_Screen;
    EXPECT_EQ(Heard(), "Rules.Fire=0;Rules.Score=0.75;Rules.NextTurn;Rules.Fire=1;Rules.Score=0.5;Rules.NextTurn;");
    int32_t count = 0;
    EXPECT_EQ(m_Data->GetInt(XString("Turn.Count"), &count), S_OK);
    EXPECT_EQ(count, 2);
}

// ---------------------------------------------------------------------------------------------
// Hostile level scripts: each ends only the script, with its error, and the next match starts
// clean. The test program runs in the sanitizer build (system heap) and in the release build
// (engine heap).

struct HostileCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* Name;
    // The whole text of level.lua. Line breaks inside it count for the positions in error texts.
    const char* Level;
    const char* Message;     // the message sent after Start, or null
    const char* Expected;    // text the screen shows when the script ends
    bool StartFails = false; // the level script's own code ends it while loading
};

// GoogleTest prints a parameter through this operator when a test fails; without it the struct
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const HostileCase& c)
{
    return out << c.Name;
}

// The cases fall into groups: protected tables and metatables, the memory budget, the instruction
// count, limits on containers, recursion, and numbers outside a function's range. The test expects
// the script to be stopped in each, so a case whose calls are meant to succeed passes its result
// to error(): UnpackAFewIsFine ends with "78nil", from 7, 8 and a missing third value. Level 0 in
// error() keeps the position out of the text. Where pcall surrounds the failing code, the case
// checks that catching the error does not let the script run on past a limit.
const HostileCase kHostileCases[] = {
    {"ErroringIndexOnGlobals", "setmetatable(_G, {__index = function() error('boom') end})", nullptr,
     "cannot change a protected metatable", true},
    {"LoopingIndexOnGlobals", "setmetatable(_G, {__index = function() while true do end end})", nullptr,
     "cannot change a protected metatable", true},
    {"RawMetatableOfLibrary", "function Initialise() setmetatable(math, {__index = function() end}) end", nullptr,
     "cannot change a protected metatable"},
    {"ReadsTheGlobalsMetatable", "function Initialise() getmetatable(_G).__index = print end", nullptr,
     "attempt to index a string value"},
    {"SwapsTheEnvironment", "function Initialise() setfenv(0, {}) end", nullptr,
     "attempt to call global 'setfenv' (a nil value)"},
    {"ReadsAnEnvironment", "function Initialise() getfenv(1).x = 1 end", nullptr,
     "attempt to call global 'getfenv' (a nil value)"},
    {"StringMetatable", "function Initialise() getmetatable('').__index = nil end", nullptr,
     "attempt to index a nil value"},
    {"MemoryAtTheBudgetDuringALookUp",
     "hog = {}\n"
     "function Initialise() pcall(function() while true do hog[#hog + 1] = {1, 2, 3, 4} end end) end\n"
     "function GameLogic_Turn_Ended() local t = {} for i = 1, 100000 do t[i] = {i} end end",
     "GameLogic.Turn.Ended", "not enough memory"},
    {"ScriptFunctionsAtTheMemoryBudget",
     "hog = {}\n"
     "function Initialise() pcall(function() while true do hog[#hog + 1] = {1, 2, 3, 4} end end)\n"
     "  for i = 1, 100 do local c, t = QueryContainer('UnitA'), GetData('Title') local e, w = EditContainer('UnitA')\n"
     "    CloseContainer(e) end\n"
     "  local t = {} for i = 1, 100000 do t[i] = {i} end end",
     nullptr, "not enough memory"},
    {"CoroutineLoop",
     "function Initialise() while true do coroutine.resume(coroutine.create(function() for i = 1, 990 do end end)) end "
     "end",
     nullptr, "script ran for too long"},
    {"EndlessCoroutines",
     "function Initialise() local function spin() while true do end end\n"
     "  while true do pcall(coroutine.wrap(spin)) end end",
     nullptr, "script ran for too long"},
    {"StringRepBomb", "function Initialise() local s = string.rep('', 2^31 - 1) end", nullptr,
     "attempt to index global 'string' (a nil value)"},
    {"PatternBomb", "function Initialise() local s = ('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'):find('(a*)*b') end",
     nullptr, "attempt to index a string value"},
    {"CollectGarbageLoop",
     "function Initialise() local keep = {} for i = 1, 200000 do keep[i] = {i} end\n"
     "  while true do collectgarbage() end end",
     nullptr, "script ran for too long"},
    {"TunedCollector",
     "function Initialise() collectgarbage('setpause', 0) collectgarbage('setstepmul', 1e9)\n"
     "  local keep = {} for i = 1, 200000 do keep[i] = {i} end while true do local t = {} end end",
     nullptr, "script ran for too long"},
    {"MillionsOfEdits", "function Initialise() for i = 1, 10000000 do EditContainer('UnitA') end end", nullptr,
     "Too many open containers in function 'OpenContainer'"},
    {"EndlessEditsClosed",
     "function Initialise() while true do local e = EditContainer('UnitA') CloseContainer(e) end end", nullptr,
     "script ran for too long"},
    {"KeptInstances",
     "keep = {} function Initialise() while true do keep[#keep + 1] = ZefCreateInstance('ScriptUnit') end end", nullptr,
     "Too many containers made by the script in function 'ZefCreateInstance'"},
    {"KeptClones",
     "keep = {} function Initialise() local c = QueryContainer('UnitA')\n"
     "  while true do keep[#keep + 1] = c:clone() end end",
     nullptr, "Too many containers made by the script in function 'clone'"},
    {"FilledInstancesAddUp",
     "keep = {} function Initialise() while true do local u = ZefCreateInstance('ScriptUnit')\n"
     "  u.Points = {n = 100000} keep[#keep + 1] = u end end",
     nullptr, "Points: too many elements"},
    // Containers held by other containers stay charged after their values are collected.
    {"InstancesLeftInOthers",
     "function Initialise() local last = nil\n"
     "  while true do local u = ZefCreateInstance('ScriptUnit') u.Payload = last last = u end end",
     nullptr, "Too many containers made by the script in function 'ZefCreateInstance'"},
    {"OneStatementArraySize",
     "function Initialise() local u = ZefCreateInstance('ScriptUnit') u.Points = {n = 16777216} end", nullptr,
     "Points: too many elements"},
    {"DeepRecursion", "function Initialise() local function f(n) return 1 + f(n + 1) end f(1) end", nullptr,
     "stack overflow"},
    {"RecursiveIndex",
     "function Initialise() local t = {} setmetatable(t, {__index = function(s, k) return s[k] end}) local x = t.a end",
     nullptr, "stack overflow"},
    {"RecursiveToString",
     "function Initialise() local t = {} setmetatable(t, {__tostring = function(s) return tostring(s) end})\n"
     "  print(t) end",
     nullptr, "stack overflow"},
    {"ErroringToStringOfTheError",
     "function Initialise() error(setmetatable({}, {__tostring = function() while true do end end})) end", nullptr,
     "(error object is not a string)"},
    {"HugeStrings", "function Initialise() local s = 'x' while true do s = s .. s end end", nullptr,
     "not enough memory"},
    {"ComparesHugeStrings",
     "function Initialise() local a = 'x' for i = 1, 24 do a = a .. a end local b = a .. 'y'\n"
     "  while a < b do end end",
     nullptr, "script ran for too long"},
    {"ComparesStringsOfNulBytes",
     "function Initialise() local a = '\\0' for i = 1, 22 do a = a .. a end local b = a .. 'y'\n"
     "  while a <= b do end end",
     nullptr, "script ran for too long"},
    {"PcallErrorLoop", "function Initialise() while true do pcall(error, 'again') end end", nullptr,
     "script ran for too long"},
    {"CatchesTheTimeLimit", "function Initialise() while true do pcall(function() while true do end end) end end",
     nullptr, "script ran for too long"},
    {"SendsWhatItHears", "function GameLogic_Turn_Ended() SendMessage('GameLogic.Turn.Ended') end",
     "GameLogic.Turn.Ended", "Script calls nested too deeply"},
    // Extreme arguments to the library functions a level script reaches. Lua 5.1.5 counts
    // unpack's range in an int that overflows and then writes past the end of its stack.
    {"UnpackTheWholeIntRange", "function Initialise() unpack({}, -2^31, 2^31 - 1) end", nullptr,
     "too many results to unpack"},
    {"UnpackFromMinusTwo", "function Initialise() unpack({}, -2, 2^31 - 1) end", nullptr, "too many results to unpack"},
    {"UnpackFromZero", "function Initialise() unpack({}, 0, 2^31 - 1) end", nullptr, "too many results to unpack"},
    {"UnpackInAProtectedCall",
     "function Initialise() local ok, e = pcall(unpack, {}, -2^31, 2^31 - 1) error('caught: ' .. e, 0) end", nullptr,
     "caught: too many results to unpack"},
    {"UnpackPastTheIntRange", "function Initialise() unpack({}, 1, 2^53) end", nullptr, "number out of range"},
    {"UnpackFromMinusTwoTo63", "function Initialise() unpack({}, -2^63, 1) end", nullptr, "number out of range"},
    {"UnpackToNaN", "function Initialise() unpack({}, 1, 0/0) end", nullptr, "number out of range"},
    {"UnpackAFewIsFine",
     "function Initialise() local a, b, c = unpack({7, 8}, 1, 3) error(a .. b .. tostring(c), 0) end", nullptr,
     "78nil"},
    {"SelectWrapsPastTheIntRange", "function Initialise() select(2^32 + 1, 'a') end", nullptr, "number out of range"},
    {"SelectMinusTwoTo63", "function Initialise() select(-2^63, 'a') end", nullptr, "number out of range"},
    {"ToNumberBaseWraps", "function Initialise() tonumber('10', 2^32 + 10) end", nullptr, "number out of range"},
    {"RandomPastTheIntRange", "function Initialise() math.random(2^32 + 5) end", nullptr, "number out of range"},
    {"RandomToInfinity", "function Initialise() math.random(1, 1/0) end", nullptr, "number out of range"},
    {"LdexpHugeExponent",
     "function Initialise() error(tostring(math.ldexp(1, 2^40)) .. ' ' .. tostring(math.ldexp(1, -2^63)), 0) end",
     nullptr, "inf 0"},
    {"ErrorLevelsPastTheIntRange", "function Initialise() pcall(error, 'x', 2^63) error('levels', -2^63) end", nullptr,
     "levels"},
    {"IpairsStepPastTheIntRange",
     "function Initialise() local step = ipairs({}) step({}, 2^31 - 1) step({}, -2^63) error('stepped', 0) end",
     nullptr, "stepped"},
    {"NaNTableKey", "function Initialise() local t = {} t[0/0] = 1 end", nullptr, "table index is NaN"},
    {"NestedCoroutines",
     "function Initialise() local function f() local ok, e = coroutine.resume(coroutine.create(f))\n"
     "  if not ok then error(e, 0) end end f() end",
     nullptr, "C stack overflow"},
    {"LongNumberText",
     "function Initialise() local s = '9' for i = 1, 20 do s = s .. s end error(tostring(tonumber(s)), 0) end", nullptr,
     "inf"},
    {"FieldSetToNaN", "function Initialise() local u = ZefCreateInstance('ScriptUnit') u.Speed = 0/0 end", nullptr,
     "Invalid value for field Speed"},
    {"FieldSetPastTheFloatRange", "function Initialise() local u = ZefCreateInstance('ScriptUnit') u.Speed = 1e300 end",
     nullptr, "Invalid value for field Speed"},
    {"IntegerFieldSetPastSixtyFourBits",
     "function Initialise() local u = ZefCreateInstance('ScriptUnit') u.Health = 2^63 end", nullptr,
     "Invalid value for field Health"},
    {"VectorFieldSetToInfinity",
     "function Initialise() local u = ZefCreateInstance('ScriptUnit') u.Pos = {1/0, 0, 0} end", nullptr,
     "Invalid value for field Pos"},
    {"ArrayOfNaN", "function Initialise() local u = ZefCreateInstance('ScriptUnit') u.Weights = {1, 0/0} end", nullptr,
     "Invalid table value for Weights"},
    {"ArrayLengthTwoTo63", "function Initialise() local u = ZefCreateInstance('ScriptUnit') u.Weights = {n = 2^63} end",
     nullptr, "Weights cannot be filled from this table"},
    {"ArrayIndexMinusTwoTo63",
     "function Initialise() local u = ZefCreateInstance('ScriptUnit') u:GetChildren(-2^63) end", nullptr,
     "Invalid index for Children"},
    {"ArrayRemoveCountPastTheRange",
     "function Initialise() local u = ZefCreateInstance('ScriptUnit') u:RemoveChildren(0, 2^40) end", nullptr,
     "Invalid argument to RemoveChildren"},
};

// Combines the fixture with a table entry as parameter; the level, the message and the expected
// text come from there.
class HostileScriptTest : public ScriptServiceTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileScriptTest, EndsOnlyTheScriptAndTheNextMatchStartsClean)
{
    const HostileCase& c = GetParam();
    // Taken before the start, because the fixture's own data resources may hold units. Comparing
    // with this number at the end shows whether those the script made were freed.
    const int unitsBefore = LiveCount(ScriptUnit::sClass);
    ZefResult started = StartLevel(c.Level);
    if (c.StartFails) {
        EXPECT_EQ(started, E_FAIL) << m_Screen;
    } else {
        EXPECT_EQ(started, S_OK) << m_Screen;
    }
    // A case with a message has a harmless start and goes wrong in its handler, so the script is
    // still running up to this point.
    if (c.Message != nullptr)
        Send(c.Message);
    EXPECT_TRUE(Stopped()) << m_Screen;
    EXPECT_NE(m_Screen.find(c.Expected), std::string::npos) << m_Screen;
    EXPECT_NE(m_Screen.find(XScriptService::kTerminatedText), std::string::npos) << m_Screen;
    EXPECT_EQ(m_Service->GetOpenEditCount(), 0u);

    // Later messages no longer reach the script; the game goes on.
    Send("GameLogic.Turn.Ended");
    // Lets some time pass with the stopped service still in the task manager, as in a game that
    // goes on after its script has ended.
    for (uint32_t time = 20; time <= 100; time += 20)
        Pass(time);

    // The next match: a fresh service with an ordinary level, and nothing left of the last one.
    const char* ordinary = R"(
        function Initialise() local t = {} for i = 1, 1000 do t[i] = {i} end echo('clean ', #t) end
        function GameLogic_Turn_Ended() SendMessage('Rules.Fire') end
    )";
    // A thousand small tables and a message handler: this needs memory, instructions and events,
    // so a limit still used up from the last script would show here.
    ASSERT_EQ(StartLevel(ordinary), S_OK) << m_Screen;
    EXPECT_EQ(m_Service->GetEchoText(), "clean 1000.000000");
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(Heard(), "Rules.Fire;");
    EXPECT_FALSE(Stopped()) << m_Screen;
    // The service is removed from the manager, the manager lets go of removed tasks, and then the
    // fixture drops its own reference. The count comes after all three, since a service still held
    // somewhere could keep its script's containers alive.
    EXPECT_EQ(m_Service->RemoveTask(), S_OK);
    m_Manager->ReleaseRemovedTasks();
    m_Service.Reset();
    EXPECT_EQ(LiveCount(ScriptUnit::sClass), unitsBefore);
}

// Uses the case's name in place of a running number, so a single case can be picked by name with a
// test filter.
INSTANTIATE_TEST_SUITE_P(Scripts, HostileScriptTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.Name; });

// A script stopped by the instruction count stops at the same point on every run: what it did
// before (data it wrote, numbers it drew) is the same, so every machine of a match agrees.
TEST_F(ScriptServiceTest, ARunawayScriptStopsAtTheSamePointEveryRun)
{
    // The loop mixes what could make the stopping point vary: small tables for the garbage
    // collector and coroutines that run instructions of their own. Each hundredth round writes n
    // to Health and draws a number, so both results record how far the loop came, to within a
    // hundred rounds.
    const char* level = R"(
        function Initialise()
            local n, junk = 0, {}
            while true do
                n = n + 1
                junk[n % 64] = {n}
                if n % 7 == 0 then coroutine.resume(coroutine.create(function() for i = 1, 50 do end end)) end
                if n % 100 == 0 then SetData('Health', n) math.random() end
            end
        end
    )";
    // What a run leaves behind: the last round written to the data and the state of the generator
    // after the draws.
    struct Outcome
    {
        int32_t Health;
        uint32_t Random;
    };
    // Sets both inputs back before each start, the seed and Health. Neither is reset by
    // StartLevel, so without this the second run would begin where the first left off.
    auto run = [&] {
        ZefLogicRandomSeed(11);
        ZefPtr<XDataResource> health;
        EXPECT_EQ(m_Data->GetResource(XString("Health"), &health), S_OK);
        const int32_t start = 100;
        EXPECT_TRUE(ZefSucceeded(health->SetInt(&start))); // unchanged (S_FALSE) on the second run
        EXPECT_EQ(StartLevel(level), S_OK) << m_Screen;
        EXPECT_TRUE(Stopped());
        EXPECT_NE(m_Screen.find(XLuaContext::kTooLongText), std::string::npos) << m_Screen;
        int32_t reached = 0;
        EXPECT_EQ(m_Data->GetInt(XString("Health"), &reached), S_OK);
        return Outcome{reached, ZefGetLogicRandom().GetState()};
    };
    Outcome first = run();
    Outcome second = run();
    // Health starts at 100 and the first write, at round 100, puts in the same value. A larger
    // number therefore proves that the script wrote at least once more, and that two equal results
    // are not just the start value.
    EXPECT_GT(first.Health, 100);
    EXPECT_EQ(first.Health, second.Health);
    EXPECT_EQ(first.Random, second.Random);
}

// ---------------------------------------------------------------------------------------------
// The line debugger, driven through a console that plays back typed lines.

class ScriptedConsole : public ScriptDebugConsole
{
public:
    // True once after a test sets m_Attached, then false: the exchange clears the flag as it is
    // read, so one attachment is reported to the service one time.
    bool NeedsRedraw() override { return std::exchange(m_Attached, false); }
    bool HasCommand() override { return !m_Lines.empty(); }
    // Takes the oldest line. It must be called only while HasCommand is true, as front() on an
    // empty vector is undefined.
    std::string GetCommand() override
    {
        std::string line = m_Lines.front();
        m_Lines.erase(m_Lines.begin());
        return line;
    }
    void Print(const char* text, int) override { m_Text += text; }
    // Marks only colour 1 with "!", unlike the fixture's Screen, which marks each colour other
    // than 0. Text written through Print has neither a mark nor a line end, so a prompt stands
    // directly before the line that follows it, as in ">BCLR:".
    void PrintLine(const char* text, int colour) override
    {
        m_Text += (colour == 1 ? "!" : "") + std::string(text) + "\n";
    }
    bool IsConnected() override { return m_Connected; }
    // Called while the script waits at a stop, so the lines left in m_Lines are what the developer
    // types there.
    void ServeWhileStopped() override
    {
        // A stop with nothing left to type would wait for ever: the test continues it and says so.
        if (m_Lines.empty()) {
            m_Text += "<nothing typed>\n";
            m_Lines.push_back("continue");
        }
    }
    // Runs the service's updates until every typed line is used.
    void Drain(XScriptService* service)
    {
        // The limit of 100 updates ends the wait if the service stops taking lines; the test then
        // fails on the missing output and does not hang.
        for (int i = 0; i < 100 && !m_Lines.empty(); ++i)
            service->DebugPoll();
    }

    std::vector<std::string> m_Lines;
    std::string m_Text;
    // Set by a test to announce a newly attached console, and cleared by NeedsRedraw.
    bool m_Attached = false;
    // Set before StartLevel to have the script begin under a connected client; it stays as the
    // test leaves it.
    bool m_Connected = false;
};

// The console is set before the test body, so the services started there find it. The destructor
// takes it away again first of all: m_Console is destroyed next, and the base class resets the
// service only after that, when a pointer to the console would no longer be valid.
class ScriptDebuggerTest : public ScriptServiceTest
{
protected:
    ScriptDebuggerTest() { ZefSetScriptDebugConsole(&m_Console); }
    ~ScriptDebuggerTest() override { ZefSetScriptDebugConsole(nullptr); }
    ScriptedConsole m_Console;
};

// Line numbers matter here: each statement is on the line the comments say.
const char* const kDebugLevel = "counter = 5\n"                     // 1
                                "title = 'ten'\n"                   // 2
                                "function Initialise()\n"           // 3
                                "end\n"                             // 4
                                "function GameLogic_Turn_Ended()\n" // 5
                                "  local turn = 7\n"                // 6
                                "  local name = 'seven'\n"          // 7
                                "  echo('turn ', turn)\n"           // 8
                                "  counter = counter + 1\n"         // 9
                                "end\n";                            // 10

TEST_F(ScriptDebuggerTest, BreakStepBacktraceGetlocalContinue)
{
    ASSERT_EQ(StartLevel(kDebugLevel), S_OK);
    m_Console.m_Attached = true;
    m_Console.m_Lines = {"f level", "break 8", "break 99", "e counter extra", "info b"};
    m_Console.Drain(m_Service.Get());
    // A reference and not a copy, so after m_Text is cleared the same name shows the output of the
    // second part.
    const std::string& text = m_Console.m_Text;
    EXPECT_NE(text.find("OPEN: FILE level"), std::string::npos) << text;
    EXPECT_NE(text.find("BSET: breakpoint set at LINE 8 in FILE level"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL: line not found in FILE level, command ignored"), std::string::npos) << text;
    EXPECT_EQ(m_Service->GetEchoText(), "5.000000") << "only the first word is evaluated";

    // The turn stops at line 8; the developer looks around, steps once and continues.
    m_Console.m_Text.clear();
    m_Console.m_Lines = {"bt", "gl 0", "gl 5", "gg", "s", "continue"};
    // Returns when the typed lines have let the script finish its handler, so the state can be
    // checked straight away.
    Send("GameLogic.Turn.Ended");
    EXPECT_FALSE(m_Service->IsAtBreakpoint());
    EXPECT_EQ(m_Service->GetRunState(), XScriptService::kRunning);
    for (const char* expected : {"STOP: break in FILE level at LINE 8:   echo('turn ', turn)",
                                 "STAK: #0 FUNC ? FILE level LINE 8", "LCAL: turn: 7", "LCAL: name: seven",
                                 "FAIL: no such level in the stack", "GLOB: counter: 5", "GLOB: title: ten", "turn 7",
                                 "STOP: break in FILE level at LINE 9:   counter = counter + 1", "CONT: continuing..."})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The marker is written by the console when a stop finds no line left. Its absence means that
    // the six lines were enough and the script stopped no more often than planned.
    EXPECT_EQ(text.find("<nothing typed>"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n!"), std::string::npos) << "no failures:\n" << text;
}

TEST_F(ScriptDebuggerTest, CommandFormsAndRepeats)
{
    ASSERT_EQ(StartLevel(kDebugLevel), S_OK);
    // Covers a file name in other case, the short forms, and an empty line, which repeats "c 6".
    // With a number "c" clears a breakpoint; without one it is the short form of continue. After
    // the unknown file name the chosen file stays level, as "break 9" still goes there.
    m_Console.m_Lines = {"f LEVEL", "b 6", "c 6", "", "f nosuch", "i b", "break 9", "i b"};
    m_Console.Drain(m_Service.Get());
    const std::string& text = m_Console.m_Text;
    EXPECT_NE(text.find("BCLR: breakpoint cleared at LINE 6 in FILE level\n>BCLR: breakpoint cleared at LINE 6"),
              std::string::npos)
        << "an empty line repeats the command before\n"
        << text;
    EXPECT_NE(text.find("FAIL: script file not found, command ignored"), std::string::npos) << text;
    EXPECT_NE(text.find("FSET: Breakpoint file set to FILE level"), std::string::npos) << text;
    EXPECT_EQ(text.find("BSET: breakpoint set at LINE 6"), text.rfind("BSET: breakpoint set at LINE 6")) << text;
    EXPECT_NE(text.find("BSET: breakpoint set at LINE 9 in FILE level\n>BSET: breakpoint set at LINE 9"),
              std::string::npos)
        << text;
    // No typed Lua ran yet, so there is no line hook: the breakpoint does not stop the turn.
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(m_Console.m_Text.find("STOP:"), std::string::npos);
}

TEST_F(ScriptDebuggerTest, TypedLuaStaysInTheSandboxAndCannotEndTheScript)
{
    ASSERT_EQ(StartLevel(kDebugLevel), S_OK);
    // The first five lines must each fail, for a missing global, a wrong argument count or a
    // syntax error. The last must work, which shows that the state can still be used after them.
    m_Console.m_Lines = {"os.exit(3)",           "io.open('/etc/passwd')", "loadstring('x=1')()",
                         "SendMessage(1, 2, 3)", "this is not lua",        "e counter"};
    m_Console.Drain(m_Service.Get());
    const std::string& text = m_Console.m_Text;
    EXPECT_NE(text.find("????: passing to LUA..."), std::string::npos);
    // At least one marked line for each of the five bad inputs. The same wrong SendMessage call in
    // a level would end the script; typed at the console it only prints its error.
    EXPECT_GE(std::count(text.begin(), text.end(), '!'), 5) << text;
    EXPECT_EQ(m_Service->GetRunState(), XScriptService::kRunning) << text;
    EXPECT_EQ(m_Service->GetEchoText(), "5.000000");
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(m_Service->GetEchoText(), "turn 7.000000");
}

TEST_F(ScriptDebuggerTest, AnEndlessLoopTypedAtABreakpointEnds)
{
    ASSERT_EQ(StartLevel(kDebugLevel), S_OK);
    // Lowers the limit so the endless loop typed below is over quickly. It is set after the start,
    // on the context of the service that is running.
    m_Service->GetContext()->SetInstructionLimit(200000);
    m_Console.m_Lines = {"f level", "break 8", "e counter"};
    m_Console.Drain(m_Service.Get());
    m_Console.m_Text.clear();
    // Lua calls no hooks for code run from a hook; the typed loop still runs out of count.
    m_Console.m_Lines = {"while true do end", "continue"};
    // The turn stops, the typed loop runs until the count is used up, and "continue" is then taken
    // as usual: the loop's error belongs to the typed line and leaves the stop itself as it was.
    Send("GameLogic.Turn.Ended");
    EXPECT_NE(m_Console.m_Text.find("!script ran for too long"), std::string::npos) << m_Console.m_Text;
    EXPECT_NE(m_Console.m_Text.find("CONT: continuing..."), std::string::npos) << m_Console.m_Text;
    EXPECT_FALSE(m_Service->IsAtBreakpoint());
}

// A fatal error ends the script for good: continuing or stepping from the console does not
// bring its handlers back.
TEST_F(ScriptDebuggerTest, AScriptEndedByAnErrorStaysStopped)
{
    // The handler fails only on its first call. If a command brought the script back, the next
    // turn would echo "turn 2.000000" without an error, so a wrong restart could not hide behind a
    // second failure.
    const char* level = "turns = 0\n"
                        "function GameLogic_Turn_Ended()\n"
                        "  turns = turns + 1\n"
                        "  echo('turn ', turns)\n"
                        "  if turns == 1 then error('boom') end\n"
                        "end\n";
    ASSERT_EQ(StartLevel(level), S_OK);
    Send("GameLogic.Turn.Ended");
    ASSERT_TRUE(Stopped()) << m_Screen;
    EXPECT_EQ(m_Service->GetEchoText(), "turn 1.000000");
    // Both commands in their long and short forms. Each must be answered with a refusal and leave
    // the state at stopped, and the turn sent after it checks that the handler stays out of reach.
    for (const char* command : {"continue", "c", "step", "s"}) {
        m_Console.m_Text.clear();
        m_Console.m_Lines = {command};
        m_Console.Drain(m_Service.Get());
        EXPECT_EQ(m_Service->GetRunState(), XScriptService::kStopped) << command;
        EXPECT_NE(m_Console.m_Text.find("FAIL: script execution terminated, command ignored"), std::string::npos)
            << command << "\n"
            << m_Console.m_Text;
        Send("GameLogic.Turn.Ended");
        EXPECT_EQ(m_Service->GetEchoText(), "turn 1.000000") << "the handler ran again after " << command;
    }
}

TEST_F(ScriptDebuggerTest, AConnectedClientStartsTheScriptStepping)
{
    // Set before the start, since it is the start that looks for a client. Without one, the other
    // debugger tests find the service in kRunning after a good start; here it is in kStepping.
    m_Console.m_Connected = true;
    m_Console.m_Lines = {"continue"};
    ASSERT_EQ(StartLevel(kDebugLevel), S_OK);
    EXPECT_NE(m_Console.m_Text.find("RESET:"), std::string::npos);
    EXPECT_EQ(m_Service->GetRunState(), XScriptService::kStepping);
}

TEST_F(ScriptServiceTest, ADebuggerSessionOverTelnet)
{
    // The client is a Python script, so the test depends on a tool that a machine may not have.
    ZEF_REQUIRE(HaveTool("python3"), "python3 is not installed");
    // No fixed port is asked for, so the test does not clash with a port already in use; the
    // client is told the real one from ZefTelnetGetPort.
    ASSERT_TRUE(ZefTelnetStartAt(0x0100007Fu, 0));
    TelnetScriptScreen screen;
    ASSERT_TRUE(screen.Open());
    ASSERT_EQ(StartLevel(kDebugLevel), S_OK);
    // The one value that both threads touch while the client is running, hence atomic. The output
    // string is plain: the client thread writes it and the test reads it only after join.
    std::atomic<bool> done{false};
    std::string output;
    std::thread client([&] {
        output = RunCommand(std::string("python3 ") + ZEF_DEBUGGER_SESSION + " " + std::to_string(ZefTelnetGetPort()));
        done = true;
    });
    // The game's side: the console's service and the script service's updates; once the
    // developer has run typed Lua (which installs the line hook) a turn ends and stops at the
    // breakpoint, where the console is served until the developer continues.
    bool turnPlayed = false;
    // Up to 6000 rounds with a pause of 2 ms each, so at least 12 seconds for the client, and an
    // earlier end as soon as it is done. Both sides are served in turn on this thread, as the game
    // would do it.
    for (int i = 0; i < 6000 && !done; ++i) {
        ZefTelnetServeClients();
        m_Service->DebugPoll();
        // The client's typed evaluation of counter echoes "5.000000", which is how this side
        // learns that the breakpoint can now work. The flag makes sure one turn is sent; the
        // handler then replaces the echo with "turn 7.000000".
        if (!turnPlayed && m_Service->GetEchoText() == "5.000000") {
            turnPlayed = true;
            Send("GameLogic.Turn.Ended");
        }
        ::usleep(2000);
    }
    // The client has to be finished before output is read and before the screen and the telnet
    // console it talks to are closed.
    client.join();
    screen.Close();
    ZefTelnetStop();
    EXPECT_TRUE(turnPlayed);
    EXPECT_EQ(m_Service->GetEchoText(), "turn 7.000000");
    EXPECT_NE(output.find("DONE"), std::string::npos) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
}

} // namespace
