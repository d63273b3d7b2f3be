// The internet lobby's reading of a listed server and of chat text: the keys asked for are copied
// as text (absent ones empty, an empty "password" read as "0"), a game without a "landscape" is
// incomplete, the addresses come from the record, and hostile values (separators, huge or
// out-of-range numbers, missing values) stay plain text.
#include "code/brantle/net/lobby/NetListedGame.h"

#include "code/brantle/net/matchmaking/ServerRecord.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string>

namespace {

uint32_t ListedAddress(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a | b << 8 | c << 16 | d << 24;
}

// Holds one record for the length of a scope. The pointer is raw and the destructor hands it to
// Destroy, so a copy of this struct would destroy the same record twice.
struct ListedServer
{
    ListedServer()
    {
        Record = ServerRecord::Create(ListedAddress(5, 6, 7, 8), htons(6500));
        Record->SetPrivateAddress(ListedAddress(10, 0, 0, 2), htons(6501));
    }
    ~ListedServer() { ServerRecord::Destroy(Record); }
    ServerRecord* Record = nullptr;
};

// Any result but S_OK becomes "-", which keeps an absent key apart from one that is present with
// an empty value.
std::string ListedKey(const GSNetworkGame* game, const char* key)
{
    XString value;
    return game->GetKey(key, &value) == S_OK ? std::string(value.GetText()) : std::string("-");
}

} // namespace

TEST(NetListedGameTest, AServerBecomesAGameEntryCompleteOnlyWithALandscape)
{
    struct Case
    {
        const char* Text;
        bool Complete;
        const char* Password;
    } cases[] = {
        {"\\hostname\\Duel\\landscape\\Valley\\password\\1", true, "1"},
        {"\\hostname\\Duel\\landscape\\Valley", true, "0"},
        {"\\hostname\\Duel\\landscape\\", false, "0"},
        {"\\hostname\\Duel", false, "0"},
    };
    for (const Case& c : cases) {
        ListedServer server;
        server.Record->ParseKeyValueText(c.Text);
        // Starts as the opposite of the expected answer, so the check fails if the call never
        // writes it.
        bool complete = !c.Complete;
        ZefPtr<GSNetworkGame> game =
            MakeNetListedGame({"hostname", "landscape", "password", "publicip"}, server.Record, &complete);
        ASSERT_TRUE(game) << c.Text;
        EXPECT_EQ(complete, c.Complete) << c.Text;
        EXPECT_EQ(ListedKey(game.Get(), "hostname"), "Duel");
        EXPECT_EQ(ListedKey(game.Get(), "password"), c.Password) << c.Text;
        // The game key "publicip" is the record's address, not the server's text.
        EXPECT_EQ(ListedKey(game.Get(), "publicip"), "5.6.7.8");
        // Neither "privateip" nor "uniqueId" is in the list of keys asked for; the game carries
        // them anyway.
        EXPECT_EQ(ListedKey(game.Get(), "privateip"), "10.0.0.2");
        // The id is address, port, private address and private port in decimal with nothing
        // between them: 134678021, 6500, 33554442, 6501. The ports went in through htons and
        // appear here in host order.
        EXPECT_EQ(ListedKey(game.Get(), "uniqueId"), std::to_string(ListedAddress(5, 6, 7, 8)) + "6500" +
                                                         std::to_string(ListedAddress(10, 0, 0, 2)) + "6501");
    }
    // Without a record there is no game, and the flag is still written, here from true to false.
    bool complete = true;
    EXPECT_FALSE(MakeNetListedGame({"hostname"}, nullptr, &complete));
    EXPECT_FALSE(complete);
    std::string unique = "kept";
    EXPECT_EQ(NetServerUniqueId(nullptr, &unique), 1);
    EXPECT_EQ(unique, "kept");
}

TEST(NetListedGameTest, HostileServerValuesStayPlainText)
{
    ListedServer server;
    const std::string huge(5000, 'x');
    // AddKeyValue takes the value as it is, whereas the parser would split this text at its
    // backslashes.
    server.Record->AddKeyValue("hostname", "\\evil\\pair\\");
    server.Record->AddKeyValue("landscape", huge.c_str());
    // The doubled separator gives "password" an empty value, and "numplayers" ends the text with
    // no value at all.
    server.Record->ParseKeyValueText("\\password\\\\maxplayers\\-99999999999999999999\\numplayers");
    bool complete = false;
    ZefPtr<GSNetworkGame> game = MakeNetListedGame(
        {"hostname", "landscape", "password", "maxplayers", "numplayers", ""}, server.Record, &complete);
    ASSERT_TRUE(game);
    EXPECT_TRUE(complete);
    EXPECT_EQ(ListedKey(game.Get(), "hostname"), "\\evil\\pair\\");
    EXPECT_EQ(ListedKey(game.Get(), "password"), "0");
    EXPECT_EQ(ListedKey(game.Get(), "numplayers"), "");
    int32_t number = 0;
    EXPECT_EQ(game->GetIntKey("maxplayers", &number), S_OK); // read clamped, never overflowing
    // The sign is what matters: a wrapped read of this large negative number could come out
    // positive.
    EXPECT_LE(number, 0);
}

TEST(NetListedGameTest, ChatTextLosesEveryCommentOpener)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a/*b/*c", "a/ *b/ *c"}, {"/*/*/**/", "/ */ */ **/"}, {"/ *", "/ *"}, {"", ""}, {"//**", "// **"}};
    for (const auto& [in, out] : cases) {
        std::string text = in;
        EscapeNetChatText(&text);
        EXPECT_EQ(text, out) << in;
    }
    EscapeNetChatText(nullptr);
}
