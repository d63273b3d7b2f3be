/*
 * Runs ChatConnection against a scripted transport: a test opens a connection, feeds server bytes
 * through MatchTestConnection, calls Pump so the client sends and reads, then compares TakeOut and
 * the recorded callbacks with what it expects. The handlers find their ChatRecord through the
 * context pointer given at open time. Nothing moves between pumps, so an answer to a fed line may
 * need a second Pump before it shows in TakeOut. The loopback test at the end uses real sockets
 * instead and plays the server from the clock hook.
 */
#include "code/brantle/net/matchmaking/ChatConnection.h"
#include "code/brantle/net/matchmaking/ChatCipherState.h"
#include "code/brantle/net/matchmaking/MatchSecretKey.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Keeps copies of the texts in call order, so the checks don't depend on how long a handler's
// pointers stay valid.
struct ChatRecord
{
    std::vector<std::string> Results;
    std::vector<std::u16string> Disconnects;
    std::vector<std::u16string> Raw;
    std::vector<std::u16string> NickErrors;
};

// Joins both numbers as "success/reason": "1/0" is a completed connect, "0/1" a connect that
// failed for the nick.
void RecordResult(ChatConnection*, int success, int reason, void* context)
{
    static_cast<ChatRecord*>(context)->Results.push_back(std::to_string(success) + "/" + std::to_string(reason));
}
void RecordDisconnect(ChatConnection*, const char16_t* reason, void* context)
{
    static_cast<ChatRecord*>(context)->Disconnects.push_back(reason);
}
void RecordRaw(ChatConnection*, const char16_t* line, void* context)
{
    static_cast<ChatRecord*>(context)->Raw.push_back(line);
}
void RecordNickError(ChatConnection*, int kind, const char16_t* nick, int count, const char16_t* const* suggestions,
                     void* context)
{
    // Adding the kind to '0' gives one readable character only for kinds 0 to 9. Kind 4 with an
    // empty nick and the suggestions a1 and b2 becomes "4:,a1,b2".
    std::u16string text = char16_t(u'0' + kind) + std::u16string(u":") + nick;
    for (int k = 0; k < count; ++k)
        text += u"," + std::u16string(suggestions[k]);
    static_cast<ChatRecord*>(context)->NickErrors.push_back(text);
}

class ChatConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override { MatchScriptedSettings(); }
    void TearDown() override
    {
        // A test that closes its connection itself must set the pointer to null, or it would be
        // closed a second time here. Closing comes before the settings change back, so the
        // connection ends under the settings it was opened with.
        if (Connection != nullptr)
            ChatConnection::Close(Connection);
        MatchDefaultSettings();
    }
    void OpenPlain(bool nickHandler, const char* nick = "bob")
    {
        ChatOpenRequest request;
        request.ServerHost = "127.0.0.1";
        request.Nick = nick;
        request.FullName = "Bob Full";
        ChatGlobalHandlers global;
        global.Disconnected = &RecordDisconnect;
        global.RawLine = &RecordRaw;
        global.Context = &Record;
        ChatConnectHandlers handlers;
        handlers.ConnectResult = &RecordResult;
        // Without this handler a refused nick ends the connect with a result; with it the connect
        // stays pending until RetryNick or Close.
        handlers.NickError = nickHandler ? &RecordNickError : nullptr;
        handlers.Context = &Record;
        Connection = ChatConnection::Open(request, global, handlers, false);
        ASSERT_NE(Connection, nullptr);
        // Read straight after Open, because the static names only the latest scripted connection.
        Server = MatchTestConnection::sLast;
    }
    ChatRecord Record;
    ChatConnection* Connection = nullptr;
    // Borrowed from the scripted transport; the fixture never frees it.
    MatchTestConnection* Server = nullptr;
};
} // namespace

TEST_F(ChatConnectionTest, PlainRegistrationWelcomeAndPing)
{
    OpenPlain(false);
    Connection->Pump(0);
    EXPECT_EQ(Server->TakeOut(), "USER user 127.0.0.1 127.0.0.1 :Bob Full\r\nNICK bob\r\n");
    // Three lines in one block. The nick in the 001 line replaces the requested one, bob becoming
    // bob2, and each PONG repeats its PING argument as it came, with or without the colon.
    Server->Feed(":srv 001 bob2 :Welcome\r\nPING :abc\r\nPING plain\r\n");
    // Answers go out with the next pump's send.
    Connection->Pump(0);
    Connection->Pump(0);
    EXPECT_EQ(Record.Results, std::vector<std::string>{"1/0"});
    EXPECT_TRUE(Connection->IsConnected());
    EXPECT_STREQ(Connection->CurrentNick(), "bob2");
    EXPECT_EQ(Server->TakeOut(), "PONG :abc\r\nPONG plain\r\n");
    // The welcome and both PINGs: lines the client handles itself reach the raw handler too.
    EXPECT_EQ(Record.Raw.size(), 3u);
    // A second welcome on a live connection starts nothing over.
    Server->Feed(":srv 001 carol :Welcome\r\n");
    Connection->Pump(0);
    EXPECT_EQ(Record.Results, std::vector<std::string>{"1/0"});
    EXPECT_STREQ(Connection->CurrentNick(), "bob2");
    // The text of the ERROR line becomes the disconnect reason. The object stays allocated until
    // Close.
    Server->Feed("ERROR :Closing link\r\n");
    Connection->Pump(0);
    EXPECT_EQ(Record.Disconnects, std::vector<std::u16string>{u"Closing link"});
    ChatConnection::Close(Connection);
    Connection = nullptr;
    // Close adds no second report after a disconnect, whereas closing a pending connect reports
    // one with an empty reason.
    EXPECT_EQ(Record.Disconnects.size(), 1u);
}

TEST_F(ChatConnectionTest, CryptExchangeEnciphersFromTheNextLine)
{
    ChatOpenRequest request;
    request.ServerHost = "127.0.0.1";
    request.NamespaceId = 1;
    request.UniqueNick = "uniq";
    request.Password = "abc";
    request.GameName = "brantle";
    request.SecretKey = "Qm71Zt";
    ChatConnectHandlers handlers;
    handlers.ConnectResult = &RecordResult;
    handlers.Context = &Record;
    Connection = ChatConnection::OpenWithLogin(request, ChatGlobalHandlers{}, handlers, false);
    ASSERT_NE(Connection, nullptr);
    Server = MatchTestConnection::sLast;
    Connection->Pump(0);
    // Only the CRYPT line leaves in plain text. LOGIN, USER and NICK wait until the challenges
    // have keyed the cipher.
    EXPECT_EQ(Server->TakeOut(), "CRYPT des 1 brantle\r\n");

    // The server keys its own states from the same challenges.
    std::string first = "chal1XYZ", second = "chal2uvw";
    // The mixing works in place, so it gets copies; the 705 line below must carry the unmixed
    // challenges.
    std::string mixedFirst = first, mixedSecond = second;
    MixWithSecretKey(reinterpret_cast<uint8_t*>(mixedFirst.data()), mixedFirst.size(), "Qm71Zt");
    MixWithSecretKey(reinterpret_cast<uint8_t*>(mixedSecond.data()), mixedSecond.size(), "Qm71Zt");
    // One state per direction: the first challenge keys what the client sends, the second what it
    // receives. Each state runs on from line to line, so bytes must be applied once and in sending
    // order.
    ChatCipherState fromClient{}, toClient{};
    fromClient.Key(reinterpret_cast<const uint8_t*>(mixedFirst.data()), mixedFirst.size());
    toClient.Key(reinterpret_cast<const uint8_t*>(mixedSecond.data()), mixedSecond.size());
    // The challenge and an enciphered line after it in the same block.
    std::string after = ":s 707 x 12 345\r\n";
    toClient.Apply(reinterpret_cast<uint8_t*>(after.data()), after.size());
    // The plain 705 line and the enciphered bytes arrive together, so the client has to start
    // deciphering in the middle of a block, right behind the line end.
    Server->Feed(":s 705 1 " + first + " " + second + "\r\n" + after);
    Connection->Pump(0);
    Connection->Pump(0);
    std::string sent = Server->TakeOut();
    // The same Apply that enciphers also deciphers, here with the server's copy of the client's
    // sending state.
    fromClient.Apply(reinterpret_cast<uint8_t*>(sent.data()), sent.size());
    // The password "abc" is not sent as typed; 32 hex digits take its place. With no nick in the
    // request, NICK carries "*".
    EXPECT_EQ(sent, "LOGIN 1 uniq 900150983cd24fb0d6963f7d28e17f72\r\n"
                    "USER user 127.0.0.1 127.0.0.1 :\r\nNICK *\r\n");
    // The last number of the 707 line. Reading 345 shows that the bytes behind the challenge were
    // deciphered from the right position.
    EXPECT_EQ(Connection->LoginProfileId(), 345);
    std::string welcome = ":s 001 uniq :hi\r\n";
    toClient.Apply(reinterpret_cast<uint8_t*>(welcome.data()), welcome.size());
    Server->Feed(welcome);
    Connection->Pump(0);
    EXPECT_EQ(Record.Results, std::vector<std::string>{"1/0"});
    // A second exchange on the live link keys nothing anew and sends no second login.
    std::string again = ":s 705 1 other1 other2\r\n:s 707 x 12 999\r\n";
    // Still enciphered with the running state, since the first keys stay in force.
    toClient.Apply(reinterpret_cast<uint8_t*>(again.data()), again.size());
    Server->Feed(again);
    Connection->Pump(0);
    Connection->Pump(0);
    EXPECT_EQ(Server->TakeOut(), "");
    EXPECT_TRUE(Connection->IsConnected());
    // The 999 from the late 707 line is not taken over.
    EXPECT_EQ(Connection->LoginProfileId(), 345);
}

TEST_F(ChatConnectionTest, AnEmptyCipherChallengeEndsTheConnection)
{
    // Only the last challenge can be empty on a line: a middle parameter always holds something.
    for (const char* challenges : {"one :", "one two"}) {
        ChatOpenRequest request;
        request.ServerHost = "127.0.0.1";
        request.NamespaceId = 1;
        request.UniqueNick = "uniq";
        request.Password = "abc";
        request.GameName = "brantle";
        request.SecretKey = "Qm71Zt";
        ChatGlobalHandlers global;
        global.Disconnected = &RecordDisconnect;
        global.Context = &Record;
        ChatConnectHandlers handlers;
        handlers.ConnectResult = &RecordResult;
        handlers.Context = &Record;
        // The first pass leaves a disconnect in the record, which would fail the emptiness check
        // of the second.
        Record = ChatRecord{};
        Connection = ChatConnection::OpenWithLogin(request, global, handlers, false);
        ASSERT_NE(Connection, nullptr);
        Server = MatchTestConnection::sLast;
        Connection->Pump(0);
        (void)Server->TakeOut();
        // The welcome follows in the same block to show that nothing after an empty challenge can
        // still complete the connect.
        Server->Feed(std::string(":s 705 1 ") + challenges + "\r\n:s 001 bob :hi\r\n");
        Connection->Pump(0);
        Connection->Pump(0);
        // "one :" ends in a colon, so its second challenge is empty; "one two" is the control
        // case.
        const bool empty = std::string(challenges).back() == ':';
        if (empty) {
            EXPECT_EQ(Record.Disconnects, std::vector<std::u16string>{u"Empty cipher challenge"}) << challenges;
            EXPECT_FALSE(Connection->IsConnected()) << challenges;
            EXPECT_EQ(Server->TakeOut(), "") << challenges;
        } else {
            // Must be checked before Close, which may itself report a disconnect.
            EXPECT_TRUE(Record.Disconnects.empty()) << challenges;
        }
        ChatConnection::Close(Connection);
        Connection = nullptr;
    }
}

TEST_F(ChatConnectionTest, NickErrorsWaitForTheHandlerOrFailTheConnect)
{
    OpenPlain(true);
    Connection->Pump(0);
    (void)Server->TakeOut();
    // The 433 line gives kind 0 with the refused nick. The 711 line gives kind 4 and no nick; its
    // count of 2 takes a1 and b2 from the backslash-separated list and leaves c3 out.
    Server->Feed(":s 433 * bob :in use\r\n:s 711 * 2 a1\\b2\\c3 :pick\r\n");
    Connection->Pump(0);
    EXPECT_EQ(Record.NickErrors, (std::vector<std::u16string>{u"0:bob", u"4:,a1,b2"}));
    EXPECT_TRUE(Connection->IsConnecting());
    // Only NICK is sent again, with the next pump; USER is not repeated.
    EXPECT_TRUE(Connection->RetryNick("bobby"));
    Connection->Pump(0);
    EXPECT_EQ(Server->TakeOut(), "NICK bobby\r\n");
    ChatConnection::Close(Connection);
    Connection = nullptr;
    EXPECT_EQ(Record.Disconnects, std::vector<std::u16string>{u""});

    ChatRecord second;
    Record = second;
    // No server line is fed in this half: the client itself refuses a nick that starts with a
    // digit.
    OpenPlain(false, "9bad");
    Connection->Pump(0);
    EXPECT_EQ(Record.Results, std::vector<std::string>{"0/1"});
    EXPECT_FALSE(Connection->IsConnecting());
}

TEST_F(ChatConnectionTest, RequestsExpireRenewAndWrapTheirIds)
{
    OpenPlain(false);
    // A lambda without captures can reach only a static counter, and the reset keeps repeated runs
    // in one process independent.
    static int sFailed = 0;
    sFailed = 0;
    ChatRequestData data;
    // A proper failure adds 1 and any other call adds 100, so a total of 1 means exactly one
    // failure and nothing else.
    data.UserList = [](ChatConnection*, int success, const char16_t*, int count, const char16_t* const*, const int*,
                       void*) { sFailed += success == 0 && count == 0 ? 1 : 100; };
    // The largest 32-bit signed value: the id after it wraps to 1, not to 0 or a negative number.
    Connection->SetNextRequestId(2147483647);
    EXPECT_EQ(Connection->AddRequest(kChatRequestListUsers, "#Room", nullptr, data), 2147483647);
    EXPECT_EQ(Connection->AddRequest(kChatRequestListUsers, nullptr, nullptr, data), 1);
    const ChatRequestKey absent{kChatRequestListUsers, "#other", nullptr};
    EXPECT_EQ(Connection->FindRequest(&absent, 1), nullptr);
    gMatchTestNow += 50000;
    // Matches "#Room" despite the case, and finding a request renews it. After the next step the
    // named request is 20000 past its renewal, while the one without a channel is 70000 old and
    // expires in the pump.
    const ChatRequestKey named{kChatRequestListUsers, "#room", nullptr};
    ASSERT_NE(Connection->FindRequest(&named, 1), nullptr);
    gMatchTestNow += 20000;
    Connection->Pump(0);
    EXPECT_EQ(sFailed, 1);
    EXPECT_TRUE(Connection->IsRequestPending(2147483647));
    EXPECT_FALSE(Connection->IsRequestPending(1));
}

TEST_F(ChatConnectionTest, HostileServerCannotHoldOrOverflowTheClient)
{
    OpenPlain(true);
    Connection->Pump(0);
    // Lines with wrong counts, no command, bare prefixes and a huge number are ignored.
    Server->Feed(":s 001\r\n:s 705 only two\r\n   \r\n:prefix\r\n:s 711 * 99999999999 a :x\r\n\r\n");
    Connection->Pump(0);
    EXPECT_TRUE(Connection->IsConnecting());
    // A line that never ends drops the connection instead of growing without bound.
    Server->Feed(std::string(3u << 20, 'x'));
    // The oversized line may take several pumps to read; the cap of 100 keeps a failure from
    // looping forever.
    for (int k = 0; k < 100 && !Connection->IsDisconnected(); ++k)
        Connection->Pump(0);
    EXPECT_EQ(Record.Disconnects, std::vector<std::u16string>{u"Disconnected"});
    EXPECT_FALSE(Connection->SendLine("AFTER"));
    // The 711 line does reach the handler: its count is far above the one suggestion present, and
    // just "a" is passed on.
    EXPECT_EQ(Record.NickErrors, std::vector<std::u16string>{u"4:,a"});
}

// A refused open returns null, so there is nothing to close and the fixture's Connection stays
// unused.
TEST_F(ChatConnectionTest, OpenRefusesBadParameters)
{
    ChatOpenRequest request;
    request.ServerHost = "127.0.0.1";
    EXPECT_EQ(ChatConnection::Open(request, {}, {}, false), nullptr);
    request.Nick = "bob";
    // The nick is now valid, which leaves the port, above the limit of 65535, as the reason for
    // the refusal.
    request.Port = 70000;
    EXPECT_EQ(ChatConnection::Open(request, {}, {}, false), nullptr);
    ChatOpenRequest login;
    login.ServerHost = "127.0.0.1";
    login.UniqueNick = "u";
    login.Password = "p";
    login.NamespaceId = 0;
    EXPECT_EQ(ChatConnection::OpenWithLogin(login, {}, {}, false), nullptr);
    login.NamespaceId = 1; // no game name or secret key
    EXPECT_EQ(ChatConnection::OpenWithLogin(login, {}, {}, false), nullptr);
    ChatOpenRequest token;
    token.ServerHost = "127.0.0.1";
    token.AuthToken = "t";
    EXPECT_EQ(ChatConnection::OpenWithToken(token, {}, {}, false), nullptr);
}

// A real socket: a loopback listener on a free port plays the server.
TEST(ChatConnectionLoopback, BlockingOpenReachesTheWelcome)
{
    MatchScriptedSettings();
    MatchDefaultSettings();
    ZefPtr<XTcpConnection> listener = XTcpConnection::Create();
    ZefPtr<XIp4Address> any = XIp4Address::Create();
    ASSERT_EQ(any->SetString("127.0.0.1"), S_OK);
    // Port 0 lets the system choose a free one, so the real number can be asked for only after
    // Listen.
    any->SetPort(0);
    ASSERT_EQ(listener->Listen(any.Get()), S_OK);
    const uint16_t port = listener->GetLocalPort();
    // Set after the defaults, which would otherwise overwrite it.
    ChatConnectionSharedSettings().BlockingOpenTimeoutMs = 3000;
    ChatOpenRequest request;
    request.ServerHost = "127.0.0.1";
    request.Port = port;
    request.Nick = "bob";
    // The open connects, then pumps; the listener answers from the clock hook the pump reads.
    static XTcpConnection* sListener = nullptr;
    static ZefPtr<XTcpConnection> sPeer;
    static std::string sSeen;
    sListener = listener.Get();
    sSeen.clear();
    // Each clock read advances the server by one step on the client's own thread. With no
    // connection waiting or no bytes to read it simply tries again at the next read.
    ChatConnectionSharedSettings().Clock = [] {
        if (sPeer == nullptr) {
            XTcpConnection* accepted = nullptr;
            if (sListener->Accept(&accepted) == S_OK) {
                sPeer = accepted;
                // sPeer holds its own reference, so the one handed out by Accept is given back.
                accepted->Release();
            }
        }
        if (sPeer != nullptr) {
            char bytes[512];
            uint32_t read = 0;
            if (sPeer->GetState() == XTcpConnection::kConnected && sPeer->Read(bytes, sizeof(bytes), &read) == S_OK)
                sSeen.append(bytes, read);
            // Searches all bytes gathered so far, because the NICK line may arrive in pieces.
            if (sSeen.find("NICK bob\r\n") != std::string::npos) {
                const char welcome[] = ":srv 001 bob :hi\r\n";
                uint32_t written = 0;
                (void)sPeer->Write(welcome, sizeof(welcome) - 1, &written);
                // Emptied so that the welcome is not sent again at the next clock read.
                sSeen.clear();
            }
        }
        // Real time, so the 3000 ms limit can still end the open if the welcome never comes.
        return ZefGetTimeMs();
    };
    ChatConnection* connection = ChatConnection::Open(request, {}, {}, true);
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->IsConnected());
    ChatConnection::Close(connection);
    sPeer = nullptr;
    // Removes the clock hook, whose sListener would point to a destroyed listener once the test
    // returns.
    MatchDefaultSettings();
}
