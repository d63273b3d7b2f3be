// The presence connection and its profile cache: a full profile survives a load and a write key
// for key, a profile known only by its user id is dropped, the later of two blocks of one id wins,
// texts are cut to their fields, and damaged or foreign files load what they can and no more.
// The cache file is one in a scratch folder of the test's own.
#include "code/brantle/net/matchmaking/PresenceConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The keys stand in the order in which the cache is written, as the full profile case expects the
// same bytes back. A key added, dropped or moved on writing shows up there.
const char* const kFullProfile = "[7]\n"
                                 "userid=99\n"
                                 "valid=1\n"
                                 "nick=anna\n"
                                 "email=a@b.c\n"
                                 "firstname=Anna\n"
                                 "lastname=Berg\n"
                                 "homepage=http://x.y/\n"
                                 "icquin=12345\n"
                                 "zipcode=10115\n"
                                 "countrycode=DE\n"
                                 "birthday=3\n"
                                 "birthmonth=4\n"
                                 "birthyear=1990\n"
                                 "sex=Female\n"
                                 "publicmask=255\n"
                                 "aimname=annab\n"
                                 "pic=1\n"
                                 "occupationid=2\n"
                                 "industryid=3\n"
                                 "incomeid=4\n"
                                 "marriedid=5\n"
                                 "childcount=6\n"
                                 "interests1=7\n"
                                 "ownership1=8\n"
                                 "conntypeid=9\n"
                                 "\n";

// Points the shared settings at a cache file in a fresh folder for each test, so a test can plant
// a file, let a connection load it and look at what is written back.
class PresenceConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char folder[] = "/tmp/presenceXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        PresenceSharedSettings().CacheFile = m_Folder + "/gp.info";
    }
    void TearDown() override
    {
        // The file goes first, because rmdir removes only an empty folder.
        std::remove((m_Folder + "/gp.info").c_str());
        rmdir(m_Folder.c_str());
        PresenceDefaultSettings(&PresenceSharedSettings());
    }
    // Binary, as in ReadCache, so that bytes compare exactly. The temporary stream closes at the
    // end of the statement, so the file is complete before a connection loads it.
    void WriteCache(const std::string& text) { std::ofstream(m_Folder + "/gp.info", std::ios::binary) << text; }
    std::string ReadCache() const
    {
        std::ifstream file(m_Folder + "/gp.info", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Opens a connection on the cache as it stands and closes it again: the cache written back.
    std::string LoadAndSave()
    {
        PresenceConnection* connection = nullptr;
        EXPECT_EQ(PresenceConnection::Initialise(&connection, 722), kPresenceNoError);
        EXPECT_NE(connection, nullptr);
        // Closing writes the cache back and clears the caller's pointer, so the file may be read
        // only after this.
        PresenceConnection::Destroy(&connection);
        EXPECT_EQ(connection, nullptr);
        return ReadCache();
    }

    std::string m_Folder;
};

} // namespace

TEST_F(PresenceConnectionTest, CachesLoadAndWriteBack)
{
    // File is what the connection finds, and Written is either the whole result or a piece to look
    // for. "2\n" alone is a cache with no profiles: just the version line. Some cases show how far
    // damage reaches: a bad id also loses the good block after it, while a line without = ends
    // just its own entry, keeping the nick and losing the email. A 40-character nick is cut to 30,
    // but a value of 600 characters is dropped altogether.
    struct Case
    {
        const char* Name;
        std::string File;
        std::string Written;
    } cases[] = {
        {"none", "", "2\n"},
        {"old version", "1\n" + std::string(kFullProfile), "2\n"},
        {"full profile", "2\n" + std::string(kFullProfile), "2\n" + std::string(kFullProfile)},
        {"user id only", "2\n[5]\nuserid=3\n\n", "2\n"},
        {"later block wins", "2\n[7]\nvalid=1\nnick=old\n\n[7]\nvalid=1\nnick=new\n\n", "new"},
        {"later block without info", "2\n[7]\nvalid=1\nnick=old\n\n[7]\nuserid=4\n\n", "2\n"},
        {"sex by first letter", "2\n[1]\nvalid=1\nsex=female\n\n", "sex=Female\n"},
        {"sex unknown", "2\n[1]\nvalid=1\nsex=x\n\n", "sex=Pat\n"},
        {"long nick cut", "2\n[1]\nvalid=1\nnick=" + std::string(40, 'n') + "\n\n",
         "nick=" + std::string(30, 'n') + "\n"},
        {"no brackets", "2\nvalid=1\nnick=lost\n", "2\n"},
        {"bad id", "2\n[x1]\nvalid=1\n\n[2]\nvalid=1\nnick=kept\n\n", "2\n"},
        {"huge number", "2\n[1]\nvalid=1\nicquin=99999999999999999999\n\n", "icquin=2147483647\n"},
        {"entry ends at a line without =", "2\n[1]\nvalid=1\nnick=a\njunk\nemail=lost\n\n", "email=\n"},
        {"value filling its buffer", "2\n[1]\nvalid=1\nnick=" + std::string(600, 'v') + "\nemail=e\n\n", "nick=\n"},
        {"no end of line", "2\n[1]\nvalid=1\nnick=end", "nick=end\n"},
    };
    for (const Case& c : cases) {
        // An empty File stands for no file at all, not for a file of length zero.
        if (c.File.empty())
            std::remove(PresenceSharedSettings().CacheFile.c_str());
        else
            WriteCache(c.File);
        const std::string written = LoadAndSave();
        // Text that starts with the version line is compared with the whole file. Anything else,
        // such as "new" or "sex=Pat\n", need only occur somewhere in it, so those cases do not
        // have to spell out the other keys.
        if (c.Written.size() > 2 && c.Written[0] == '2' && c.Written[1] == '\n')
            EXPECT_EQ(written, c.Written) << c.Name;
        else if (c.Written == "2\n")
            EXPECT_EQ(written, "2\n") << c.Name;
        else
            EXPECT_NE(written.find(c.Written), std::string::npos) << c.Name << ": " << written;
    }
}

TEST_F(PresenceConnectionTest, ReportsReachSlotZeroOnlyInsideProcess)
{
    // Null arguments give the parameter error, and Destroy accepts null without doing anything.
    EXPECT_EQ(PresenceConnection::Process(nullptr), kPresenceParameterError);
    EXPECT_EQ(PresenceConnection::SetCallback(nullptr, 0, nullptr, nullptr), kPresenceParameterError);
    PresenceConnection::Destroy(nullptr);
    EXPECT_EQ(PresenceConnection::Initialise(nullptr, 722), kPresenceParameterError);

    PresenceConnection* connection = nullptr;
    ASSERT_EQ(PresenceConnection::Initialise(&connection, 722), kPresenceNoError);
    EXPECT_EQ(connection->ProductId(), 722);
    // Slot 6 is out of range. Because there is a connection this time, the refusal also leaves its
    // reason in the error text.
    EXPECT_EQ(PresenceConnection::SetCallback(connection, 6, nullptr, nullptr), kPresenceParameterError);
    EXPECT_EQ(connection->ErrorText(), "Invalid func.");
    std::vector<std::string> seen;
    // The callback reaches the list through param, so seen must outlive the last Process call. It
    // flattens each report into one string, which lets a single comparison check all the fields.
    ASSERT_EQ(PresenceConnection::SetCallback(
                  connection, 0,
                  [](PresenceConnection*, const void* argument, void* param) {
                      const auto* report = static_cast<const PresenceErrorReport*>(argument);
                      static_cast<std::vector<std::string>*>(param)->push_back(
                          std::to_string(report->Result) + " " + std::to_string(report->ErrorCode) + " " +
                          report->ErrorText + (report->Fatal ? " fatal" : ""));
                  },
                  &seen),
              kPresenceNoError);
    // A text of 300 characters is cut to kMaxErrorText. The next SetError replaces it, so the
    // report carries "lost".
    connection->SetError(5, std::string(300, 'e'));
    EXPECT_EQ(connection->ErrorText().size(), PresenceConnection::kMaxErrorText);
    connection->SetError(5, "lost");
    // Reporting only queues: the list is still empty here, and the callback runs inside Process.
    connection->ReportError(kPresenceNetworkError, true);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(PresenceConnection::Process(connection), kPresenceNoError);
    // Result 3 comes from the ReportError call, code 5 and the text from the last SetError, and
    // "fatal" from the flag.
    EXPECT_EQ(seen, std::vector<std::string>{"3 5 lost fatal"});
    // The report was used up by the first Process, so a second call succeeds and delivers nothing
    // more.
    EXPECT_EQ(PresenceConnection::Process(connection), kPresenceNoError);
    EXPECT_EQ(seen.size(), 1u);
    PresenceConnection::Destroy(&connection);
    EXPECT_EQ(connection, nullptr);
}
