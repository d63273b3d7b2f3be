// The lobby's key/value text: pairs written and found again, the first of two equal keys read,
// keys that begin alike kept apart, numbers read without overflow, and hostile texts (missing
// marks, stray zero bytes, no terminator) read only inside themselves.
#include "code/brantle/net/lobby/LobbyKeyValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LobbyKeyValuesTest, PairsAreWrittenAndFoundByTheirWholeKey)
{
    std::string message;
    AppendKeyUint(&message, kLobbyTagKey, 9);
    // This longer key stands before "room", so a search that compared just the start of a key
    // would stop here and return "wrong".
    AppendKeyValue(&message, "roomy", "wrong");
    AppendKeyValue(&message, "room", "alice");
    AppendKeyInt(&message, "seed", -12);
    AppendKeyByte(&message, "val", 0x101);
    AppendKeyValue(&message, "hostname", "Game of alice");
    AppendKeyValue(&message, "hostname", "alice");
    AppendKeyValue(&message, "empty", "");
    // Byte 1 opens a pair and byte 2 parts the key from its value. The seventh byte is already the
    // opener of the next pair. The literal is split after \x02 because a hex escape would
    // otherwise take in the digit 9.
    EXPECT_EQ(message.substr(0, 7), std::string("\x01KQV\x02"
                                                "9\x01",
                                                7));
    EXPECT_EQ(GetLobbyMessageType(message), 9);

    // The readers return 0 for found and 1 for not found. The preset text shows that a failed
    // search leaves the output as it was.
    std::string value = "untouched";
    EXPECT_EQ(FindKeyValue(message, "room", &value), 0);
    EXPECT_EQ(value, "alice");
    EXPECT_EQ(FindKeyValue(message, "hostname", &value), 0);
    EXPECT_EQ(value, "Game of alice"); // the first of the two
    EXPECT_EQ(FindKeyValue(message, "empty", &value), 0);
    EXPECT_EQ(value, "");
    value = "untouched";
    EXPECT_EQ(FindKeyValue(message, "Room", &value), 1); // keys are exact
    EXPECT_EQ(FindKeyValue(message, "roo", &value), 1);
    EXPECT_EQ(value, "untouched");
    int32_t number = 77;
    EXPECT_EQ(FindKeyInt(message, "seed", &number), 0);
    EXPECT_EQ(number, -12);
    EXPECT_EQ(FindKeyInt(message, "val", &number), 0);
    EXPECT_EQ(number, 1); // the low byte only
    number = 77;
    EXPECT_EQ(FindKeyInt(message, "missing", &number), 1);
    EXPECT_EQ(number, 77);
}

TEST(LobbyKeyValuesTest, WrittenTextsCannotForgePairs)
{
    std::string message;
    // The length of 12 is given because the value holds a zero byte, at which a plain literal
    // would end. Both mark bytes and the zero byte are dropped on writing, so the letters KQV and
    // 17 stay ordinary text inside "nick".
    AppendKeyValue(&message, "nick",
                   std::string("bob\x01"
                               "KQV\x02"
                               "17\0x",
                               12));
    EXPECT_EQ(GetLobbyMessageType(message), 0);
    std::string nick;
    EXPECT_EQ(FindKeyValue(message, "nick", &nick), 0);
    EXPECT_EQ(nick, "bobKQV17x");
}

TEST(LobbyKeyValuesTest, NumbersAreReadWithoutOverflow)
{
    struct Case
    {
        const char* Text;
        int32_t Number;
    };
    // Leading blanks and one sign are accepted, and reading stops at the first other character, so
    // "  +7x" gives 7. A value past either end is clamped: 2147483648 is one above INT32_MAX and
    // reads as INT32_MAX. Text without digits gives 0.
    const Case cases[] = {
        {"42", 42},
        {"  +7x", 7},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999", INT32_MAX},
        {"-99999999999999999999", INT32_MIN},
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"0012", 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LobbyReadWholeNumber(c.Text), c.Number) << c.Text;
}

TEST(LobbyKeyValuesTest, HostileTextsAreReadOnlyInsideThemselves)
{
    struct Case
    {
        std::string Bytes;
        int32_t Type;
        int RoomFound;
        const char* Room;
    };
    // Explicit lengths cut a text at an exact byte: with 5 bytes the type key has its mark but no
    // value, with 4 even the mark is gone. A value ends at the next opener or at the end of the
    // text, so further bytes of value 2 belong to it, as in "\x02v\x02".
    const std::vector<Case> cases = {
        {"", 0, 1, ""},
        {"KQV1room", 0, 1, ""},                     // no marks at all
        {std::string("\x01KQV\x02", 5), 0, 1, ""},  // a tag without a value
        {std::string("\x01KQV", 4), 0, 1, ""},      // cut inside the key
        {std::string("\x01room\x02", 6), 0, 0, ""}, // cut after the mark
        {std::string("\x01KQV\x02"
                     "4\0\x01room\x02x",
                     12),
         4, 1, ""}, // nothing after a zero byte counts
        {std::string("\x02\x02\x01\x01room\x02\x02v\x02", 12), 0, 0, "\x02v\x02"},
        {std::string("\x01KQV\x02"
                     "99999999999",
                     16),
         INT32_MAX, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        const std::string_view text =
            LobbyDatagramText(reinterpret_cast<const uint8_t*>(c.Bytes.data()), uint32_t(c.Bytes.size()));
        EXPECT_EQ(GetLobbyMessageType(text), c.Type);
        // Fresh and empty for each case, so a search that finds nothing also has to leave it
        // empty.
        std::string room;
        EXPECT_EQ(FindKeyValue(c.Bytes, "room", &room), c.RoomFound);
        EXPECT_EQ(room, c.Room);
    }
    // A null pointer gives an empty view even when the length beside it is not zero.
    EXPECT_EQ(LobbyDatagramText(nullptr, 5), std::string_view());
}

} // namespace
