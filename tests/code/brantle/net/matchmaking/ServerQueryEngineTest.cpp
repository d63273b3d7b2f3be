/*
 * Sends queries from a ServerQueryEngine over loopback UDP to a small host in the test and checks
 * both the query bytes and what the answers do to the ServerRecord. A test calls Query, lets the
 * host receive and reply with Answer, and then calls Think, which reads the reply or finds the
 * query timed out and calls the handler. The handler's calls are kept as text in gQuerySeen. Time
 * is gQueryNow, which is not reset between tests, so only differences count.
 */
#include "code/brantle/net/matchmaking/ServerQueryEngine.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
int64_t gQueryNow = 100000;
std::vector<std::string> gQuerySeen;

void QueryTestHandler(ServerQueryEngine*, int kind, ServerRecord* server, void*)
{
    gQuerySeen.push_back(std::to_string(kind) +
                         (server != nullptr ? std::string(" ") + server->GetStringValue("hostname", "-") : ""));
}

// Gives the port in network byte order on any machine: 6500 is stored as the bytes 19 64.
uint16_t QueryTestRaw(uint16_t port)
{
    uint16_t raw = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(&raw);
    bytes[0] = uint8_t(port >> 8);
    bytes[1] = uint8_t(port);
    return raw;
}

// A host on a free loopback port that answers each query with what the test gives it.
struct QueryTestHost
{
    QueryTestHost()
    {
        Port = XUdpPacketPort::Create();
        ZefPtr<XIp4Address> any = XIp4Address::Create();
        any->Set(0, 0);
        EXPECT_EQ(Port->Listen(any.Get()), S_OK);
    }
    // The query it received (empty when none) and the answer it sent back; a binary answer's bytes
    // 1 to 4 become the query's request id unless the test forges them.
    std::string Answer(std::string answer, bool echoRequestId = true)
    {
        ZefSleepMilliseconds(20);
        XIp4Address* sender = nullptr;
        uint32_t length = 0;
        if (Port->GetPacketLength(&length) != S_OK || Port->GetPacketSender(&sender) != S_OK || sender == nullptr)
            return std::string();
        // The sender is taken before ReadPacket, which removes the datagram it belongs to.
        ZefPtr<XIp4Address> back = XIp4Address::Create();
        back->Set(sender->GetAddress(), sender->GetPort());
        char bytes[2048];
        uint32_t read = 0;
        (void)Port->ReadPacket(bytes, sizeof(bytes), &read);
        // A binary query has its id in bytes 3 to 6, after FE FD and the type. A text query starts
        // with a backslash, so its answer is sent unchanged.
        if (echoRequestId && read >= 7 && uint8_t(bytes[0]) == 0xFE && answer.size() >= 5)
            answer.replace(1, 4, bytes + 3, 4);
        if (!answer.empty())
            (void)Port->Send(answer.data(), uint32_t(answer.size()), back.Get());
        // Lets the answer reach the engine's port before the test calls Think.
        ZefSleepMilliseconds(20);
        return std::string(bytes, read);
    }
    ZefPtr<XUdpPacketPort> Port;
};

class ServerQueryEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)ZefRegisterPendingClasses();
        AvailabilityProbe::Reset();
        // After the Reset, Init has to refuse; MatchServiceAvailable below is what lets the tests'
        // engines start.
        ServerQueryEngine refused;
        EXPECT_FALSE(refused.Init(1, ServerQueryEngine::kTextQueries, nullptr, nullptr));
        MatchServiceAvailable();
        gQuerySeen.clear();
        // The clock is shared by all engines, which is why TearDown puts the real one back.
        ServerQueryEngine::sClock = [] { return gQueryNow; };
    }
    void TearDown() override { ServerQueryEngine::sClock = &ZefGetTimeMs; }
};
} // namespace

TEST_F(ServerQueryEngineTest, BinaryBasicAndFullQueriesReadTheirAnswers)
{
    QueryTestHost host;
    ServerQueryEngine engine;
    ASSERT_TRUE(engine.Init(4, ServerQueryEngine::kBinaryQueries, &QueryTestHandler, nullptr));
    engine.AddKey(1);
    engine.AddKey(8);
    ServerRecord* server = ServerRecord::Create(127u | 1u << 24, QueryTestRaw(host.Port->GetLocalPort()));
    engine.Query(server, false, ServerQueryEngine::kBasic);
    const std::string query = host.Answer(std::string("\0abcdFun game\0"
                                                      "3\0",
                                                      17));
    EXPECT_EQ(query.size(), 12u);
    EXPECT_EQ(query.substr(0, 3), std::string("\xFE\xFD\0", 3));
    // After three header bytes and the four-byte id come the count 2, the keys 1 and 8 in the
    // order added, and two empty lists for players and teams. The answer holds bare values in that
    // same order, so "3" becomes numplayers.
    EXPECT_EQ(query.substr(7), std::string("\x02\x01\x08\0\0", 5));
    gQueryNow += 35;
    engine.Think();
    EXPECT_EQ(gQuerySeen, (std::vector<std::string>{"0 Fun game", "2"}));
    EXPECT_EQ(server->GetIntValue("numplayers", 0), 3);
    EXPECT_EQ(server->GetPing(), 35);
    EXPECT_TRUE(server->HasBasicKeys());

    gQuerySeen.clear();
    engine.Query(server, true, ServerQueryEngine::kFull);
    // A full answer names its keys: server pairs up to an empty name, a two-byte player count of
    // 1, the player key names up to an empty name, then the values. The index is joined to the
    // name, so player_ is stored as player_0.
    const std::string full = host.Answer(std::string("\0abcdhostname\0Full\0\0\0\x01player_\0\0Ann\0", 35));
    EXPECT_EQ(full.substr(7), "\xFF\xFF\xFF");
    engine.Think();
    EXPECT_EQ(gQuerySeen, (std::vector<std::string>{"0 Full", "2"}));
    EXPECT_STREQ(server->GetStringValue("player_0", "?"), "Ann");
    EXPECT_TRUE(server->HasFullKeys());
    ServerRecord::Destroy(server);
}

TEST_F(ServerQueryEngineTest, TextAnswersNeedTheirEndAndUnansweredQueriesTimeOut)
{
    QueryTestHost host;
    ServerQueryEngine engine;
    ASSERT_TRUE(engine.Init(1, ServerQueryEngine::kTextQueries, &QueryTestHandler, nullptr));
    ServerRecord* first = ServerRecord::Create(127u | 1u << 24, QueryTestRaw(host.Port->GetLocalPort()));
    ServerRecord* second = ServerRecord::Create(127u | 1u << 24, QueryTestRaw(9));
    // Init allowed one query at a time, so the second one has to wait until the first is finished.
    engine.Query(first, false, ServerQueryEngine::kBasic);
    engine.Query(second, false, ServerQueryEngine::kBasic);
    EXPECT_EQ(engine.WaitingCount(), 1u);
    EXPECT_EQ(host.Answer("\\hostname\\Half"), "\\basic\\\\info\\");
    engine.Think();
    EXPECT_TRUE(gQuerySeen.empty());
    gQueryNow += 2501;
    engine.Think();
    // Kind 1 still shows the host name from the partial answer. Kind 2 is absent because the
    // second query has just gone out, so the engine is not yet done.
    EXPECT_EQ(gQuerySeen, (std::vector<std::string>{"1 Half"}));
    EXPECT_NE(first->GetConnectionFlags() & ServerQueryEngine::kTimedOutFlag, 0);
    EXPECT_EQ(engine.InFlightCount(), 1u); // the waiting one went out
    ServerRecord::Destroy(first);
    // This record is still in flight, so the engine must let go of it before it is destroyed; the
    // first one had already timed out.
    engine.Remove(second);
    ServerRecord::Destroy(second);
}

TEST_F(ServerQueryEngineTest, AServerBehindTheOwnAddressIsAskedPrivately)
{
    QueryTestHost host;
    ServerQueryEngine engine;
    ASSERT_TRUE(engine.Init(2, ServerQueryEngine::kTextQueries, &QueryTestHandler, nullptr));
    const uint32_t publicAddress = 10u | 9u << 24; // 10.0.0.9, unreachable here
    engine.SetOwnAddress(publicAddress);
    ServerRecord* server = ServerRecord::Create(publicAddress, QueryTestRaw(7));
    // The private address is used when the record has this flag and its public address equals the
    // engine's own. Port 7 on the public address has no host, so an answer proves which way the
    // query went.
    server->SetConnectionFlags(ServerRecord::kPrivateAddress);
    server->SetPrivateAddress(127u | 1u << 24, QueryTestRaw(host.Port->GetLocalPort()));
    engine.Query(server, false, ServerQueryEngine::kFull);
    EXPECT_EQ(host.Answer("\\hostname\\Near\\final\\\\queryid\\1.1"), "\\status\\");
    engine.Think();
    EXPECT_EQ(gQuerySeen, (std::vector<std::string>{"0 Near", "2"}));
    EXPECT_EQ(QRKeyName(0), std::string());
    EXPECT_STREQ(QRKeyName(40), "unknown");
    RegisterReportKey(60, u"landscape");
    EXPECT_STREQ(QRKeyName(60), "landscape");
    // Registered names outlive the engine, so they are cleared for the tests that follow.
    ClearReportKeys();
    ServerRecord::Destroy(server);
}

TEST_F(ServerQueryEngineTest, BinaryAnswersCountOnlyWithTheQuerysRequestId)
{
    QueryTestHost host;
    ServerQueryEngine engine;
    ASSERT_TRUE(engine.Init(1, ServerQueryEngine::kBinaryQueries, &QueryTestHandler, nullptr));
    engine.AddKey(1);
    ServerRecord* server = ServerRecord::Create(127u | 1u << 24, QueryTestRaw(host.Port->GetLocalPort()));
    engine.Query(server, false, ServerQueryEngine::kBasic);
    // Anyone who can send from the host's address and port, but does not know the id the query
    // carried, is not heard: the record keeps no key and the query waits for its real answer.
    const std::string query = host.Answer(std::string("\0abcdForged\0", 12), false);
    // Seven header bytes, the count 1, key 1 and two empty lists make 11. The check also guards
    // the reads of query[3] to query[6] below.
    ASSERT_EQ(query.size(), 11u);
    engine.Think();
    EXPECT_TRUE(gQuerySeen.empty());
    EXPECT_EQ(server->GetKeyCount(), 0u);
    EXPECT_EQ(engine.InFlightCount(), 1u);

    // The same reading, datagram by datagram: the echoed id decides.
    std::vector<uint8_t> keys{1};
    // Each char goes through uint8_t first, since a char may be signed and a byte above 7F would
    // otherwise set all the higher bits.
    const uint32_t id = uint32_t(uint8_t(query[3])) << 24 | uint32_t(uint8_t(query[4])) << 16 |
                        uint32_t(uint8_t(query[5])) << 8 | uint8_t(query[6]);
    struct Case
    {
        const char* Name;
        std::string Datagram;
        bool Read;
    } cases[] = {
        {"echoed id", std::string("\0", 1) + query.substr(3, 4) + std::string("Real\0", 5), true},
        {"id off by one in its last byte",
         std::string("\0", 1) + query.substr(3, 3) + char(query[6] ^ 1) + std::string("Real\0", 5), false},
        {"too short for an id", std::string("\0\1\2", 3), false},
        {"not an answer", std::string("\1", 1) + query.substr(3, 4) + std::string("Real\0", 5), false},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, marked as awaiting an answer, so a key count of 0 or 1
        // shows what this datagram alone did.
        ServerRecord* record = ServerRecord::Create(1, 1);
        record->SetStateFlags(ServerRecord::kAwaitingQuery);
        EXPECT_EQ(ServerQueryEngine::ReadAnswer(record, ServerQueryEngine::kBinaryQueries, keys, id,
                                                reinterpret_cast<const uint8_t*>(c.Datagram.data()), c.Datagram.size()),
                  c.Read)
            << c.Name;
        EXPECT_EQ(record->GetKeyCount(), c.Read ? 1u : 0u) << c.Name;
        ServerRecord::Destroy(record);
    }
    gQueryNow += 2501;
    engine.Think();
    // The query runs into its timeout as if nothing had come: no host name from the forged answer,
    // then kind 2 because no other query is left.
    EXPECT_EQ(gQuerySeen, (std::vector<std::string>{"1 -", "2"}));
    ServerRecord::Destroy(server);
}
