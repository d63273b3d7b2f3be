// The loopback frame server cuts a client's byte stream into frames however the bytes arrive:
// split across sends, several in one, a frame exactly at the limit; a length out of bounds is
// refused before its body is read.
#include "engine/kernel/debug/LoopbackFrameServer.h"
#include "engine/platform/net/PlatSocket.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The largest body the server takes, 0x1000 bytes. The tests send one of exactly this size and
// announce one of 4097.
constexpr uint32_t kLimit = 4096;

class LoopbackFrameServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Listen(0, "Test server"));
        m_Client = PlatSocketCreateTcp();
        ASSERT_TRUE(PlatSocketConnect(m_Client, 0x0100007Fu, m_Server.GetPort()));
        // No thread serves in these tests, so the server moves on only when Serve is called. The
        // loop takes turns between the client's socket and the server until the connection is
        // accepted.
        for (int i = 0; i < 400 && !m_Server.HasClient(); ++i) {
            (void)PlatSocketPoll(m_Client, kPlatPollWrite, 5);
            Serve();
        }
        ASSERT_TRUE(m_Server.HasClient());
    }
    void TearDown() override { PlatSocketClose(m_Client); }

    void Serve()
    {
        // The first callback gets the body of one whole frame and copies it. The second turns the
        // reason for a refusal into the body of the answer the client is sent before it is
        // dropped.
        m_Server.Serve([this](const uint8_t* body,
                              uint32_t length) { m_Frames.emplace_back(reinterpret_cast<const char*>(body), length); },
                       [](const std::string& why) { return std::vector<uint8_t>(why.begin(), why.end()); });
    }

    void SendBytes(const std::string& bytes)
    {
        ASSERT_EQ(PlatSocketSend(m_Client, bytes.data(), bytes.size()), long(bytes.size()));
    }

    // Serves until count frames arrived (or the server dropped the client).
    void ServeUntil(size_t count)
    {
        // The poll is only a short pause between turns of the server. Stopping when the client is
        // gone spares a test that expects a refusal the full wait.
        for (int i = 0; i < 2000 && m_Frames.size() < count && m_Server.HasClient(); ++i) {
            (void)PlatSocketPoll(m_Client, kPlatPollRead, 1);
            Serve();
        }
    }

    static std::string Frame(const std::string& body)
    {
        const uint32_t n = uint32_t(body.size());
        // The length is little-endian and counts the body alone: "one" becomes 03 00 00 00 and
        // three letters, and a body of 4096 bytes starts with 00 10 00 00.
        return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)} + body;
    }

    LoopbackFrameServer m_Server{kLimit};
    PlatSocketHandle m_Client = kPlatNoSocket;
    std::vector<std::string> m_Frames;
};

TEST_F(LoopbackFrameServerTest, FramesArriveWholeHoweverTheBytesAreSplit)
{
    const std::string stream = Frame("one") + Frame("two") + Frame(std::string(kLimit, 'x'));
    SendBytes(stream.substr(0, 2)); // half a length
    Serve();
    SendBytes(stream.substr(2, 4)); // the rest of the length and part of the body
    Serve();
    // Six of the first frame's seven bytes are in, so even "one" still lacks its last letter.
    EXPECT_TRUE(m_Frames.empty());
    SendBytes(stream.substr(6));
    ServeUntil(3);
    ASSERT_EQ(m_Frames.size(), 3u);
    EXPECT_EQ(m_Frames[0], "one");
    EXPECT_EQ(m_Frames[1], "two");
    EXPECT_EQ(m_Frames[2].size(), size_t(kLimit)) << "a frame at the limit is taken";
}

TEST_F(LoopbackFrameServerTest, ALengthOutOfBoundsDropsTheClientWithTheReason)
{
    ErrorReportCapture reports;
    // The bytes 01 10 00 00 are 0x1001, or 4097, one more than the limit.
    SendBytes(Frame("fine") + std::string{char(0x01), char(0x10), 0, 0} + "body never read");
    // A second frame never comes; the wait ends because the server drops the client.
    ServeUntil(2);
    EXPECT_EQ(m_Frames, std::vector<std::string>{"fine"}) << "the frames before it are handled";
    EXPECT_FALSE(m_Server.HasClient());
    EXPECT_NE(reports.Text().find("a frame of 4097 bytes is refused (1 to 4096)"), std::string::npos);
    std::string answer(64, '\0');
    long got = 0;
    for (int i = 0; i < 400 && got <= 0; ++i)
        if (PlatSocketPoll(m_Client, kPlatPollRead, 5) != 0)
            got = PlatSocketReceive(m_Client, answer.data(), answer.size());
    // More than the four length bytes must be there, or the subtraction below would wrap around.
    ASSERT_GT(got, 4);
    EXPECT_EQ(answer.substr(4, size_t(got) - 4), "a frame of 4097 bytes is refused (1 to 4096)");
}

TEST_F(LoopbackFrameServerTest, AnswersGoOutLengthPrefixed)
{
    m_Server.Send(reinterpret_cast<const uint8_t*>("hello"), 5);
    Serve();
    char answer[16] = {};
    long got = 0;
    // Nine bytes are the four of the length and the five of "hello"; they may come in pieces, so
    // the count adds up.
    for (int i = 0; i < 400 && got < 9; ++i)
        if (PlatSocketPoll(m_Client, kPlatPollRead, 5) != 0)
            got += PlatSocketReceive(m_Client, answer + got, sizeof(answer) - size_t(got));
    EXPECT_EQ(std::string(answer, size_t(got)), Frame("hello"));
}

} // namespace
