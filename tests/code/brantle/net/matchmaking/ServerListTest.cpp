/*
 * Feeds a ServerList scripted bytes through a fake master connection and checks the handler calls
 * that result, each recorded as a line of text in gListSeen. SetUp makes the list send its
 * request, Reply builds the enciphered answer from the challenge the list chose, and Think makes
 * the list read it. Reply keys the fixture's cipher and Encipher carries it on, so pushed messages
 * must be enciphered after a Reply and in the order they are fed.
 */
#include "code/brantle/net/matchmaking/ServerList.h"
#include "code/brantle/net/matchmaking/ListCipherState.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<std::string> gListSeen;

void ServerListTestHandler(ServerList* list, int kind, ServerRecord* server, void*)
{
    std::string text = std::to_string(kind);
    if (server != nullptr)
        text += std::string(" ") + server->GetPublicAddressText() + ":" + std::to_string(server->GetPublicPort()) +
                " " + server->GetStringValue("hostname", "-") + " " + server->GetStringValue("numplayers", "-");
    if (kind == kServerListError)
        text += " " + list->GetErrorText();
    gListSeen.push_back(text);
}

std::string ServerListBytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out.push_back(char(b));
    return out;
}

class ServerListTest : public ::testing::Test
{
protected:
    // Tests also call this in mid-test to start over with the same List. The connection class has
    // to be set before Request, and sLast is read after it. The fixed seed gives the same
    // challenge every time.
    void SetUp() override
    {
        MatchScriptedSettings();
        MatchServiceAvailable();
        gListSeen.clear();
        ServerListDefaultSettings(&ServerListSharedSettings());
        ServerListSharedSettings().ConnectionClass = MatchTestConnection::kClassGuid;
        ServerListSharedSettings().MasterHostOverride = "127.0.0.1";
        ASSERT_TRUE(List.Init("brantle", "brantle", "Qm71Zt", 0x01020304, &ServerListTestHandler, nullptr));
        List.SetChallengeSeed(77);
        ASSERT_EQ(List.Request("\\hostname\\gamemode", "", ServerList::kOptionPushUpdates, 0), kServerListSent);
        Server = MatchTestConnection::sLast;
    }
    void TearDown() override
    {
        ServerListDefaultSettings(&ServerListSharedSettings());
        MatchDefaultSettings();
    }
    // The reply: a plain header with the salt, then the enciphered body; the cipher stays with the
    // test for later pushed messages.
    std::string Reply(const std::string& body)
    {
        const std::string salt = "saltysalt";
        std::string header;
        // The header is a masked count, that many filler bytes (two here), a masked salt length
        // and the salt. With these masks the counts 2 and 9 go out as EE and E3.
        header.push_back(char(2 ^ 0xEC));
        header += "xx";
        header.push_back(char(salt.size() ^ 0xEA));
        header += salt;
        // Mixed in a copy, so that the list's own challenge stays as it was sent.
        uint8_t key[kListChallengeLength];
        std::memcpy(key, List.GetChallenge(), sizeof(key));
        MixListChallenge(key, "Qm71Zt", reinterpret_cast<const uint8_t*>(salt.data()), salt.size());
        Cipher.Key(key, sizeof(key));
        return header + Encipher(body);
    }
    std::string Encipher(std::string bytes)
    {
        Cipher.Encipher(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
        return bytes;
    }
    ServerList List;
    MatchTestConnection* Server = nullptr;
    ListCipherState Cipher{};
};

// Address block (own address 1.2.3.4, default port 6500), keys hostname (text) and numplayers
// (byte), one popular value, two servers and the end marker.
const std::string kServerListBody = ServerListBytes({1, 2, 3, 4, 0x19, 0x64}) + ServerListBytes({2, 0}) + "hostname" +
                                    ServerListBytes({0, 1}) + "numplayers" + ServerListBytes({0}) +
                                    ServerListBytes({1}) + "Popular" + ServerListBytes({0}) +
                                    ServerListBytes({0x40, 10, 0, 0, 1, 0, 3}) +
                                    ServerListBytes({0x52, 10, 0, 0, 2, 0x1F, 0x40, 192, 168, 0, 9, 0xFF}) +
                                    "Own game" + ServerListBytes({0, 7}) + ServerListBytes({0, 255, 255, 255, 255});
} // namespace

TEST_F(ServerListTest, RequestCarriesTheGameAndChallenge)
{
    List.Think();
    const std::string sent = Server->TakeOut();
    ASSERT_GE(sent.size(), 9u);
    // The first two bytes give the length of the whole request, themselves included, high byte
    // first.
    EXPECT_EQ(size_t(uint8_t(sent[0]) << 8 | uint8_t(sent[1])), sent.size());
    // The last four bytes are the number passed to Init, low byte first, unlike the length before
    // them and the options at the end.
    EXPECT_EQ(sent.substr(2, 7), ServerListBytes({0, 1, 3, 4, 3, 2, 1}));
    EXPECT_EQ(sent.substr(9, 16), std::string("brantle\0brantle\0", 16));
    // The challenge starts at 2 + 7 + 16 = 25. Its bytes are printable and without spaces, so no
    // zero can occur among the zero-terminated texts around it.
    for (size_t k = 0; k < kListChallengeLength; ++k) {
        EXPECT_GE(uint8_t(sent[25 + k]), 33);
        EXPECT_LE(uint8_t(sent[25 + k]), 126);
    }
    EXPECT_EQ(sent.substr(33), std::string("\0\\hostname\\gamemode\0", 20) + ServerListBytes({0, 0, 0, 4}));
    EXPECT_EQ(ServerListMasterNumber("Brantle"), ServerListMasterNumber("bRANTLE"));
    EXPECT_EQ(List.Request(std::string(257, 'k').c_str(), "", 4, 0), kServerListTooLong);
}

TEST_F(ServerListTest, ReplySplitAnywhereParsesToTheSameServers)
{
    // In the body 19 64 is the default port 6500, used for the first server, which brings none.
    // Its key bytes 0 and 3 mean popular value 0 and three players. The second server has its own
    // port, 1F 40 = 8000, a private address, and FF to say that its host name follows as text.
    const std::string reply = Reply(kServerListBody);
    const std::vector<std::string> expected = {"6", "0 10.0.0.1:6500 Popular 3", "0 10.0.0.2:8000 Own game 7", "3"};
    for (size_t cut = 1; cut < reply.size(); cut += 3) {
        // The reply was enciphered once, before the loop. It fits each new request only because
        // SetUp repeats the challenge, and Cipher, which SetUp leaves alone, is afterwards where
        // the last list's own cipher stands.
        SetUp();
        Server->Feed(reply.substr(0, cut));
        List.Think();
        Server->Feed(reply.substr(cut));
        List.Think();
        ASSERT_EQ(gListSeen, expected) << cut;
        EXPECT_EQ(List.GetState(), ServerList::kListReceived);
        ASSERT_EQ(List.Count(), 2u);
        EXPECT_TRUE(List.Get(1)->HasPrivateAddress());
        EXPECT_STREQ(List.Get(1)->GetPrivateAddressText(), "192.168.0.9");
    }
    // Pushed: a keep-alive is echoed, a server added with inline texts, one removed.
    (void)Server->TakeOut();
    gListSeen.clear();
    const std::string keepAlive = ServerListBytes({0, 5, 3, 9, 9});
    // Pushed messages start with their full length: 8 + 6 + 2 + 4 = 20. Host names come as text
    // with no popular index, and the four zeros after the player count are covered by the length
    // without changing the record.
    const std::string added = ServerListBytes({0, 20, 2, 0x40, 10, 0, 0, 3}) + "Pushed" + ServerListBytes({0, 4}) +
                              ServerListBytes({0, 0, 0, 0});
    const std::string removed = ServerListBytes({0, 9, 4, 10, 0, 0, 1, 0x19, 0x64});
    Server->Feed(Encipher(keepAlive + added.substr(0, 20) + removed));
    List.Think();
    // The echo goes back in plain bytes, although the message arrived enciphered.
    EXPECT_EQ(Server->TakeOut(), keepAlive);
    EXPECT_EQ(gListSeen, (std::vector<std::string>{"0 10.0.0.3:6500 Pushed 4", "1 10.0.0.3:6500 Pushed 4",
                                                   "2 10.0.0.1:6500 Popular 3"}));
    EXPECT_EQ(List.Count(), 2u);
}

TEST_F(ServerListTest, ErrorsAndHostileRepliesEndTheList)
{
    Server->Feed(Reply(ServerListBytes({1, 2, 3, 4, 0xFF, 0xFF}) + "No such game" + ServerListBytes({0})));
    List.Think();
    EXPECT_EQ(gListSeen, (std::vector<std::string>{"5 No such game"}));
    EXPECT_EQ(List.GetState(), ServerList::kListReceived);

    struct Case
    {
        const char* Name;
        std::string Body;
    } cases[] = {
        {"popular index out of range",
         ServerListBytes({1, 2, 3, 4, 0, 1, 1, 0}) + "k" + ServerListBytes({0, 0, 0x40, 1, 1, 1, 1, 7})},
        {"key type unknown", ServerListBytes({1, 2, 3, 4, 0, 1, 1, 9}) + "k" + ServerListBytes({0})},
        {"unterminated text fills the buffer",
         ServerListBytes({1, 2, 3, 4, 0, 1, 0, 0, 0x80, 1, 1, 1, 1}) + std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        SetUp();
        Server->Feed(Reply(c.Body));
        // Several Thinks, since 5000 bytes need not be taken in by one.
        for (int k = 0; k < 4; ++k)
            List.Think();
        EXPECT_EQ(gListSeen.back(), "4") << c.Name;
        EXPECT_EQ(List.GetState(), ServerList::kIdle) << c.Name;
    }
    // A pushed message longer than the buffer.
    SetUp();
    // A complete, empty list comes first so that the next bytes are read as a pushed message. Its
    // length 20 00 is 8192, and that alone ends the list; the rest is never fed.
    Server->Feed(Reply(ServerListBytes({1, 2, 3, 4, 0, 1, 0, 0, 0, 255, 255, 255, 255})));
    List.Think();
    Server->Feed(Encipher(ServerListBytes({0x20, 0x00, 2})));
    List.Think();
    EXPECT_EQ(gListSeen.back(), "4");
    // A closed connection that said why.
    SetUp();
    // Plain text instead of a header: the part after the prefix becomes the error text, read even
    // though the connection is already closed.
    Server->Feed("Query Error: bad game");
    Server->m_FakeState = XTcpConnection::kDisconnected;
    List.Think();
    EXPECT_EQ(gListSeen, (std::vector<std::string>{"5 bad game", "4"}));
}

TEST_F(ServerListTest, AMasterServerPushingEndlessGamesFillsTheListOnlyToItsCap)
{
    // No keys, no popular values, no servers: then the pushes.
    Server->Feed(Reply(ServerListBytes({1, 2, 3, 4, 0x19, 0x64, 0, 0, 0, 255, 255, 255, 255})));
    List.Think();
    ASSERT_EQ(gListSeen, (std::vector<std::string>{"6", "3"}));
    gListSeen.clear();
    const auto pushed = [](size_t n) {
        return ServerListBytes({0, 8, 2, 0, 10, int(n >> 16 & 0xFF), int(n >> 8 & 0xFF), int(n & 0xFF)});
    };
    const size_t flood = ServerList::kMaxServers + 300;
    std::string all;
    // Each n becomes the address 10.x.y.z from its lower 24 bits, so no two games in the flood are
    // the same.
    for (size_t n = 0; n < flood; ++n)
        all += pushed(n);
    Server->Feed(Encipher(all));
    for (int k = 0; k < 10; ++k)
        List.Think();
    EXPECT_EQ(List.Count(), ServerList::kMaxServers);
    EXPECT_EQ(gListSeen.size(), 2 * ServerList::kMaxServers); // a pushed game is added, then updated
    EXPECT_EQ(List.GetState(), ServerList::kListReceived);
    // A change of a listed game still counts, and a removal makes room for one more.
    gListSeen.clear();
    const std::string removed = ServerListBytes({0, 9, 4, 10, 0, 0, 0, 0x19, 0x64});
    Server->Feed(Encipher(pushed(5) + removed + pushed(flood + 1) + pushed(flood + 2)));
    List.Think();
    EXPECT_EQ(gListSeen, (std::vector<std::string>{"1 10.0.0.5:6500 - -", "2 10.0.0.0:6500 - -", "0 10.0.5.45:6500 - -",
                                                   "1 10.0.5.45:6500 - -"}));
    EXPECT_EQ(List.Count(), ServerList::kMaxServers);
}
