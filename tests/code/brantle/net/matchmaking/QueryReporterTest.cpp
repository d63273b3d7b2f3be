/*
 * Runs a QueryReporter against two UDP ports on the loopback address, one playing the master
 * server and the other a client, and compares the datagrams that come back byte by byte. The game
 * behind the reporter is a set of callbacks that read and fill the global gGame, and time is the
 * global gReportNow, which moves only when a test changes it. A test calls Start, then sends with
 * Ask or AskFrom, which run one Think and collect the replies, or calls Think itself and reads
 * what reached the master port. SetUp must fill the shared settings before Start.
 */
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "code/brantle/net/matchmaking/QRChallengeResponse.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using namespace std::string_literals;

// Milliseconds, handed to the reporter through settings.Clock. The real sleeps in the helpers do
// not move it, so they cannot make a heartbeat due.
int64_t gReportNow = 100000;

// The game the reporter asks about: two server keys with values, one that adds nothing, and the
// players and teams the test sets.
struct ReportTestGame
{
    int Players = 0;
    int Teams = 0;
    std::vector<std::pair<int, std::u16string>> Errors;
    std::vector<std::u16string> Messages;
    std::vector<uint32_t> Cookies;
    std::vector<std::pair<uint32_t, uint16_t>> PublicAddresses;
};
ReportTestGame gGame;

QueryReporterCallbacks ReportTestCallbacks()
{
    QueryReporterCallbacks c;
    // Key 5 is in the key list but gets no value here; the replies must then carry an empty string
    // for it, so that the values after it stay in step. Key 60 adds UTF-16 text, which is expected
    // on the wire as UTF-8 (00E9 becomes C3 A9).
    c.ServerKey = [](int key, QRBuffer* out, void*) {
        if (key == 1)
            out->Add("Brantle game");
        else if (key == 60)
            out->Add(u"Sch\u00e9me");
    };
    c.PlayerKey = [](int key, int index, QRBuffer* out, void*) {
        if (key == 21)
            out->Add(("p"s + char('a' + index)).c_str());
        else
            out->AddInt(index * 10);
    };
    c.TeamKey = [](int, int index, QRBuffer* out, void*) { out->AddInt(100 + index); };
    c.KeyList = [](int kind, QRKeyBuffer* keys, void*) {
        if (kind == 0) {
            keys->Add(1);
            keys->Add(5);
            keys->Add(60);
        } else if (kind == 1) {
            keys->Add(21);
            keys->Add(22);
        } else {
            keys->Add(25);
        }
    };
    c.Count = [](int kind, void*) { return kind == 1 ? gGame.Players : gGame.Teams; };
    c.AddError = [](int code, const char16_t* message, void*) { gGame.Errors.emplace_back(code, message); };
    return c;
}

ZefPtr<XUdpPacketPort> ReportTestPort()
{
    ZefPtr<XUdpPacketPort> port = XUdpPacketPort::Create();
    ZefPtr<XIp4Address> any = XIp4Address::Create();
    any->Set(0, 0);
    EXPECT_EQ(port->Listen(any.Get()), S_OK);
    return port;
}

std::vector<std::string> ReportTestReceive(XUdpPacketPort* port)
{
    // Loopback datagrams need a moment of real time to arrive; tests that expect silence depend on
    // this wait as well.
    ZefSleepMilliseconds(20);
    std::vector<std::string> all;
    for (;;) {
        XIp4Address* sender = nullptr;
        uint32_t length = 0;
        if (port->GetPacketLength(&length) != S_OK || port->GetPacketSender(&sender) != S_OK || sender == nullptr)
            break;
        char bytes[4096];
        uint32_t read = 0;
        (void)port->ReadPacket(bytes, sizeof(bytes), &read);
        all.emplace_back(bytes, read);
    }
    return all;
}

std::string ReportTestKey(uint32_t key)
{
    return {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
}

class QueryReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)ZefRegisterPendingClasses();
        gGame = ReportTestGame{};
        gReportNow = 100000;
        QueryReporterSettings& settings = QueryReporterSharedSettings();
        QueryReporterDefaultSettings(&settings);
        settings.MasterHostOverride = "127.0.0.1";
        settings.MasterPort = Master->GetLocalPort();
        settings.LocalAddressOverride = "127.0.0.1";
        settings.Clock = [] { return gReportNow; };
        // Registered anew for each test, because Shutdown drops registered names: key 60 reads as
        // "unknown" after it.
        RegisterReportKey(60, u"b_scheme");
    }
    void TearDown() override
    {
        // A test that shuts the reporter down itself has to set the pointer to null, or it would
        // be shut down a second time here.
        if (Reporter != nullptr)
            QueryReporter::Shutdown(Reporter);
        QueryReporterDefaultSettings(&QueryReporterSharedSettings());
    }
    void Start(bool isPublic)
    {
        ASSERT_EQ(QueryReporter::Init(&Reporter, nullptr, 0, "brantle", "x7Kq2P", isPublic, true, ReportTestCallbacks(),
                                      nullptr),
                  kQueryReporterOk);
        Reporter->SetClientMessageCallback(
            [](const char16_t* text, int length, void*) { gGame.Messages.emplace_back(text, size_t(length)); });
        Reporter->SetNatNegCallback([](uint32_t cookie, void*) { gGame.Cookies.push_back(cookie); });
    }
    // The datagram sent to the reporter from the client port, and the replies after one think.
    std::vector<std::string> Ask(const std::string& datagram) { return AskFrom(Client.Get(), datagram); }
    // The same from another port (the master server's).
    std::vector<std::string> AskFrom(XUdpPacketPort* from, const std::string& datagram)
    {
        ZefPtr<XIp4Address> to = XIp4Address::Create();
        to->Set(127u | 1u << 24, Reporter->QueryPort());
        (void)from->Send(datagram.data(), uint32_t(datagram.size()), to.Get());
        ZefSleepMilliseconds(20);
        // One Think answers the datagram and also sends a heartbeat that is due. Heartbeats go to
        // the Master port, so replies collected there can be mixed with them, while those on the
        // Client port are answers only.
        Reporter->Think();
        return ReportTestReceive(from);
    }
    std::string Binary(uint8_t type, uint32_t key, const std::string& payload)
    {
        return "\xFE\xFD"s + char(type) + ReportTestKey(key) + payload;
    }
    ZefPtr<XUdpPacketPort> Master = ReportTestPort();
    ZefPtr<XUdpPacketPort> Client = ReportTestPort();
    QueryReporter* Reporter = nullptr;
};
} // namespace

TEST(QRBufferTest, ValuesAreCutAtTheEndWithAZero)
{
    QRBuffer buffer;
    const std::string text(3000, 'v');
    buffer.Add(text.c_str());
    // The 3000 characters do not fit: Length stops at kCapacity and the last byte is given up for
    // the zero, so the string still has an end.
    EXPECT_EQ(buffer.Length, QRBuffer::kCapacity);
    EXPECT_EQ(buffer.Bytes[QRBuffer::kCapacity - 1], 0);
    buffer.Add("more");
    buffer.AddInt(-5);
    EXPECT_EQ(buffer.Length, QRBuffer::kCapacity);

    QRBuffer numbers;
    numbers.AddInt(-2147483647 - 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(numbers.Bytes), numbers.Length), "-2147483648"s + '\0');

    QRKeyBuffer keys;
    // 0 and 255 are refused, which is why the first key kept is the 1 from the loop. The loop runs
    // through 1 to 254 and then 1 to 46 again.
    keys.Add(0);
    keys.Add(255);
    for (int i = 0; i < 300; ++i)
        keys.Add(uint8_t(1 + i % 254));
    EXPECT_EQ(keys.Count, QRKeyBuffer::kCapacity);
    EXPECT_EQ(keys.Keys[0], 1);
}

TEST(QRChallengeResponseTest, EnciphersAndWritesBase64WithoutPadding)
{
    // Three bytes become four characters, and missing bytes are filled with zeros. Eight bytes
    // count as nine and give 12 characters ending in A instead of an equals sign; one byte gives
    // four, ending in AA; 65 bytes make 22 groups, so 88 characters.
    EXPECT_EQ(QRChallengeResponse("ABCDEFGH", "x7Kq2P"), "RULYuF2PJLsA");
    EXPECT_EQ(QRChallengeResponse("0", "x7Kq2P"), "mwAA");
    EXPECT_EQ(QRChallengeResponse("", "x7Kq2P"), "");
    EXPECT_NE(QRChallengeResponse("ABCDEFGH", "x7Kq2Q"), "RULYuF2PJLsA");
    EXPECT_EQ(QRChallengeResponse(std::string(65, '\xFF'), "").size(), 88u);
}

TEST_F(QueryReporterTest, FirstHeartbeatNamesTheGameAndSendsEmptySections)
{
    Start(true);
    Reporter->Think();
    const std::vector<std::string> sent = ReportTestReceive(Master.Get());
    ASSERT_EQ(sent.size(), 1u);
    const std::string port = std::to_string(Reporter->QueryPort());
    // Server keys run up to an empty name. The player and team sections each hold a two-byte
    // count, zero here, then the key names and an empty name, so the names are sent even with
    // nobody playing. In the literal, \0001 is a zero byte and the digit 1, since an octal escape
    // takes at most three digits.
    const std::string expected = "\x03"s + ReportTestKey(Reporter->InstanceKey()) + "localip0\0"s +
                                 "127.0.0.1\0localport\0"s + port + "\0natneg\0001\0gamename\0brantle\0"s +
                                 "hostname\0Brantle game\0mapname\0\0b_scheme\0Sch\xC3\xA9me\0\0"s +
                                 "\0\0player_\0score_\0\0"s + "\0\0team_\0\0"s;
    EXPECT_EQ(sent[0], expected);
    for (int i = 1; i <= 4; ++i)
        EXPECT_LT(uint8_t(sent[0][i]), 255);
}

TEST_F(QueryReporterTest, HeartbeatScheduleRetriesTheChallengeThenKeepsAlive)
{
    Start(true);
    // Time, then what goes to the master: heartbeat kind (-1 none, 8 keep-alive).
    const struct
    {
        // A delay must be exceeded, not just reached: nothing goes out at 10000, the retry does at
        // 10001. Three retries follow 10001 ms apart, and at 40004 the reporter gives up and
        // reports an error instead of sending. The keep-alive at 50004 is 20001 ms after the last
        // heartbeat, the full heartbeat at 90004 is 60001 ms after it.
        int64_t At;
        int Kind;
    } steps[] = {{0, 0},      {10000, -1}, {10001, 3},  {20002, 3}, {30003, 3},
                 {40004, -1}, {50004, 8},  {60000, -1}, {90004, 0}};
    for (const auto& step : steps) {
        gReportNow = 100000 + step.At;
        Reporter->Think();
        const std::vector<std::string> sent = ReportTestReceive(Master.Get());
        if (step.Kind == -1) {
            EXPECT_TRUE(sent.empty()) << step.At;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << step.At;
        EXPECT_EQ(uint8_t(sent[0][0]), step.Kind == 8 ? 8 : 3) << step.At;
        const bool changed = sent[0].find("statechanged\0"s + char('0' + step.Kind)) != std::string::npos;
        EXPECT_EQ(changed, step.Kind == 3) << step.At;
    }
    ASSERT_EQ(gGame.Errors.size(), 1u);
    EXPECT_EQ(gGame.Errors[0].first, 5);
    EXPECT_EQ(gGame.Errors[0].second, u"No challenge value was received from the master server.");
    EXPECT_EQ(Reporter->ChallengeCounter(), 0);
}

TEST_F(QueryReporterTest, StateChangeWaitsTenSecondsAfterAHeartbeat)
{
    Start(true);
    Reporter->Think();
    (void)Ask(Binary(2, 0, "")); // any header packet ends the wait for a challenge
    (void)ReportTestReceive(Master.Get());
    // The clock has not moved since the heartbeat, so the change is only noted and left for a
    // later Think.
    Reporter->StateChanged();
    EXPECT_TRUE(Reporter->IsStateChangePending());
    EXPECT_TRUE(ReportTestReceive(Master.Get()).empty());
    gReportNow += 10001;
    Reporter->Think();
    std::vector<std::string> sent = ReportTestReceive(Master.Get());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("statechanged\0001\0"s), std::string::npos);
    EXPECT_FALSE(Reporter->IsStateChangePending());
    gReportNow += 10001;
    // More than ten seconds have passed since the last heartbeat, so this call sends at once,
    // without a Think.
    Reporter->StateChanged();
    EXPECT_EQ(ReportTestReceive(Master.Get()).size(), 1u);
}

TEST_F(QueryReporterTest, QueriesGetTheKeysAskedOrNoReply)
{
    Start(false);
    gGame.Players = 2;
    const uint32_t key = 0x01020304;
    const std::string head = "\x00"s + ReportTestKey(key);
    const struct
    {
        // Three lists, for server, player and team keys, each a count and that many key numbers.
        // FF as the count asks for all keys and puts their names in the reply; keys asked by
        // number come back as bare values in the order asked, so 3C 05 01 gives the scheme, an
        // empty map name and the host name.
        std::string Payload;
        // For 00 02 16 15 01 19 the reply holds the player count 2 and one row per player with
        // keys 22 and 21: 0, pa, 10, pb. The team count is zero, so its two bytes stand alone. The
        // literals are split because \x02 would otherwise swallow the 0 after it as a hex digit.
        std::vector<std::string> Replies;
    } cases[] = {
        {"\xFF\x00\x00"s, {head + "hostname\0Brantle game\0mapname\0\0b_scheme\0Sch\xC3\xA9me\0\0"s}},
        {"\x03\x3C\x05\x01\x00\x00"s, {head + "Sch\xC3\xA9me\0\0Brantle game\0"s}},
        {"\x00\x02\x16\x15\x01\x19"s,
         {head +
          "\0\x02"
          "0\0pa\0"
          "10\0pb\0"s +
          "\0\0"s}},
        {"\x00\xFF\x00"s,
         {head + "\0\x02player_\0score_\0\0pa\0"
                 "0\0pb\0"
                 "10\0"s}},
        {"\x00\x00"s, {}},
        {"\x02\x01"s, {}},
        {"\x01\x01\x03\x15\x15"s, {}},
        {"\x00\x00\x01"s, {}},
    };
    // The last four payloads end before their lists do: 02 01 promises two keys and holds one.
    // They get no datagram at all, not a partial one.
    for (const auto& c : cases)
        EXPECT_EQ(Ask(Binary(0, key, c.Payload)), c.Replies) << testing::PrintToString(c.Payload);
}

TEST_F(QueryReporterTest, TextQueryListsEveryKeyWithIndexes)
{
    Start(false);
    gGame.Players = 2;
    gGame.Teams = 1;
    const std::vector<std::string> replies = Ask("\\status\\");
    ASSERT_EQ(replies.size(), 1u);
    // Here one key runs through all players before the next key starts, unlike the rows per player
    // of a binary reply, and the index is joined to the name. The empty map name shows as two
    // backslashes in a row.
    EXPECT_EQ(replies[0], "\\hostname\\Brantle game\\mapname\\\\b_scheme\\Sch\xC3\xA9me\\player_0\\pa\\player_1\\pb\\"
                          "score_0\\0\\score_1\\10\\team_0\\100\\final\\\\queryid\\1.1");
    EXPECT_TRUE(Ask(";ignored").empty());
    EXPECT_TRUE(Ask("\xFE\xFD\x00\x01\x02\x03"s).empty());
    EXPECT_TRUE(Ask("\xFE\xFC\x02\x01\x02\x03\x04xyz"s).empty());
}

TEST_F(QueryReporterTest, ChallengeAndEchoAnswers)
{
    Start(true);
    Reporter->SetPublicAddressCallback(
        [](uint32_t address, uint16_t port, void*) { gGame.PublicAddresses.emplace_back(address, port); });
    const uint32_t key = 0xA0B0C0D0;
    const std::string header = "\x01"s + ReportTestKey(key);
    const struct
    {
        // A challenge needs its closing zero and may have at most 64 characters before it;
        // otherwise the answer is the bare header. An empty challenge is accepted and answered
        // with a lone zero.
        std::string Payload;
        std::string Reply;
    } cases[] = {
        {"ABCDEFGH\0"s, header + "RULYuF2PJLsA\0"s},
        {"\0"s, header + "\0"s},
        {std::string(64, 'q') + '\0', header + QRChallengeResponse(std::string(64, 'q'), "x7Kq2P") + '\0'},
        {std::string(65, 'q') + '\0', header},
        {"ABCDEFGH"s, header},
        {"c0A80102697A\0"s, header + QRChallengeResponse("c0A80102697A", "x7Kq2P") + '\0'},
        {"zzC0A80102697A\0"s, header + QRChallengeResponse("zzC0A80102697A", "x7Kq2P") + '\0'},
    };
    (void)ReportTestReceive(Master.Get());
    for (const auto& c : cases) {
        // The first round's Think also sends the opening heartbeat to this port, so only the last
        // datagram is compared.
        const std::vector<std::string> replies = AskFrom(Master.Get(), Binary(1, key, c.Payload));
        ASSERT_FALSE(replies.empty());
        EXPECT_EQ(replies.back(), c.Reply) << testing::PrintToString(c.Payload);
    }
    // 192.168.1.2 port 27002 told once; the same pair again calls nothing.
    ASSERT_EQ(gGame.PublicAddresses.size(), 1u);
    // Anyone else is answered too, but cannot tell the game another public address.
    EXPECT_EQ(Ask(Binary(1, key, "C0A80103697A\0"s)),
              std::vector<std::string>{header + QRChallengeResponse("C0A80103697A", "x7Kq2P") + '\0'});
    ASSERT_EQ(gGame.PublicAddresses.size(), 1u);
    EXPECT_EQ(gGame.PublicAddresses[0].first, 192u | 168u << 8 | 1u << 16 | 2u << 24);
    EXPECT_EQ(gGame.PublicAddresses[0].second, 0x697A);
    EXPECT_EQ(Reporter->ChallengeCounter(), 0);

    EXPECT_EQ(Ask(Binary(2, key, std::string(40, 'e'))),
              std::vector<std::string>{"\x05"s + ReportTestKey(key) + std::string(32, 'e')});
    EXPECT_EQ(Ask(Binary(2, key, "ee")), std::vector<std::string>{"\x05"s + ReportTestKey(key) + "ee"});
}

TEST_F(QueryReporterTest, AddErrorsNeedTheInstanceKeyAndCountOnce)
{
    Start(true);
    const uint32_t instance = Reporter->InstanceKey();
    // Only the master server's errors count.
    EXPECT_TRUE(Ask(Binary(4, instance, "\x07forged"s)).empty());
    (void)ReportTestReceive(Master.Get());
    auto fromMaster = [&](const std::string& datagram) {
        const std::vector<std::string> replies = AskFrom(Master.Get(), datagram);
        // The reporter's own heartbeats reach the master too; no reply to the error is among them.
        return std::none_of(replies.begin(), replies.end(), [](const std::string& r) { return r[0] != 3; });
    };
    EXPECT_TRUE(fromMaster(Binary(4, instance ^ 1,
                                  "\x07"
                                  "bad"s)));
    EXPECT_TRUE(fromMaster(Binary(4, instance, "\x07"s)));
    EXPECT_TRUE(gGame.Errors.empty());
    EXPECT_TRUE(fromMaster(Binary(4, instance, "\x07Gam\xC3\xA9 refused"s)));
    // After one error has been accepted, another with a different code no longer reaches the game.
    EXPECT_TRUE(fromMaster(Binary(4, instance, "\x09second"s)));
    ASSERT_EQ(gGame.Errors.size(), 1u);
    EXPECT_EQ(gGame.Errors[0].first, 7);
    EXPECT_EQ(gGame.Errors[0].second, u"Gam\u00e9 refused");
    EXPECT_EQ(Reporter->ChallengeCounter(), -1);
}

TEST_F(QueryReporterTest, ClientMessagesAreAcknowledgedAndDeliveredOnce)
{
    Start(false);
    const uint32_t instance = Reporter->InstanceKey();
    // The acknowledgement repeats the message id and is expected for repeated messages too, even
    // when their text is not delivered again.
    auto message = [&](uint32_t id, const std::string& text) {
        const std::vector<std::string> replies = Ask(Binary(6, instance, ReportTestKey(id) + text));
        EXPECT_EQ(replies, std::vector<std::string>{"\x07"s + ReportTestKey(instance) + ReportTestKey(id)});
    };
    for (uint32_t id = 1; id <= 10; ++id)
        message(id, "m" + std::to_string(id));
    // Ten ids are remembered. 5 is still among 1 to 10, so its text is dropped; 11 pushes out 1,
    // and 1 then counts as new, which makes 12 deliveries.
    message(5, "again");
    EXPECT_EQ(gGame.Messages.size(), 10u);
    message(11, "eleventh");
    message(1, "first again");
    ASSERT_EQ(gGame.Messages.size(), 12u);
    EXPECT_EQ(gGame.Messages.back(), u"first again");
    // Six fixed bytes lead this message and the four after them are the cookie, high byte first.
    // It goes to the cookie callback alone, so the message count stays at 12.
    message(20, "\xFD\xFC\x1E\x66\x6A\xB2\x12\x34\x56\x78"s);
    EXPECT_EQ(gGame.Cookies, std::vector<uint32_t>{0x12345678u});
    EXPECT_TRUE(Ask(Binary(6, instance ^ 0x100, ReportTestKey(30) + "x")).empty());
    EXPECT_TRUE(Ask(Binary(6, instance, "\x01\x02\x03"s)).empty());
    EXPECT_EQ(gGame.Messages.size(), 12u);
}

TEST_F(QueryReporterTest, ShutdownSaysGoodbyeOnlyWhenPublic)
{
    Start(false);
    Reporter->Think();
    Reporter->StateChanged();
    QueryReporter::Shutdown(Reporter);
    Reporter = nullptr;
    EXPECT_TRUE(ReportTestReceive(Master.Get()).empty());
    EXPECT_STREQ(QRKeyName(60), "unknown");

    Start(true);
    const std::string key = ReportTestKey(Reporter->InstanceKey());
    QueryReporter::Shutdown(Reporter);
    Reporter = nullptr;
    const std::vector<std::string> sent = ReportTestReceive(Master.Get());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 5), "\x03"s + key);
    // The goodbye carries state 2 and the game name, but none of the values from the game's
    // callbacks.
    EXPECT_NE(sent[0].find("statechanged\0002\0gamename\0brantle\0\0"s), std::string::npos);
    EXPECT_EQ(sent[0].back(), '\0');
    EXPECT_EQ(sent[0].find("hostname"), std::string::npos);
}

TEST_F(QueryReporterTest, InitFailsOnAnUnknownMasterUnlessPrivate)
{
    // 999 is too large for an octet, so this master address cannot be resolved.
    QueryReporterSharedSettings().MasterHostOverride = "999.0.0.1";
    EXPECT_EQ(
        QueryReporter::Init(&Reporter, nullptr, 0, "brantle", "x7Kq2P", true, true, ReportTestCallbacks(), nullptr),
        kQueryReporterMasterNotFound);
    EXPECT_EQ(Reporter, nullptr);
    ASSERT_EQ(
        QueryReporter::Init(&Reporter, nullptr, 0, "brantle", "x7Kq2P", false, false, ReportTestCallbacks(), nullptr),
        kQueryReporterOk);
    EXPECT_NE(Reporter->QueryPort(), 0);
}
