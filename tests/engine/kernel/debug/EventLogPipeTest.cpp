#include "engine/kernel/debug/XEventLogPipeConnection.h"

#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefEventLog.h"
#include "tests/engine/kernel/debug/DebugTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <vector>

namespace {

// The viewer's end: a local stream socket connected to the connection's path.
int ConnectViewer(const std::string& path)
{
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

uint32_t Little32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// One packet as its records' texts: "name:<name>" or "<tag>=<data>".
std::vector<std::string> ReadPacket(int viewer)
{
    std::vector<std::string> records;
    uint8_t header[8];
    if (recv(viewer, header, sizeof header, MSG_WAITALL) != ssize_t(sizeof header))
        return {"<no packet>"};
    const uint32_t rest = Little32(header) - 4;
    const uint32_t count = Little32(header + 4);
    std::vector<uint8_t> body(rest);
    if (rest > 0 && recv(viewer, body.data(), rest, MSG_WAITALL) != ssize_t(rest))
        return {"<cut packet>"};
    size_t at = 0;
    for (uint32_t i = 0; i < count && at + 3 <= body.size(); ++i) {
        if (body[at] == 0xFF && body[at + 1] == 0xFF) {
            const size_t length = body[at + 2];
            records.push_back("name:" + std::string(reinterpret_cast<const char*>(&body[at + 3]), length));
            at += 3 + length;
        } else {
            const uint32_t tag = body[at] | uint32_t(body[at + 1]) << 8;
            const uint32_t length = body[at + 2] | uint32_t(body[at + 3]) << 8;
            records.push_back(std::to_string(tag) + "=" +
                              std::string(reinterpret_cast<const char*>(&body[at + 4]), length));
            at += 4 + length;
        }
    }
    if (at != body.size() || records.size() != count)
        records.push_back("<count or length wrong>");
    return records;
}

// Each test has a private runtime folder of its own for the viewer's socket.
class EventLogPipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_HadRuntime = old != nullptr;
        m_OldRuntime = old != nullptr ? old : "";
        setenv("XDG_RUNTIME_DIR", m_Folder.Path.c_str(), 1);
        m_Pipe = XEventLogPipeConnection::Create();
        ZefSetEventLogTagName(3, "Three");
    }
    void TearDown() override
    {
        EXPECT_EQ(m_Pipe->Close(), S_OK);
        ZefSetEventLogTagName(3, nullptr);
        if (m_HadRuntime)
            setenv("XDG_RUNTIME_DIR", m_OldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    ScratchDir m_Folder;
    bool m_HadRuntime = false;
    std::string m_OldRuntime;
    ZefPtr<XEventLogPipeConnection> m_Pipe;
};

} // namespace

TEST_F(EventLogPipeTest, PacketsCarryEachTagNameOnceBeforeItsFirstEvent)
{
    ASSERT_EQ(m_Pipe->Open("viewer", false), S_OK);
    EXPECT_EQ(m_Pipe->GetPath(), m_Folder.Path + "/zef-pipe-viewer");
    EXPECT_EQ(ZefGetEventLogSinkUser(), m_Pipe.Get()) << "installed as the event log's sink";
    m_Pipe->Write(1, "lost", 4); // no viewer yet: dropped
    EXPECT_EQ(m_Pipe->GetDroppedCount(), 1u);

    const int viewer = ConnectViewer(m_Pipe->GetPath());
    ASSERT_GE(viewer, 0);
    m_Pipe->SetPacketLimits(4, 1000000);
    // Names of tags 0 to 2, then the event: four records make a packet.
    m_Pipe->Write(2, "ab", 2);
    EXPECT_EQ(ReadPacket(viewer), (std::vector<std::string>{"name:", "name:Text", "name:", "2=ab"}));
    // A new tag 3 after tags 0 to 2: one tag-name record and one event record, sent at close.
    m_Pipe->Write(3, "xyz", 3);
    m_Pipe->Write(1, "", 0);
    ASSERT_EQ(m_Pipe->Close(), S_OK);
    EXPECT_EQ(ReadPacket(viewer), (std::vector<std::string>{"name:Three", "3=xyz", "1="}));
    EXPECT_EQ(ZefGetEventLogSink(), nullptr) << "the sink goes with the connection";
    EXPECT_EQ(ConnectViewer(m_Folder.Path + "/zef-pipe-viewer"), -1) << "the socket's file goes too";
    close(viewer);
}

// A viewer that stops reading never holds the game: the buffer fills and events are dropped,
// as are events too big for a record; a viewer that left makes room for a new one.
TEST_F(EventLogPipeTest, ASlowOrGoneViewerNeverBlocksTheProgram)
{
    ASSERT_EQ(m_Pipe->Open("slow", false), S_OK);
    const int viewer = ConnectViewer(m_Pipe->GetPath());
    ASSERT_GE(viewer, 0);
    m_Pipe->SetPacketLimits(1, 0);
    const std::string event(1000, 'e');
    for (int i = 0; i < 20000; ++i)
        m_Pipe->Write(1, event.data(), uint32_t(event.size()));
    EXPECT_GT(m_Pipe->GetDroppedCount(), 0u);
    const uint32_t dropped = m_Pipe->GetDroppedCount();
    const std::string huge(70000, 'h');
    m_Pipe->Write(1, huge.data(), uint32_t(huge.size()));
    EXPECT_EQ(m_Pipe->GetDroppedCount(), dropped + 1);
    close(viewer);

    // The next event finds the viewer gone and takes the next one, which gets the names again
    // and nothing the last one left unread.
    const int next = ConnectViewer(m_Pipe->GetPath());
    ASSERT_GE(next, 0);
    m_Pipe->SetPacketLimits(100, 1000000);
    m_Pipe->Write(1, "y", 1);
    EXPECT_TRUE(m_Pipe->IsConnected());
    EXPECT_EQ(m_Pipe->Close(), S_OK);
    EXPECT_EQ(ReadPacket(next), (std::vector<std::string>{"name:", "name:Text", "1=y"}));
    close(next);
}

// With the wait flag the first event waits for the viewer (up to 20 s) instead of being lost.
TEST_F(EventLogPipeTest, TheWaitFlagHoldsTheFirstEventForTheViewer)
{
    ASSERT_EQ(m_Pipe->Open("waiting", true), S_OK);
    int viewer = -1;
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        viewer = ConnectViewer(m_Folder.Path + "/zef-pipe-waiting");
    });
    m_Pipe->Write(1, "kept", 4);
    late.join();
    ASSERT_GE(viewer, 0);
    EXPECT_EQ(m_Pipe->GetDroppedCount(), 0u);
    EXPECT_EQ(m_Pipe->Close(), S_OK);
    EXPECT_EQ(ReadPacket(viewer), (std::vector<std::string>{"name:", "name:Text", "1=kept"}));
    close(viewer);
}

// The socket lives only in a folder private to the user, and never replaces another file.
TEST_F(EventLogPipeTest, NoPrivateFolderOrAFileInTheWayLeavesItClosed)
{
    ErrorReportCapture errors;
    m_Folder.Write("zef-pipe-taken", "a file of someone's");
    EXPECT_EQ(m_Pipe->Open("taken", false), S_FALSE);
    EXPECT_FALSE(m_Pipe->IsOpen());
    EXPECT_EQ(RunCommand("cat '" + m_Folder.Path + "/zef-pipe-taken'"), "a file of someone's");
    EXPECT_EQ(ZefGetEventLogSink(), nullptr);
    EXPECT_NE(errors.Text().find("cannot be made"), std::string::npos) << errors.Text();

    // A runtime folder others may write into is passed over for the private state folder.
    ASSERT_EQ(::chmod(m_Folder.Path.c_str(), 0777), 0);
    const char* userDir = std::getenv("ZEF_USER_DIR");
    const std::string keptUserDir = userDir != nullptr ? userDir : "";
    setenv("ZEF_USER_DIR", (m_Folder.Path + "/state").c_str(), 1);
    const ZefResult shared = m_Pipe->Open("shared", false);
    const std::string sharedPath = m_Pipe->GetPath();
    EXPECT_EQ(m_Pipe->Close(), S_OK);
    if (userDir != nullptr)
        setenv("ZEF_USER_DIR", keptUserDir.c_str(), 1);
    else
        unsetenv("ZEF_USER_DIR");
    ASSERT_EQ(::chmod(m_Folder.Path.c_str(), 0700), 0);
    EXPECT_EQ(shared, S_OK);
    EXPECT_EQ(sharedPath, m_Folder.Path + "/state/zef-pipe-shared");
    EXPECT_EQ(m_Pipe->Open("a/../../name", false), S_OK);
    EXPECT_EQ(m_Pipe->GetPath(), m_Folder.Path + "/zef-pipe-a%2F%2E%2E%2F%2E%2E%2Fname");
}
