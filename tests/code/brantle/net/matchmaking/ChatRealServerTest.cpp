// The chat client against a real chat server (Debian's ngircd on a loopback port): what the
// scripted connection of the other tests cannot show is how a standard server answers.
#include "code/brantle/net/matchmaking/ChatConnection.h"
#include "code/brantle/net/matchmaking/ChatText.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/support/LocalChatServer.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
// Turns null into a visible "(null)", so a handler that receives no text shows up in the
// comparison instead of crashing the test.
std::string Utf8(const char16_t* text)
{
    return text != nullptr ? ChatTextToUtf8(text) : std::string("(null)");
}

// One client and everything its handlers heard, as "a|b|c" texts.
struct RealClient
{
    ChatConnection* Connection = nullptr;
    std::vector<std::string> Results, Disconnects, NickErrors, Raw, Private, Channel, Joined, Parted, Entered;

    // A failed ASSERT leaves the test early, and closing here keeps a connection from outliving
    // the client its handlers point to. Handlers called during this close still find the lists
    // alive, since members are destroyed after the destructor body.
    ~RealClient() { Close(); }
    void Close()
    {
        if (Connection != nullptr)
            ChatConnection::Close(Connection);
        // Makes a second Close, such as the one from the destructor, do nothing.
        Connection = nullptr;
    }
    bool Heard(const std::vector<std::string>& list, const std::string& text) const
    {
        return std::find(list.begin(), list.end(), text) != list.end();
    }
    bool RawStarting(const std::string& start) const
    {
        return std::any_of(Raw.begin(), Raw.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
    size_t RawCount(const std::string& part) const
    {
        // Counts lines that contain the part, not occurrences: a line holding it twice counts
        // once.
        return size_t(std::count_if(Raw.begin(), Raw.end(),
                                    [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
};

// Valid only because each handler set below is given a RealClient pointer as its context; a
// different type there would be misread without any warning.
RealClient* Of(void* context)
{
    return static_cast<RealClient*>(context);
}

// Builds the handlers that write a room's events into the client's lists. The fields are joined
// with bars so that a test can compare a whole event at once: an action by alice reads
// "#GSP!qorbix|alice|waves|1", a plain message ends in 0.
ChatChannelHandlers RoomHandlers(RealClient* client)
{
    ChatChannelHandlers handlers;
    handlers.ChannelMessage = [](ChatConnection*, const char16_t* channel, const char16_t* sender, const char16_t* text,
                                 int type, void* context) {
        Of(context)->Channel.push_back(Utf8(channel) + "|" + Utf8(sender) + "|" + Utf8(text) + "|" +
                                       std::to_string(type));
    };
    handlers.UserJoined = [](ChatConnection*, const char16_t* channel, const char16_t* nick, int, void* context) {
        Of(context)->Joined.push_back(Utf8(channel) + "|" + Utf8(nick));
    };
    handlers.UserParted = [](ChatConnection*, const char16_t* channel, const char16_t* nick, int why,
                             const char16_t* reason, const char16_t*, void* context) {
        Of(context)->Parted.push_back(Utf8(channel) + "|" + Utf8(nick) + "|" + std::to_string(why) + "|" +
                                      Utf8(reason));
    };
    handlers.Context = client;
    return handlers;
}

// Records refusals as well as successes: "|1|0" at the end is an entered room, "|0|5" one refused
// for a wrong password.
void EnterResult(ChatConnection*, int success, int code, const char16_t* channel, void* context)
{
    Of(context)->Entered.push_back(Utf8(channel) + "|" + std::to_string(success) + "|" + std::to_string(code));
}

// The server is a fixture member and the clients are locals of each test, so the clients close
// before the server is destroyed. It runs only after StartServer, which lets a test bring its own
// listener instead.
class ChatRealServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)ZefRegisterPendingClasses();
        // The settings are shared by the whole process, so values left by an earlier test, such as
        // a scripted transport or clock, are replaced here.
        ChatConnectionDefaultSettings(&ChatConnectionSharedSettings());
    }
    void StartServer(LocalChatServer::Options options = {})
    {
        std::string error;
        ASSERT_TRUE(Server.Start(options, &error)) << error;
    }
    // Reads the port at the time of the call, so the server must already be started, unless the
    // caller sets Port itself afterwards.
    ChatOpenRequest Request(const char* nick) const
    {
        ChatOpenRequest request;
        request.ServerHost = "127.0.0.1";
        request.Port = Server.Port();
        request.Nick = nick;
        request.FullName = "Brantle test";
        return request;
    }
    // Starts a connect without waiting for it; the handlers fire from later pumps. The client's
    // address becomes the context of each handler, so the object must stay where it is until its
    // connection is closed.
    void Open(RealClient* client, const ChatOpenRequest& request, bool nickHandler)
    {
        ChatGlobalHandlers global;
        global.RawLine = [](ChatConnection*, const char16_t* line, void* context) {
            Of(context)->Raw.push_back(Utf8(line));
        };
        global.Disconnected = [](ChatConnection*, const char16_t* reason, void* context) {
            Of(context)->Disconnects.push_back(Utf8(reason));
        };
        global.PrivateMessage = [](ChatConnection*, const char16_t* user, const char16_t* text, int type,
                                   void* context) {
            Of(context)->Private.push_back(Utf8(user) + "|" + Utf8(text) + "|" + std::to_string(type));
        };
        global.Context = client;
        ChatConnectHandlers handlers;
        handlers.ConnectResult = [](ChatConnection*, int success, int reason, void* context) {
            Of(context)->Results.push_back(std::to_string(success) + "/" + std::to_string(reason));
        };
        // Left unset, a nick refusal arrives in Results as a failed connect; set, it arrives in
        // NickErrors and the connect waits for another nick.
        if (nickHandler)
            handlers.NickError = [](ChatConnection*, int kind, const char16_t* nick, int, const char16_t* const*,
                                    void* context) {
                Of(context)->NickErrors.push_back(std::to_string(kind) + "|" + Utf8(nick));
            };
        handlers.Context = client;
        client->Connection = ChatConnection::Open(request, global, handlers, false);
        ASSERT_NE(client->Connection, nullptr);
    }
    // Pumps every client until done says so; false after timeoutMs.
    static bool PumpUntil(const std::vector<RealClient*>& clients, const std::function<bool()>& done,
                          int64_t timeoutMs = 15000)
    {
        // All clients run on this one thread, so a client that isn't in the list neither reads nor
        // sends while the others wait. A test that needs one client to react to another must pass
        // both.
        const int64_t deadline = ZefGetTimeMs() + timeoutMs;
        // The condition is checked before the first pump, so a wait for something that has already
        // happened returns at once.
        while (!done()) {
            if (ZefGetTimeMs() > deadline)
                return false;
            // A client that was already closed may stay in the list; it is skipped.
            for (RealClient* client : clients)
                if (client->Connection != nullptr)
                    client->Connection->Pump(0);
            // Leaves the server process time to answer and keeps the loop from taking a whole
            // processor.
            ZefSleepMilliseconds(5);
        }
        return true;
    }
    // Waits for any connect result and then insists on success, so a refusal fails at once with
    // its code instead of running into the timeout. The asserts leave only this helper, which is
    // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Register(RealClient* client, const char* nick)
    {
        Open(client, Request(nick), false);
        ASSERT_TRUE(PumpUntil({client}, [&] { return !client->Results.empty(); })) << Server.Log();
        ASSERT_EQ(client->Results, std::vector<std::string>{"1/0"});
        ASSERT_STREQ(client->Connection->CurrentNick(), nick);
    }
    // Returns on the first entry in Entered, whether success or refusal, so the caller has to
    // check which it was. Before a second call for the same client the list must be cleared, or
    // the wait ends on the old entry.
    void Enter(RealClient* client, const char* channel, const char* password = nullptr)
    {
        client->Connection->Join(channel, password, RoomHandlers(client), &EnterResult, client, false);
        ASSERT_TRUE(PumpUntil({client}, [&] { return !client->Entered.empty(); }));
    }

    LocalChatServer Server;
};

#define REQUIRE_CHAT_SERVER() ZEF_REQUIRE(LocalChatServer::ProgramPath() != nullptr, "ngircd is not installed")
} // namespace

TEST_F(ChatRealServerTest, TwoClientsRegisterMeetInARoomTalkAndPart)
{
    REQUIRE_CHAT_SERVER();
    StartServer();
    RealClient alice, bob;
    ASSERT_NO_FATAL_FAILURE(Register(&alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Register(&bob, "bob"));
    // Alice goes in first, so that bob's arrival reaches her as a join event.
    ASSERT_NO_FATAL_FAILURE(Enter(&alice, "#GSP!qorbix"));
    EXPECT_EQ(alice.Entered, std::vector<std::string>{"#GSP!qorbix|1|0"});
    ASSERT_NO_FATAL_FAILURE(Enter(&bob, "#GSP!qorbix"));
    ASSERT_TRUE(PumpUntil({&alice, &bob}, [&] { return alice.Heard(alice.Joined, "#GSP!qorbix|bob"); }));

    alice.Connection->SayToChannel("#GSP!qorbix", "hello room", kChatMessagePlain);
    alice.Connection->SayToChannel("#GSP!qorbix", "waves", kChatMessageAction);
    alice.Connection->SayToUser("bob", "psst", kChatMessagePlain);
    alice.Connection->SayToUser("bob", "nods", kChatMessageAction);
    // Waits for the number of messages only; the comparisons below then check text, type and
    // order. Channel and private messages sit in separate lists, so their order relative to each
    // other is not tested.
    ASSERT_TRUE(PumpUntil({&alice, &bob}, [&] { return bob.Channel.size() >= 2 && bob.Private.size() >= 2; }));
    EXPECT_EQ(bob.Channel, (std::vector<std::string>{"#GSP!qorbix|alice|hello room|0", "#GSP!qorbix|alice|waves|1"}));
    EXPECT_EQ(bob.Private, (std::vector<std::string>{"alice|psst|0", "alice|nods|1"}));
    // The own lines come back from the client, not from the server.
    EXPECT_TRUE(alice.Heard(alice.Channel, "#GSP!qorbix|alice|hello room|0"));

    bob.Connection->Part("#GSP!qorbix", "bye now");
    ASSERT_TRUE(PumpUntil({&alice, &bob}, [&] { return !alice.Parted.empty(); }));
    // The 0 is the code for a user who left by himself, followed by the reason given to Part.
    EXPECT_EQ(alice.Parted, std::vector<std::string>{"#GSP!qorbix|bob|0|bye now"});
    // Bob's own client has dropped the room as well, not just the server.
    EXPECT_FALSE(bob.Connection->InChannel("#GSP!qorbix"));
    EXPECT_TRUE(alice.Disconnects.empty());
    EXPECT_TRUE(bob.Disconnects.empty());
}

TEST_F(ChatRealServerTest, NickCollisionGoesToTheHandlerOrFailsTheConnect)
{
    REQUIRE_CHAT_SERVER();
    StartServer();
    RealClient alice, second, third;
    ASSERT_NO_FATAL_FAILURE(Register(&alice, "alice"));

    // Uses Open because Register would insist on success, while this connect is meant to meet a
    // taken nick.
    Open(&second, Request("alice"), true);
    ASSERT_TRUE(PumpUntil({&second}, [&] { return !second.NickErrors.empty(); }));
    EXPECT_EQ(second.NickErrors, std::vector<std::string>{"0|alice"});
    EXPECT_TRUE(second.Connection->IsConnecting());
    // Continues on the same connection: the server still holds the unfinished registration, so a
    // new nick is enough to complete it.
    ASSERT_TRUE(second.Connection->RetryNick("alice2"));
    ASSERT_TRUE(PumpUntil({&second}, [&] { return !second.Results.empty(); }));
    EXPECT_EQ(second.Results, std::vector<std::string>{"1/0"});
    EXPECT_STREQ(second.Connection->CurrentNick(), "alice2");

    // Without a nick-error handler the connect fails with the nick reason.
    Open(&third, Request("ALICE"), false);
    // "ALICE" collides with "alice" because the server compares nicks without regard to case.
    ASSERT_TRUE(PumpUntil({&third}, [&] { return !third.Results.empty(); }));
    EXPECT_EQ(third.Results, std::vector<std::string>{"0/1"});
    EXPECT_FALSE(third.Connection->IsConnected());
}

TEST_F(ChatRealServerTest, ChannelPasswordsAreStandardModes)
{
    REQUIRE_CHAT_SERVER();
    StartServer();
    RealClient alice, bob;
    ASSERT_NO_FATAL_FAILURE(Register(&alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Register(&bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(Enter(&alice, "#GSP!qorbix!MabcdefghM"));
    // Alice may set the password because the user who creates a room becomes its operator.
    alice.Connection->SetPassword("#GSP!qorbix!MabcdefghM", true, "sesame");
    // Waits for the server to send the mode change back. Without this, bob's join could reach the
    // server before the password is in force and succeed with the wrong one.
    ASSERT_TRUE(PumpUntil({&alice}, [&] { return alice.RawCount(" MODE #GSP!qorbix!MabcdefghM +k") > 0; }));
    ASSERT_NO_FATAL_FAILURE(Enter(&bob, "#GSP!qorbix!MabcdefghM", "wrong"));
    EXPECT_EQ(bob.Entered, std::vector<std::string>{"#GSP!qorbix!MabcdefghM|0|5"});
    // The refusal is still in the list, and the next Enter would take it for its own answer.
    bob.Entered.clear();
    ASSERT_NO_FATAL_FAILURE(Enter(&bob, "#GSP!qorbix!MabcdefghM", "sesame"));
    EXPECT_EQ(bob.Entered, std::vector<std::string>{"#GSP!qorbix!MabcdefghM|1|0"});
}

// The service's own commands are unknown to a standard server: after registration it answers
// "421 <nick> <command> :Unknown command", which the client ignores and stays connected.
TEST_F(ChatRealServerTest, CommandsTheServerDoesNotKnowAreRefusedAndIgnored)
{
    REQUIRE_CHAT_SERVER();
    StartServer();
    RealClient alice, bob;
    ASSERT_NO_FATAL_FAILURE(Register(&alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Register(&bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(Enter(&alice, "#GSP!qorbix"));
    ASSERT_NO_FATAL_FAILURE(Enter(&bob, "#GSP!qorbix"));
    // These two message kinds go out as the commands UTM and ATM rather than as PRIVMSG, so this
    // server has nothing to pass on to bob.
    alice.Connection->SayToChannel("#GSP!qorbix", "JGR x", kChatMessageUtm);
    alice.Connection->SayToUser("bob", "APE y", kChatMessageAtm);
    // Keys and values are parallel arrays; the count of 1 in the call below applies to both.
    const char* const keys[] = {"b_flags"};
    const char* const values[] = {"s"};
    alice.Connection->StoreChannelKeys("#GSP!qorbix", "alice", 1, keys, values);
    // Requires exactly one 421 answer for each command, so one that was sent twice would make the
    // wait time out.
    ASSERT_TRUE(PumpUntil({&alice, &bob}, [&] {
        return alice.RawCount(" 421 alice UTM ") == 1 && alice.RawCount(" 421 alice ATM ") == 1 &&
               alice.RawCount(" 421 alice SETCKEY ") == 1;
    })) << Server.Log();
    // Serves as a marker: the server handles alice's lines in order, so once bob hears this one,
    // anything passed on from the earlier commands would have arrived too. That gives the check
    // for an empty Private list its meaning.
    alice.Connection->SayToChannel("#GSP!qorbix", "still here", kChatMessagePlain);
    ASSERT_TRUE(PumpUntil({&alice, &bob}, [&] { return bob.Heard(bob.Channel, "#GSP!qorbix|alice|still here|0"); }));
    EXPECT_TRUE(bob.Private.empty());
    EXPECT_TRUE(alice.Connection->IsConnected());
    EXPECT_TRUE(alice.Disconnects.empty());
}

// Before registration the server drops unknown commands without a word, so a client that opens
// with the enciphered handshake waits until the server times it out, and is told so.
TEST_F(ChatRealServerTest, EncipheredHandshakeAgainstAPlainServerEndsInAClearDisconnect)
{
    REQUIRE_CHAT_SERVER();
    LocalChatServer::Options options;
    // Short limits keep the test quick: about 5 seconds of silence and 3 more without an answer,
    // well inside the 30 seconds allowed below.
    options.PingTimeout = 5;
    options.PongTimeout = 3;
    StartServer(options);
    RealClient client;
    ChatOpenRequest request = Request("carol");
    // The game name together with the secret key makes the client begin with the cipher exchange
    // instead of USER and NICK.
    request.GameName = "qorbix";
    request.SecretKey = "Qm71Zt";
    Open(&client, request, false);
    ASSERT_TRUE(PumpUntil(
        {&client}, [&] { return !client.Disconnects.empty(); }, 30000))
        << Server.Log();
    EXPECT_FALSE(client.Connection->IsConnected());
    // The attempt is over, not still waiting for the challenge.
    EXPECT_FALSE(client.Connection->IsConnecting());
    // The lost link is the answer: no connect result comes.
    EXPECT_TRUE(client.Results.empty());
    ASSERT_EQ(client.Disconnects.size(), 1u);
    EXPECT_EQ(client.Disconnects[0], "Disconnected");
}

// The server's keep-alive: a PING after PingTimeout seconds of silence; had the client not
// answered, the server would have closed the link PongTimeout seconds later, before its next PING.
TEST_F(ChatRealServerTest, ServerPingsAreAnsweredSoTheLinkStays)
{
    REQUIRE_CHAT_SERVER();
    LocalChatServer::Options options;
    options.PingTimeout = 5;
    options.PongTimeout = 3;
    StartServer(options);
    RealClient alice;
    ASSERT_NO_FATAL_FAILURE(Register(&alice, "alice"));
    // Two PINGs are needed, because the second can come only if the first was answered. The wait
    // also ends on a disconnect, so a failure shows at once instead of after 30 seconds.
    ASSERT_TRUE(PumpUntil(
        {&alice}, [&] { return alice.RawCount("PING :") >= 2 || !alice.Disconnects.empty(); }, 30000));
    EXPECT_TRUE(alice.Disconnects.empty()) << Server.Log();
    EXPECT_TRUE(alice.Connection->IsConnected());
}

TEST_F(ChatRealServerTest, ServerClosingTheLinkIsReportedOnce)
{
    REQUIRE_CHAT_SERVER();
    StartServer();
    RealClient alice, bob;
    ASSERT_NO_FATAL_FAILURE(Register(&alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Register(&bob, "bob"));
    // A polite close: the server's ERROR line gives the reason.
    ASSERT_TRUE(alice.Connection->SendLine("QUIT :leaving"));
    ASSERT_TRUE(PumpUntil({&alice}, [&] { return !alice.Disconnects.empty(); }));
    // The inner quotation marks belong to the text: the server puts them around the quit message
    // in its ERROR line.
    EXPECT_EQ(alice.Disconnects[0], "\"leaving\"") << ::testing::PrintToString(alice.Raw);
    // The server goes away: the link is found closed.
    Server.Stop();
    ASSERT_TRUE(PumpUntil({&alice, &bob}, [&] { return !bob.Disconnects.empty(); }));
    // The condition is never true, so this pumps for the full 100 ms to give a repeated disconnect
    // report the chance to appear. The false it returns is expected and therefore not checked.
    PumpUntil(
        {&alice, &bob}, [] { return false; }, 100);
    EXPECT_EQ(alice.Disconnects.size(), 1u);
    EXPECT_EQ(bob.Disconnects.size(), 1u);
    EXPECT_FALSE(bob.Connection->IsConnected());
    // Neither call has a result to check: the point is that speaking and pumping on a lost link
    // return normally.
    bob.Connection->SayToChannel("#GSP!qorbix", "into the void", kChatMessagePlain);
    bob.Connection->Pump(0);
}

// A server that sends broken lines and then hangs up: nothing crashes, broken lines change nothing,
// and the hang-up is one clear disconnect.
TEST_F(ChatRealServerTest, BrokenServerLinesAndAHangUpOverARealSocket)
{
    // Plain sockets replace the real server here, since the test has to send bytes that a proper
    // server would not.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The zeroed address asked for port 0, so the system chose one; this reads it back.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(listen(listener, 1), 0);

    RealClient client;
    ChatOpenRequest request = Request("dave");
    // Replaces the port taken from the server that was never started. The socket address holds it
    // in network byte order, hence the conversion.
    request.Port = ntohs(address.sin_port);
    Open(&client, request, false);
    // Blocks until a connection is there, so it must come after Open. The system completes the
    // connect from the listen queue without a pump.
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // The explicit length of 5 is needed because the binary part begins with a zero byte, which
    // would otherwise end the string at once. Neither 001 line has enough parameters to count as a
    // welcome, so the connect must stay pending.
    const std::string garbage = std::string(":srv 001\r\n:\r\n: \r\n:srv\r\n001 dave\r\n") +
                                std::string("\0\xff\x01 \x7f", 5) +
                                "\r\n:srv 353 dave = #x :@\r\n:srv 705 1\r\nPING\r\n" + std::string(5000, ' ') +
                                "\r\n:s JOIN\r\n:!@ PRIVMSG\r\n:a!b@c PRIVMSG dave\r\n";
    ASSERT_EQ(send(peer, garbage.data(), garbage.size(), 0), ssize_t(garbage.size()));
    // The last line of the block works as a marker: once it is heard, the lines before it have
    // been handled and the checks below cover them.
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.Heard(client.Raw, ":a!b@c PRIVMSG dave"); }));
    EXPECT_TRUE(client.Connection->IsConnecting()) << ::testing::PrintToString(client.Raw);
    EXPECT_TRUE(client.Disconnects.empty()) << ::testing::PrintToString(client.Disconnects);
    // Closing the peer without an ERROR line leaves the client no reason from the server, so it
    // reports its own "Disconnected".
    close(peer);
    close(listener);
    ASSERT_TRUE(PumpUntil({&client}, [&] { return !client.Disconnects.empty(); }));
    // Comparing the whole list also shows that the hang-up was reported just once.
    EXPECT_EQ(client.Disconnects, std::vector<std::string>{"Disconnected"});
    EXPECT_FALSE(client.Connection->IsConnecting());
}
