// The telnet console's developer screens, driven the way a developer drives them: a client
// connects to the console on the loopback address, picks the screen from the menu and presses
// keys; what it receives is played into an 80 by 25 screen whose rows the tests read.
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/devtools/DataTelnetService.h"
#include "code/brantle/devtools/GrmTelnetService.h"
#include "code/brantle/devtools/TelnetScreenText.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/object/ZefCore.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x0100007Fu;

// Calls fn up to 200 times with 5 ms between, about a second in all, and then once more for the
// final answer. As fn may run many times, it can also do the work it waits for, such as serving
// the console, but it must bear being repeated.
template <class Fn> bool Eventually(Fn fn)
{
    for (int i = 0; i < 200; ++i) {
        if (fn())
            return true;
        ::usleep(5000);
    }
    return fn();
}

// What a terminal of 80 columns by 25 rows shows of the bytes: cursor moves, colours (dropped),
// carriage returns, line feeds and the telnet option commands (dropped).
class TerminalScreen
{
public:
    TerminalScreen() : m_Rows(25, std::string(80, ' ')) {}
    // The cursor and the rows carry over from one call to the next, as on a real terminal. An
    // escape sequence or telnet command must lie whole within one call, because nothing is
    // remembered of a half-read one.
    void Feed(const std::string& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            // Adding 2 here and 1 in the loop header passes over all three bytes. If the command
            // is cut off at the end, the loop simply ends.
            if (c == 0xFF) { // a telnet command: IAC, verb, option
                i += 2;
                continue;
            }
            // The sequence runs up to its first letter. Just "H" has an effect; the others,
            // clearing included, are dropped, so old text stays in a row until the service writes
            // over it.
            if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t end = i + 2;
                while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end])))
                    ++end;
                if (end < bytes.size() && bytes[end] == 'H') {
                    int row = 0, column = 0;
                    // The terminal counts from 1 and the rows here from 0: "24;1" becomes row 23,
                    // column 0. With no numbers given both stay 0, and the max below keeps them
                    // there, which is the top left corner.
                    std::sscanf(bytes.c_str() + i + 2, "%d;%d", &row, &column);
                    m_Row = std::max(row - 1, 0);
                    m_Column = std::max(column - 1, 0);
                }
                // The loop's own increment then steps past the letter; with no letter found, end
                // is the size and the loop finishes.
                i = end;
                continue;
            }
            if (c == '\r') {
                m_Column = 0;
            } else if (c == '\n') {
                // A line feed keeps the column; it takes the carriage return to go back to the
                // left edge.
                ++m_Row;
            } else if (c >= 0x20) {
                // The wrap waits for the next printable character. A line of exactly 80 followed
                // by a carriage return and line feed thus moves down one row, not two.
                if (m_Column >= 80) {
                    m_Column = 0;
                    ++m_Row;
                }
                // Text below the last row is dropped, with no scrolling, so a page that is too
                // long keeps its top rows in place. The check also keeps the index within the 25
                // rows.
                if (m_Row < 25)
                    m_Rows[size_t(m_Row)][size_t(m_Column)] = char(c);
                ++m_Column;
            }
        }
    }
    // The row without its trailing blanks.
    std::string Row(int row) const
    {
        std::string text = m_Rows[size_t(row)];
        // For a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // Keeps the trailing blanks, for comparing columns padded to a fixed width.
    const std::string& RawRow(int row) const { return m_Rows[size_t(row)]; }
    // Looks within single rows, so a text that wraps onto the next row isn't found.
    bool Shows(const std::string& text) const
    {
        for (const std::string& row : m_Rows)
            if (row.find(text) != std::string::npos)
                return true;
        return false;
    }
    // For failure messages: the bar at the end of each row makes trailing blanks visible.
    std::string All() const
    {
        std::string all;
        for (const std::string& row : m_Rows)
            all += row + "|\n";
        return all;
    }

private:
    std::vector<std::string> m_Rows;
    // Counted from 0. It can run past 24 when more lines arrive than the screen has, and Feed then
    // writes nothing until the cursor is moved back.
    int m_Row = 0;
    int m_Column = 0;
};

// The console on a free loopback port, a screen service of the kind initialised by the task
// manager, and one client attached to the screen.
template <class Screen> class TelnetScreenFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, so test runs side by side don't collide;
        // Attach asks the console which one it got. The console is up before the screen is added,
        // as the screen must hold its slot right afterwards.
        ASSERT_TRUE(ZefTelnetStartAt(kLoopback, 0));
        m_Screen = ZefPtr<Screen>(static_cast<Screen*>(Screen::sClass.CreateInstance()));
        ASSERT_TRUE(m_Screen);
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Screen.Get()), kNoTask);
        // The helpers below use slot 0 throughout, and "0" is also the key Attach sends to the
        // menu.
        ASSERT_EQ(m_Screen->GetScreenSlot(), 0);
    }
    void TearDown() override
    {
        ErrorReportCapture closing; // the console notes the client's going
        // Null when a test never attached or SetUp stopped early.
        if (m_Client)
            (void)m_Client->Disconnect();
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Screen.Reset();
        // Last, once the client has been disconnected and the screen that used the console is
        // gone.
        ZefTelnetStop();
    }
    // Connects, picks the screen from the menu, and takes the introduction.
    void Attach()
    {
        ZefPtr<XIp4Address> to;
        to = XIp4Address::Create();
        to->Set(kLoopback, ZefTelnetGetPort());
        m_Client = XTcpConnection::Create();
        ASSERT_EQ(m_Client->Connect(to.Get()), S_OK);
        // Nothing else serves the console, so the wait does it in each round. Both ends are
        // checked, because the client may count as connected before the console has taken it in,
        // or the other way round.
        ASSERT_TRUE(Eventually([&] {
            ZefTelnetServeClients();
            return ZefTelnetMenuClientCount() == 1 && m_Client->GetState() == XTcpConnection::kConnected;
        }));
        Send("0");
        ASSERT_TRUE(Eventually([&] {
            ZefTelnetServeClients();
            return ZefTelnetIsConnected(0);
        }));
        // One update sends the introduction, and Drain then plays it into the terminal.
        m_Screen->Update(0);
        Drain();
    }
    void Send(const std::string& bytes)
    {
        uint32_t written = 0;
        ASSERT_EQ(m_Client->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
    }
    // Each key as the client types it, taken by one update of the screen.
    void Press(const std::string& keys)
    {
        // Waiting for the input before the update matters: an update that came before the byte
        // would find no key, and the key would be taken a step too late. In "xN" the "x" is
        // therefore fully handled before the "N" is sent.
        for (char key : keys) {
            Send(std::string(1, key));
            ASSERT_TRUE(Eventually([&] { return ZefTelnetHasInput(0); })) << "key " << int(key);
            m_Screen->Update(0);
        }
        Drain();
    }
    // Enter as a telnet client sends it (carriage return, line feed): the console takes it as a line.
    void Enter()
    {
        Send("\r\n");
        // Waits for a command and not for input, so Press can't stand in for this.
        ASSERT_TRUE(Eventually([&] { return ZefTelnetHasCommand(0); }));
        m_Screen->Update(0);
        Drain();
    }
    // Everything that has arrived, played into the screen.
    void Drain()
    {
        std::string bytes;
        // Ends after five empty reads in a row, about 10 ms of quiet; whatever arrives sets the
        // count back to 0. The outcome of Read is ignored because got, zeroed before each read,
        // tells enough.
        for (int quiet = 0; quiet < 5;) {
            char buffer[8192];
            uint32_t got = 0;
            (void)m_Client->Read(buffer, sizeof(buffer), &got);
            if (got > 0) {
                bytes.append(buffer, got);
                quiet = 0;
            } else {
                ++quiet;
                ::usleep(2000);
            }
        }
        // The bytes are fed in one go, so a sequence split between two reads is whole again by the
        // time Feed sees it.
        m_Terminal.Feed(bytes);
    }

    // Declared first and so destroyed last, after the pointers to the screen and the client.
    KernelFixtureBase m_Kernel;
    ZefPtr<Screen> m_Screen;
    ZefPtr<XTcpConnection> m_Client;
    TerminalScreen m_Terminal;
};

TEST(TelnetScreenText, ColumnsAreCutWithDotsOrPadded)
{
    // Seven characters in a column of six keep three and get three dots, while exactly six stay
    // whole. In the last case the escape character becomes "?", which leaves six characters and
    // two blanks of padding.
    EXPECT_EQ(ZNTelnetFitColumn("abc", 6), "abc   ");
    EXPECT_EQ(ZNTelnetFitColumn("abcdef", 6), "abcdef");
    EXPECT_EQ(ZNTelnetFitColumn("abcdefg", 6), "abc...");
    EXPECT_EQ(ZNTelnetFitColumn(nullptr, 3), "   ");
    EXPECT_EQ(ZNTelnetFitColumn("a\033[2Jb", 8), "a?[2Jb  ") << "no escape reaches the client's terminal";
}

// ---- The graphical resources screen -------------------------------------------------------

class GrmScreenTest : public TelnetScreenFixture<GrmTelnetService>
{
protected:
    void SetUp() override
    {
        m_Grm = ZefGetGraphicalResourceManager();
        ASSERT_NE(m_Grm, nullptr);
        // The manager is ready before the screen that lists its resources is started, and TearDown
        // goes the opposite way.
        ASSERT_EQ(m_Grm->Initialise(nullptr), S_OK);
        TelnetScreenFixture::SetUp();
    }
    void TearDown() override
    {
        // The instances are let go first, then the screen, and just then is the manager asked to
        // shut down.
        m_Instances.clear();
        TelnetScreenFixture::TearDown();
        EXPECT_EQ(m_Grm->Shutdown(), S_OK);
        // m_Grm must not be used after this; SetUp fetches the manager anew.
        EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
    }
    // Null resources "Res00".. in the section given, the first `used` with one instance each.
    void AddResources(int count, SectionId section, int used = 0)
    {
        for (int i = 0; i < count; ++i) {
            // The number is padded to two digits so that names sort in the order they were made.
            // The section at the end keeps two calls apart, as with Res00_3 and Res00_7.
            m_Names.push_back(std::string("Res") + (i < 10 ? "0" : "") + std::to_string(i) + "_" +
                              std::to_string(section));
            // The row points into the string just added to m_Names, so that string must not move
            // from now on.
            m_Rows.push_back({m_Names.back().c_str(), section, 8});
        }
        // The manager keeps the names: the rows' texts live as long as the test.
        ASSERT_EQ(m_Grm->RegisterNullResources(m_Rows.data() + (m_Rows.size() - size_t(count)), uint32_t(count)), S_OK);
        // `used` must not be greater than count. The index counts from the first row this call
        // added, because earlier calls may have left rows before it.
        for (int i = 0; i < used; ++i) {
            ZefPtr<XGraphicalInstanceCore> instance;
            ASSERT_EQ(m_Grm->CreateInstance(m_Rows[m_Rows.size() - size_t(count) + size_t(i)].Name, instance.Put(),
                                            kDefaultSceneBin, false),
                      S_OK);
            m_Instances.push_back(instance);
        }
    }
    // Rows 2 to 20 hold the 19 entries of a page, below the two heading rows. An empty entry still
    // has its frame and begins with four blanks and a bar; a filled one begins with its key.
    int FilledRows() const
    {
        int filled = 0;
        for (int row = 2; row < 21; ++row)
            filled += m_Terminal.Row(row).rfind("    |", 0) == 0 ? 0 : 1;
        return filled;
    }

    XGraphicalResourceManager* m_Grm = nullptr;
    std::vector<std::string> m_Names = std::vector<std::string>();
    std::vector<ZefNullResourceRow> m_Rows;
    std::vector<ZefPtr<XGraphicalInstanceCore>> m_Instances;

public:
    // With the room reserved, adding a name doesn't move the earlier ones. Without it the vector
    // would grow by moving its strings, and a short string's characters move with it, leaving the
    // pointers in m_Rows dangling.
    GrmScreenTest() { m_Names.reserve(1000); }
};

TEST_F(GrmScreenTest, AttachingShowsTheIntroductionAndAnyKeyTheList)
{
    AddResources(3, 46, 1);
    Attach();
    EXPECT_EQ(m_Terminal.Row(1), "*               Graphical Resource Management Telnet Service                  *");
    EXPECT_TRUE(m_Terminal.Shows("Press any key to continue..."));
    EXPECT_EQ(m_Screen->GetScreenState(), GrmTelnetService::kIntroduction);
    Press("x");
    EXPECT_EQ(m_Screen->GetScreenState(), GrmTelnetService::kList);
    EXPECT_EQ(m_Terminal.Row(0), "Key | Name                         | Type         | #       | Section | Loaded");
    EXPECT_EQ(m_Terminal.Row(1), "----|------------------------------|--------------|---------|---------|--------");
    // The columns sit at fixed places: key at 0, name at 6 with 28 characters, type at 37, count
    // at 52, section at 62 and loaded at 72.
    EXPECT_EQ(m_Terminal.Row(2).substr(0, 6), "0   | ");
    EXPECT_EQ(m_Terminal.Row(2).substr(6, 28), ZNTelnetFitColumn("Res00_46", 28));
    EXPECT_EQ(m_Terminal.Row(2).substr(52, 1), "1") << m_Terminal.All();
    EXPECT_EQ(m_Terminal.Row(2).substr(62, 2), "46");
    EXPECT_EQ(m_Terminal.Row(2).substr(72, 1), "Y");
    EXPECT_EQ(m_Terminal.Row(3).substr(52, 1), "0");
    EXPECT_EQ(m_Terminal.Row(3).substr(72, 1), "Y") << "its section was loaded for the other's instance";
    EXPECT_EQ(m_Terminal.Row(5), "    |                              |              |         |         |");
    EXPECT_EQ(m_Terminal.Row(24), "Options: Next, Previous, <?>Help, Refresh, Toggle in use, Section, Type");
    Press("?");
    EXPECT_EQ(m_Screen->GetScreenState(), GrmTelnetService::kHelp);
    EXPECT_EQ(m_Terminal.Row(0), "Not implemented yet - press any key...");
    Press("q");
    EXPECT_EQ(m_Screen->GetScreenState(), GrmTelnetService::kList);
}

TEST_F(GrmScreenTest, PagesTurnOnlyWhileMoreResourcesFollow)
{
    // A page takes 19 entries. With 19 the "N" stays on page 0, and with 20 it goes to page 1,
    // which shows the one left over.
    struct Case
    {
        int Count;
        int32_t PageAfterN;
    };
    for (const Case& c : {Case{19, 0}, Case{20, 1}}) {
        SCOPED_TRACE(c.Count);
        // Each case needs a manager with just its own resources, so the fixture is taken down and
        // set up by hand. A round starts and ends with it set up, which keeps the framework's own
        // calls paired. The names are cleared after TearDown, as the manager points into them
        // until then.
        TearDown();
        m_Names.clear();
        m_Rows.clear();
        SetUp();
        AddResources(c.Count, 3);
        Attach();
        Press("xN");
        EXPECT_EQ(m_Screen->GetPage(), c.PageAfterN);
        EXPECT_EQ(FilledRows(), c.PageAfterN == 0 ? 19 : 1);
        Press("nnnn");
        EXPECT_EQ(m_Screen->GetPage(), c.PageAfterN) << "no page past the last";
        Press("PPP");
        EXPECT_EQ(m_Screen->GetPage(), 0);
        EXPECT_EQ(FilledRows(), 19);
    }
}

TEST_F(GrmScreenTest, FiltersRunThroughKindsSectionsAndUse)
{
    AddResources(4, 3, 2);
    AddResources(2, 7);
    m_Screen->SetSectionLimit(455);
    Attach();
    Press("x");
    EXPECT_EQ(m_Screen->GetListedCount(), 6u);
    // Kinds: bitmaps first, then on to null resources (6), then all again.
    Press("Y");
    EXPECT_EQ(m_Screen->GetTypeFilter(), 0);
    EXPECT_EQ(m_Screen->GetListedCount(), 0u);
    EXPECT_EQ(FilledRows(), 0);
    // The first "Y" went from all kinds to 0, so six more reach 6; the next one comes round to all
    // kinds again.
    Press("yyyyyy");
    EXPECT_EQ(m_Screen->GetTypeFilter(), 6);
    EXPECT_EQ(m_Screen->GetListedCount(), 6u);
    Press("y");
    EXPECT_EQ(m_Screen->GetTypeFilter(), GrmTelnetService::kAllKinds);
    // Sections: 0 first; 7 holds two.
    Press("S");
    EXPECT_EQ(m_Screen->GetSectionFilter(), 0);
    Press("sssssss");
    EXPECT_EQ(m_Screen->GetSectionFilter(), 7);
    EXPECT_EQ(m_Screen->GetListedCount(), 2u);
    EXPECT_EQ(FilledRows(), 2);
    // 447 steps lead from 7 to 454, the last section under the limit of 455. Calling HandleKey
    // directly saves a trip over the connection for each of them.
    for (int i = 7; i < 454; ++i)
        m_Screen->HandleKey('s');
    EXPECT_EQ(m_Screen->GetSectionFilter(), 454);
    Press("s");
    EXPECT_EQ(m_Screen->GetSectionFilter(), GrmTelnetService::kAllSections);
    // In use only: the two with instances.
    Press("T");
    EXPECT_TRUE(m_Screen->IsInUseOnly());
    EXPECT_EQ(m_Screen->GetListedCount(), 2u);
    Press("t");
    EXPECT_EQ(m_Screen->GetListedCount(), 6u);
}

TEST_F(GrmScreenTest, RowKeysOpenOnlyListedResourcesWithInstances)
{
    AddResources(3, 5, 1);
    // A second instance of the same resource, so that the details page has two to step between.
    ZefPtr<XGraphicalInstanceCore> second;
    ASSERT_EQ(m_Grm->CreateInstance("Res00_5", second.Put(), kDefaultSceneBin, false), S_OK);
    m_Instances.push_back(second);
    Attach();
    Press("x");
    // No instance, beyond the list, past the keys, a high byte: nothing happens.
    Press("1");
    Press("Z");
    Press("#");
    // These values go in directly, because a single byte from the client could not carry the first
    // two.
    m_Screen->HandleKey(0x7FFFFFFF);
    m_Screen->HandleKey(-5);
    m_Screen->HandleKey(0xFF);
    EXPECT_EQ(m_Screen->GetScreenState(), GrmTelnetService::kList);
    Press("0");
    ASSERT_EQ(m_Screen->GetScreenState(), GrmTelnetService::kDetails);
    EXPECT_EQ(m_Terminal.Row(0), "Name             : Res00_5");
    EXPECT_EQ(m_Terminal.Row(1), "Type             : " + std::string(m_Grm->FindResource("Res00_5")->GetKindName()));
    EXPECT_EQ(m_Terminal.Row(2), "Num Instances    : 2");
    EXPECT_EQ(m_Terminal.Row(3), "Current Instance : 0");
    EXPECT_EQ(m_Terminal.Row(4), "Stack Details    :");
    EXPECT_EQ(m_Terminal.Row(24), "Options: <N>ext resource, <P>revious resource, <R>eturn to main menu");
    Press("NN");
    EXPECT_EQ(m_Screen->GetSelectedInstance(), 1) << "no instance past the last";
    EXPECT_EQ(m_Terminal.Row(3), "Current Instance : 1");
    // The first "p" goes back to 0, the second finds nothing before it, and "x" is no key of this
    // page.
    Press("pPx");
    EXPECT_EQ(m_Screen->GetSelectedInstance(), 0);
    Press("r");
    EXPECT_EQ(m_Screen->GetScreenState(), GrmTelnetService::kList);
    EXPECT_EQ(m_Terminal.Row(0).substr(0, 3), "Key");
}

// The test's working folder while it lives; the one before again afterwards, whatever happened.
class WorkingFolder
{
public:
    // The old folder is noted in the initialiser, before the body changes it. The working folder
    // belongs to the whole process, so relative paths elsewhere follow it too.
    explicit WorkingFolder(const std::string& folder) : m_Home(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_Home); }
    // A copy would switch the folder back at its own end, while the first object was still in use.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_Home;
};

// ---- The data values screen ---------------------------------------------------------------

class DataScreenTest : public TelnetScreenFixture<DataTelnetService>
{
protected:
    void SetUp() override
    {
        m_Data = ZefGetDataResourceManager();
        ASSERT_NE(m_Data, nullptr);
        // The data manager is shared by the whole process, so values left by an earlier test would
        // turn up in the list.
        EXPECT_EQ(m_Data->Reset(), S_OK);
        TelnetScreenFixture::SetUp();
    }
    void TearDown() override
    {
        // The screen is gone before the values it lists are reset.
        TelnetScreenFixture::TearDown();
        EXPECT_EQ(m_Data->Reset(), S_OK);
    }

    XDataResourceManager* m_Data = nullptr;
};

TEST_F(DataScreenTest, ValuesAreListedByNameWithTheirKinds)
{
    ASSERT_EQ(ZNAddDataInt("b.Int", -42, kDB_Tweak, kADR_Overwrite), S_OK);
    ASSERT_EQ(ZNAddDataResource("a.Text", "A very long text that does not fit its column", kDB_Tweak, kADR_Overwrite),
              S_OK);
    ASSERT_EQ(ZNAddDataResource("C.Upper", "x", kDB_Tweak, kADR_Overwrite), S_OK);
    ASSERT_EQ(ZNAddDataInt("d.AVeryLongNameOfAValue", 7, kDB_Tweak, kADR_Overwrite), S_OK);
    Attach();
    EXPECT_EQ(m_Terminal.Row(1), "*                  Data Resource Management Telnet Service                    *");
    Press("x");
    EXPECT_EQ(m_Terminal.Row(0), "Name                 | Flags | Type         | Value");
    EXPECT_EQ(m_Terminal.Row(1), "---------------------|-------|--------------|----------------------------------");
    // Byte-wise order: capitals first.
    EXPECT_EQ(m_Terminal.Row(2).substr(0, 20), ZNTelnetFitColumn("C.Upper", 20));
    EXPECT_EQ(m_Terminal.Row(3), "a.Text               |       | String       | A very long text that does not...");
    // Whole numbers are padded to eight digits, with the sign in front of them.
    EXPECT_EQ(m_Terminal.Row(4), "b.Int                |       | Int32        | -00000042");
    EXPECT_EQ(m_Terminal.Row(5).substr(0, 20), "d.AVeryLongNameOf...");
    EXPECT_EQ(m_Terminal.Row(6), "                     |       |              |");
    EXPECT_EQ(m_Terminal.Row(24), "Options: Next page, Previous page, ?Help, Add Filter, Refresh, Save, Load");
    // Refresh picks up a new value.
    ASSERT_EQ(ZNAddDataInt("e.New", 1, kDB_Tweak, kADR_Overwrite), S_OK);
    Press("r");
    EXPECT_EQ(m_Terminal.Row(6).substr(0, 5), "e.New");
    for (const char* key : {"?", "F"}) {
        Press(key);
        EXPECT_EQ(m_Terminal.Row(0), "Not implemented yet - press any key...");
        Press(" ");
        EXPECT_EQ(m_Screen->GetScreenState(), DataTelnetService::kList);
    }
}

TEST_F(DataScreenTest, PagesOfTwenty)
{
    // A page holds twenty values in rows 2 to 21, so the last of the 21 stands alone on page 1.
    // Two digits in the name keep the byte-wise order the same as the order of the numbers: v02
    // comes before v10.
    for (int i = 0; i < 21; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "v%02d", i);
        ASSERT_EQ(ZNAddDataInt(name, i, kDB_Tweak, kADR_Overwrite), S_OK);
    }
    Attach();
    Press("xN");
    EXPECT_EQ(m_Screen->GetPage(), 1);
    EXPECT_EQ(m_Terminal.Row(2).substr(0, 3), "v20");
    EXPECT_EQ(m_Terminal.Row(3), "                     |       |              |");
    Press("N");
    EXPECT_EQ(m_Screen->GetPage(), 1);
    Press("pp");
    EXPECT_EQ(m_Screen->GetPage(), 0);
    EXPECT_EQ(m_Terminal.Row(21).substr(0, 3), "v19");
}

TEST(DataTelnetRows, EachKindHasItsValueForm)
{
    XDataResourceManager* data = ZefGetDataResourceManager();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->Reset(), S_OK);
    ASSERT_EQ(ZNAddDataInt("Int", 5, kDB_Tweak, kADR_Overwrite), S_OK);
    ASSERT_EQ(ZNAddDataResource("Vec", "", kDB_Tweak, kADR_Overwrite), S_OK);
    struct Case
    {
        DataResourceKind Kind;
        const char* Type;
        const char* Value;
    };
    const Case cases[] = {
        {kDRK_Int32, "Int32", "00000005"},     {kDRK_Uint32, "Uint32", "4294967295"},
        {kDRK_Float32, "Float32", "1.500000"}, {kDRK_Vector, "Vector", "(1.000000,-2.000000,0.250000)"},
        {kDRK_String, "String", "a\tb"},       {kDRK_Color, "Unknown", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        ZefPtr<XDataResource> resource(XDataResource::Create(c.Kind));
        ASSERT_TRUE(resource);
        resource->SetName("Name");
        // An Uint32 is given the bits of -1, which read as unsigned are 4294967295; a signed
        // format would show itself at once.
        const int32_t whole = c.Kind == kDRK_Uint32 ? -1 : 5;
        const float half = 1.5f;
        const float vector[3] = {1.0f, -2.0f, 0.25f};
        const Color4ub colour{1, 2, 3, 4};
        (void)resource->SetInt(&whole);
        (void)resource->SetFloat(&half);
        (void)resource->SetVector(vector);
        (void)resource->SetString("a\tb");
        (void)resource->SetColor(&colour);
        // All five setters were called on the resource whatever its kind, with their results
        // ignored. The row must show the value in the form of the resource's own kind, and a
        // colour gives "Unknown" with an empty value.
        const std::string row = DataTelnetService::FormatRow(*resource);
        // 20 for the name, 5 for the flags, 12 for the type and 33 for the value, with three
        // separators of 3, make 79. That is one short of the terminal's width, so a row doesn't
        // wrap.
        ASSERT_EQ(row.size(), 79u);
        EXPECT_EQ(row.substr(31, 12), ZNTelnetFitColumn(c.Type, 12));
        // The expected text goes through the same fitting as the row, so the tab in "a\tb" is
        // treated alike on both sides.
        EXPECT_EQ(row.substr(46), ZNTelnetFitColumn(c.Value, 33));
    }
    ASSERT_EQ(data->Reset(), S_OK);
}

TEST(DataTelnetKeys, BankKeysNameTheFirstThirtyBanks)
{
    // The digits 1 to 9 give banks 0 to 8, and the letters A to U, in either case, give 9 to 29.
    // "V" is the first letter past the end, and "0" names no bank.
    EXPECT_EQ(DataTelnetService::BankOfKey('1'), 0);
    EXPECT_EQ(DataTelnetService::BankOfKey('9'), 8);
    EXPECT_EQ(DataTelnetService::BankOfKey('A'), 9);
    EXPECT_EQ(DataTelnetService::BankOfKey('u'), 29);
    for (int key : {int('V'), int('z'), int('0'), int(' '), 0, -1, 0xFF, 0x7FFFFFFF})
        EXPECT_EQ(DataTelnetService::BankOfKey(key), -1) << key;
}

TEST_F(DataScreenTest, LoadPageSwitchesTheFormatAndRecoversFromAnUnknownOne)
{
    Attach();
    Press("xL");
    EXPECT_EQ(m_Screen->GetScreenState(), DataTelnetService::kLoad);
    EXPECT_EQ(m_Terminal.Row(0), "Load Data Table : Please select the data bank you wish to Load...");
    // Two columns of fifteen banks keep the page on the console's 25 rows.
    EXPECT_EQ(m_Terminal.RawRow(2).substr(0, 39),
              ZNTelnetFitColumn((std::string("1. ") + ZNGetDataBankName(0)).c_str(), 39));
    // The right column starts at 40 with bank 15, so bank 29 is its fifteenth entry, in row 2 +
    // 14.
    EXPECT_EQ(m_Terminal.Row(16).substr(40), std::string("U. ") + ZNGetDataBankName(29));
    EXPECT_EQ(m_Terminal.Row(17), "");
    EXPECT_EQ(m_Terminal.Row(23), "Press escape to cancel, space to load everything, enter to switch load format.");
    EXPECT_EQ(m_Terminal.Row(24), "Current loading format : XML");
    Enter();
    EXPECT_EQ(m_Screen->GetLoadFormat(), DataTelnetService::kBinaryFormat);
    EXPECT_EQ(m_Terminal.Row(24), "Current loading format : Binary");
    Enter();
    EXPECT_EQ(m_Screen->GetLoadFormat(), DataTelnetService::kXmlFormat);
    // The third switch leaves the format at binary, so the next check of it starts from a known
    // one.
    Enter();
    Press("VZ#");
    EXPECT_EQ(m_Screen->GetScreenState(), DataTelnetService::kLoad) << "keys past the banks do nothing";
    m_Screen->SetLoadFormat(7);
    // From an unknown format Enter goes to binary, just as it does from XML.
    Enter();
    EXPECT_EQ(m_Screen->GetLoadFormat(), DataTelnetService::kBinaryFormat);
    m_Screen->SetLoadFormat(7);
    m_Screen->HandleKey('L'); // not a key of the load page
    // Leaving by escape doesn't correct the format. That happens when the page is opened again: it
    // shows the format as unknown and sets XML.
    Press("\033");
    EXPECT_EQ(m_Screen->GetScreenState(), DataTelnetService::kList);
    Press("L");
    EXPECT_EQ(m_Terminal.Row(24), "Current loading format : Unknown - setting to XML");
    EXPECT_EQ(m_Screen->GetLoadFormat(), DataTelnetService::kXmlFormat);
    // Banks that are not there say so and leave the list as it was.
    ASSERT_EQ(ZNAddDataInt("Kept", 1, kDB_Tweak, kADR_Overwrite), S_OK);
    {
        ErrorReportCapture missing;
        // Space loads all banks within this one key press, so the capture has to surround it to
        // catch the reports.
        Press(" ");
        EXPECT_GE(missing.Count(), 1);
    }
    EXPECT_EQ(m_Screen->GetScreenState(), DataTelnetService::kList);
    EXPECT_EQ(m_Terminal.Row(2).substr(0, 4), "Kept");
}

TEST_F(DataScreenTest, SavingWritesBothFormsAndSkipsTheLocalAndLanguageBanks)
{
    BankFolder folder;
    ASSERT_TRUE(folder.WasMade());
    // The folder is made beforehand, under the relative name the banks are saved to.
    std::filesystem::create_directories(folder.Path("Data"));
    ASSERT_EQ(ZNAddDataInt("Tweak.Value", 3, kDB_Tweak, kADR_Overwrite), S_OK);
    // Declared after the bank folder and so destroyed first: the process has left that folder
    // before it goes.
    const WorkingFolder inFolder(folder.Path(""));
    Attach();
    Press("xS");
    EXPECT_EQ(m_Terminal.Row(0), "Save Data Table : Please select the data bank you wish to save...");
    EXPECT_EQ(m_Terminal.Row(24), "Press escape to cancel, or space to save everything.");
    // One bank: the tweaks are bank 6, key "7".
    Press("7");
    EXPECT_EQ(m_Screen->GetScreenState(), DataTelnetService::kList);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("Data"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    const std::string tweak = ZNGetDataBankName(kDB_Tweak);
    EXPECT_EQ(files, (std::vector<std::string>{tweak + ".xml", tweak + ".zef"}));
    // Everything: two files a bank, none for banks 0, 1 and 12.
    std::filesystem::remove_all("Data");
    std::filesystem::create_directories("Data");
    {
        ErrorReportCapture errors;
        Press("s ");
    }
    files.clear();
    for (const auto& entry : std::filesystem::directory_iterator("Data"))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(m_Screen->GetScreenState(), DataTelnetService::kList);
    for (uint32_t bank = 0; bank < 30; ++bank) {
        const std::string name = ZNGetDataBankName(bank);
        // A bank counts as saved when both its files are there; one without the other isn't
        // enough.
        const bool saved = std::count(files.begin(), files.end(), name + ".zef") == 1 &&
                           std::count(files.begin(), files.end(), name + ".xml") == 1;
        // Banks 0 and 1 are left out by number, the remaining one by its name, "ERROR".
        EXPECT_EQ(saved, bank != 0 && bank != 1 && name != "ERROR") << bank << " " << name;
    }
}

TEST_F(DataScreenTest, CtrlCReturnsToTheMenuAndAReattachShowsTheIntroductionAgain)
{
    Attach();
    Press("xS");
    // Sent without Press, which would wait for a key to show up as input. Here the thing to wait
    // for is the end of the connection to the slot, and the screen is updated until that happens.
    Send("\x03");
    ASSERT_TRUE(Eventually([&] {
        m_Screen->Update(0);
        return !ZefTelnetIsConnected(0);
    }));
    Drain();
    // The client's connection is still open and back at the menu, so the key alone picks the
    // screen again; Attach would open a new one.
    Send("0");
    ASSERT_TRUE(Eventually([&] {
        ZefTelnetServeClients();
        return ZefTelnetIsConnected(0);
    }));
    m_Screen->Update(0);
    Drain();
    // The client left from the save page, so this shows that a new visit doesn't carry on from the
    // old page.
    EXPECT_EQ(m_Screen->GetScreenState(), DataTelnetService::kIntroduction);
    EXPECT_EQ(m_Terminal.Row(1), "*                  Data Resource Management Telnet Service                    *");
}

} // namespace
