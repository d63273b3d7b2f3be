/*
 * Checks how a server record keeps the key and value texts a host reports and reads them back as
 * text, numbers and wide text. Records share their texts through one counted table, so two tests
 * take the count first and expect it back once their records are destroyed. The other tests feed
 * whole replies, well formed and damaged, to the two parsers and look at which keys were kept.
 */
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "code/brantle/net/matchmaking/MatchStringTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Lays the port out high byte first in memory, whatever the machine's own order: 6500 is 0x1964,
// so the bytes are 0x19, 0x64.
uint16_t ServerRecordTestRawPort(uint16_t port)
{
    uint16_t raw = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&raw);
    bytes[0] = uint8_t(port >> 8);
    bytes[1] = uint8_t(port);
    return raw;
}
} // namespace

TEST(ServerRecord, KeysShareTextsIgnoringCaseAndReadAsNumbers)
{
    const size_t before = MatchStringCount();
    ServerRecord* first = ServerRecord::Create(10u | 2u << 24, ServerRecordTestRawPort(6500));
    ServerRecord* second = ServerRecord::Create(11u, ServerRecordTestRawPort(6501));
    first->AddKeyValue("gamemode", "OpenPlaying");
    second->AddKeyValue("GameMode", "openplaying");
    EXPECT_STREQ(second->GetStringValue("gamemode", "?"), "OpenPlaying");
    // Four texts went in, but each pair differs in case alone, so the table grew by one key and
    // one value, both in their first spelling.
    EXPECT_EQ(MatchStringCount(), before + 2);
    EXPECT_STREQ(first->GetPublicAddressText(), "10.0.0.2");
    EXPECT_EQ(first->GetPublicPort(), 6500);

    struct Case
    {
        // "-5" counts as no number and gives the default 7, "12abc" reads up to its first letter,
        // and a value too large stops at the largest int.
        const char* Value;
        int Expected;
    } cases[] = {{"-5", 7}, {"12abc", 12}, {"abc", 7}, {"", 7}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        first->AddKeyValue("numplayers", c.Value);
        EXPECT_EQ(first->GetIntValue("numplayers", 7), c.Expected) << c.Value;
        EXPECT_EQ(first->GetIntValueW(u"NUMPLAYERS", 7), c.Expected) << c.Value;
    }
    // The ping set here wins when the key is read as a number, while the text read still gives the
    // reported 5.
    first->SetPing(42);
    first->AddKeyInt("ping", 5);
    EXPECT_EQ(first->GetIntValue("ping", 0), 42);
    EXPECT_EQ(std::u16string(first->GetStringValueW(u"ping", u"none")), u"5");
    EXPECT_DOUBLE_EQ(first->GetFloatValue("missing", 1.5), 1.5);

    ServerRecord* copy = first->Clone();
    ServerRecord::Destroy(first);
    EXPECT_STREQ(copy->GetStringValue("GAMEMODE", "?"), "OpenPlaying");
    EXPECT_EQ(copy->GetPing(), 42);
    ServerRecord::Destroy(copy);
    ServerRecord::Destroy(second);
    EXPECT_EQ(MatchStringCount(), before);
}

TEST(ServerRecord, TextReplyStopsAtTheEmptyKeyAndSkipsItsMarkers)
{
    ServerRecord* record = ServerRecord::Create(1, 1);
    record->ParseKeyValueText("\\hostname\\Fun game\\final\\\\queryid\\1.1");
    EXPECT_EQ(record->GetKeyCount(), 1u);
    EXPECT_STREQ(record->GetStringValue("hostname", "?"), "Fun game");
    // This splits into key a with an empty value, then an empty key, which ends the parse before b
    // is reached.
    record->ParseKeyValueText("\\a\\\\\\b\\c");
    EXPECT_STREQ(record->GetStringValue("a", "?"), "");
    EXPECT_STREQ(record->GetStringValue("b", "?"), "?");
    record->ParseKeyValueText("\\lone");
    EXPECT_STREQ(record->GetStringValue("lone", "?"), "");
    ServerRecord::Destroy(record);
}

TEST(ServerRecord, FullKeysReplyNumbersPlayersAndStopsAtTheFirstFault)
{
    // The literal is split before digits because "\0" followed by 2 or 1 would read as one octal
    // escape. Each table opens with a two-byte row count, high byte first, then its column names,
    // and a row's number is appended to the column name.
    static const char kReply[] = "hostname\0Fun\0numplayers\0"
                                 "2\0\0"
                                 "\0\x02player_\0ping_\0\0Ann\0"
                                 "10\0Bob\0"
                                 "20\0"
                                 "\0\x01team_t\0\0Red\0";
    const std::string good(kReply, sizeof(kReply) - 1);
    ServerRecord* record = ServerRecord::Create(1, 1);
    record->ParseFullKeysReply(reinterpret_cast<const uint8_t*>(good.data()), good.size());
    EXPECT_STREQ(record->GetStringValue("player_0", "?"), "Ann");
    EXPECT_STREQ(record->GetStringValue("ping_0", "?"), "10");
    EXPECT_STREQ(record->GetStringValue("player_1", "?"), "Bob");
    EXPECT_STREQ(record->GetStringValue("ping_1", "?"), "20");
    EXPECT_STREQ(record->GetStringValue("team_t0", "?"), "Red");
    EXPECT_EQ(record->GetKeyCount(), 7u);
    ServerRecord::Destroy(record);

    // Cut anywhere, with huge counts or over-long names, the reply keeps what came before the fault.
    const std::string longName = std::string("k\0v\0\0\0\x05", 7) + std::string(100, 'n') + std::string("\0\0x\0", 4);
    // The length is passed because the text holds zero bytes; 0xFFFF rows are announced but one
    // follows.
    const std::string hugeCount("k\0v\0\0\xFF\xFFp_\0\0a\0", 13);
    for (const std::string& bytes : {longName, hugeCount, good.substr(0, 30), std::string("unterminated")}) {
        ServerRecord* cut = ServerRecord::Create(1, 1);
        cut->ParseFullKeysReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_LE(cut->GetKeyCount(), 4u);
        ServerRecord::Destroy(cut);
    }
}

TEST(ServerRecord, AHostSendingEndlessNewKeysIsNotFollowed)
{
    const size_t before = MatchStringCount();
    ServerRecord* record = ServerRecord::Create(1, 1);
    std::string text;
    for (size_t k = 0; k < ServerRecord::kMaxKeys + 50; ++k)
        text += "\\key" + std::to_string(k) + "\\" + std::to_string(k);
    record->ParseKeyValueText(text.c_str());
    EXPECT_EQ(record->GetKeyCount(), ServerRecord::kMaxKeys);
    EXPECT_STREQ(record->GetStringValue("key0", "-"), "0");
    EXPECT_STREQ(record->GetStringValue("key600", "-"), "-");
    // A key already held still takes its new value.
    record->AddKeyValue("KEY0", "changed");
    EXPECT_STREQ(record->GetStringValue("key0", "-"), "changed");
    ServerRecord* copy = record->Clone();
    EXPECT_EQ(copy->GetKeyCount(), ServerRecord::kMaxKeys);
    ServerRecord::Destroy(copy);
    ServerRecord::Destroy(record);
    // The refused keys must leave no texts behind either, or the count would stay higher.
    EXPECT_EQ(MatchStringCount(), before);
}
