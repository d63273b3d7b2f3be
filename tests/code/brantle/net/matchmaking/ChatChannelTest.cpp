/*
 * Plays a chat server to a ChatConnection and checks both what the connection reports and what it
 * sends. A test feeds raw server lines, Pump makes the connection work through them, the handlers
 * add texts to gChatSeen, and TakeOut returns the lines sent since it was last called. Both
 * records pile up, so tests empty them before the part they check. Time-outs and pacing follow
 * gMatchTestNow, which moves only when a test changes it. The ChatKeyValues and ChatModes tests
 * call the text readers directly and need no connection.
 */
#include "code/brantle/net/matchmaking/ChatConnection.h"
#include "code/brantle/net/matchmaking/ChatKeyValues.h"
#include "code/brantle/net/matchmaking/ChatText.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Everything the handlers saw, one text per call.
std::vector<std::string> gChatSeen;

// A null text shows as "(none)" and an empty one as nothing, so the expected texts tell the two
// apart. That is why some of them hold two blanks in a row or end in one.
std::string ChatSeenText(const char16_t* text)
{
    return text != nullptr ? ChatTextToUtf8(text) : std::string("(none)");
}

// The closing number is the kind of message: the tests see 0 for plain text, 1 for an ACTION and 3
// for a UTM line.
void SeenPrivate(ChatConnection*, const char16_t* user, const char16_t* message, int type, void*)
{
    gChatSeen.push_back("private " + ChatSeenText(user) + " " + ChatSeenText(message) + " " + std::to_string(type));
}
void SeenChannelMessage(ChatConnection*, const char16_t* channel, const char16_t* sender, const char16_t* text,
                        int type, void*)
{
    gChatSeen.push_back("say " + ChatSeenText(channel) + " " + ChatSeenText(sender) + " " + ChatSeenText(text) + " " +
                        std::to_string(type));
}
// The bits reflect the sign before the nick: 0 for none, 1 for "+" and 2 for "@".
void SeenJoined(ChatConnection*, const char16_t* channel, const char16_t* nick, int bits, void*)
{
    gChatSeen.push_back("joined " + ChatSeenText(channel) + " " + ChatSeenText(nick) + " " + std::to_string(bits));
}
// The number tells how the user left, 0 by PART and 2 by KICK. The kicker is empty for a PART.
void SeenParted(ChatConnection*, const char16_t*, const char16_t* nick, int why, const char16_t* reason,
                const char16_t* kicker, void*)
{
    gChatSeen.push_back("parted " + ChatSeenText(nick) + " " + std::to_string(why) + " " + ChatSeenText(reason) + " " +
                        ChatSeenText(kicker));
}
// Two flags are written as digits without a gap, then the limit, so "11 8" means invite-only,
// moderated and at most 8 users.
void SeenModes(ChatConnection*, const char16_t*, const ChatChannelModes* modes, void*)
{
    gChatSeen.push_back("modes " + std::to_string(modes->InviteOnly) + std::to_string(modes->Moderated) + " " +
                        std::to_string(modes->Limit));
}
void SeenBroadcast(ChatConnection*, const char16_t*, const char16_t* nick, const char16_t* key, const char16_t* value,
                   void*)
{
    gChatSeen.push_back("bcast " + ChatSeenText(nick) + " " + ChatSeenText(key) + "=" + ChatSeenText(value));
}
// A successful join has code 0. A refusal of a full channel gives 2 and a join that times out
// gives 7.
void SeenEnter(ChatConnection*, int success, int code, const char16_t* channel, void*)
{
    gChatSeen.push_back("enter " + std::to_string(success) + " " + std::to_string(code) + " " + ChatSeenText(channel));
}
void SeenKeys(ChatConnection*, int success, const char16_t* channel, const char16_t* nick, int count,
              const char16_t* const* keys, const char16_t* const* values, void*)
{
    std::string text = "keys " + std::to_string(success) + " " + ChatSeenText(channel) + " " + ChatSeenText(nick);
    for (int k = 0; k < count; ++k)
        text += " " + ChatSeenText(keys[k]) + "=" + ChatSeenText(values[k]);
    gChatSeen.push_back(text);
}
void SeenUsers(ChatConnection*, int success, const char16_t*, int count, const char16_t* const* nicks, const int* bits,
               void*)
{
    std::string text = "users " + std::to_string(success);
    for (int k = 0; k < count; ++k)
        text += " " + ChatSeenText(nicks[k]) + ":" + std::to_string(bits[k]);
    gChatSeen.push_back(text);
}

// Gives each test a connection that is already logged in as "me", and keeps the channel handlers
// that a test passes to Join. Server is the far end of that same connection.
class ChatChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before Open, so that the connection is made on a MatchTestConnection, which is
        // then found through sLast.
        MatchScriptedSettings();
        gChatSeen.clear();
        ChatOpenRequest request;
        request.ServerHost = "127.0.0.1";
        request.Nick = "me";
        ChatGlobalHandlers global;
        global.PrivateMessage = &SeenPrivate;
        Connection = ChatConnection::Open(request, global, ChatConnectHandlers{}, false);
        ASSERT_NE(Connection, nullptr);
        Server = MatchTestConnection::sLast;
        // Numeric 001 is the server's welcome and completes the login. The login lines are then
        // thrown away so that tests see just their own traffic.
        Server->Feed(":s 001 me :hi\r\n");
        Connection->Pump(0);
        (void)Server->TakeOut();
        Handlers.ChannelMessage = &SeenChannelMessage;
        Handlers.UserJoined = &SeenJoined;
        Handlers.UserParted = &SeenParted;
        Handlers.ChannelModeChanged = &SeenModes;
        Handlers.BroadcastKeyChanged = &SeenBroadcast;
    }
    void TearDown() override
    {
        ChatConnection::Close(Connection);
        MatchDefaultSettings();
    }
    // Joins #room with the server answering the join with the names given.
    void Enter(const std::string& names)
    {
        // The join finishes in three server lines: the echo of the own JOIN, the names in 353 and
        // the end mark 366. SeenEnter is called after the last of them.
        Connection->Join("#room", nullptr, Handlers, &SeenEnter, nullptr, false);
        Server->Feed(":me!u@h JOIN #room\r\n:s 353 me = #room :" + names + "\r\n:s 366 me #room :End\r\n");
        Connection->Pump(0);
        Connection->Pump(0);
    }
    // Feeds lines and pumps twice (replies go out with the next send).
    std::string Exchange(const std::string& lines)
    {
        Server->Feed(lines);
        Connection->Pump(0);
        Connection->Pump(0);
        return Server->TakeOut();
    }
    ChatChannelHandlers Handlers;
    ChatConnection* Connection = nullptr;
    MatchTestConnection* Server = nullptr;
};
} // namespace

TEST_F(ChatChannelTest, JoinListsUsersAndTiesEventsToTheEnteredChannel)
{
    Enter("@me +Ann Bob");
    // JOIN keeps a blank where a password would stand, and the connection asks for the channel's
    // modes by itself.
    EXPECT_EQ(Server->TakeOut(), "JOIN #room \r\nMODE #room\r\n");
    // People already in the name list are not reported as joining.
    EXPECT_EQ(gChatSeen, std::vector<std::string>{"enter 1 0 #room"});
    gChatSeen.clear();
    // Answered at once from the table, in table order.
    Connection->ListUsers("#ROOM", &SeenUsers, nullptr, false);
    // The channel was entered as #room and asked for as #ROOM, so names match without regard to
    // case. The order is the table's own, not that of the name list.
    EXPECT_EQ(gChatSeen.back(), "users 1 Bob:0 Ann:1 me:2");
    gChatSeen.clear();
    (void)Exchange(":@Cid!cu@ch JOIN #room\r\n:s 324 me #room +iml 8\r\n:s 324 me #room +n\r\n"
                   ":Bob!b@h PART #room :bye\r\n:Ann!a@h PRIVMSG #room :hello\r\n:Cid!c@h KICK #room Ann :out\r\n");
    // The "@" before Cid becomes bits 2 and is not part of the nick. The second 324 line adds no
    // event.
    EXPECT_EQ(gChatSeen, (std::vector<std::string>{"joined #room Cid 2", "modes 11 8", "parted Bob 0 bye ",
                                                   "say #room Ann hello 0", "parted Ann 2 out Cid"}));
    std::string user;
    std::string address;
    // The address is the one from Cid's JOIN, cu@ch; the later KICK line with c@h has not replaced
    // it.
    ASSERT_TRUE(Connection->CachedUser("cid", &user, &address));
    EXPECT_EQ(user + "@" + address, "cu@ch");
    // The own KICK drops the channel; events tied to it vanish.
    (void)Exchange(":Cid!c@h KICK #room me :bye\r\n:Cid!c@h PRIVMSG #room :gone\r\n");
    EXPECT_FALSE(Connection->InChannel("#room"));
    // The list was not cleared, so five means that neither the own kick nor the message after it
    // was reported.
    EXPECT_EQ(gChatSeen.size(), 5u);
}

TEST_F(ChatChannelTest, PrivateMessagesReadTheCtcpForms)
{
    (void)Exchange(":Ann!a@h PRIVMSG me :\001VERSION x\001\r\n:Ann!a@h PRIVMSG me :\001ACTION waves\001\r\n"
                   ":Ann!a@h PRIVMSG me :\001VERSION\001\r\n:Ann!a@h UTM ME :cmd\r\n");
    // Four lines give three events. VERSION with an argument is passed over, ACTION loses its
    // wrapping, and a bare VERSION arrives as plain text with its leading control byte but without
    // the closing one.
    EXPECT_EQ(gChatSeen,
              (std::vector<std::string>{"private Ann waves 1", "private Ann \001VERSION 0", "private Ann cmd 3"}));
}

TEST_F(ChatChannelTest, JoinRefusalsAndTimeOutsReportTheirCodes)
{
    Connection->Join("#full", "pw", Handlers, &SeenEnter, nullptr, false);
    Connection->Join("#slow", nullptr, Handlers, &SeenEnter, nullptr, false);
    // Both joins are open at once, and the refusal must end just the one whose channel it names.
    EXPECT_EQ(Exchange(":s 471 me #full :Channel is full\r\n"), "JOIN #full pw\r\nJOIN #slow \r\n");
    EXPECT_EQ(gChatSeen, std::vector<std::string>{"enter 0 2 #full"});
    // One millisecond past a minute, which ends the join still waiting for #slow.
    gMatchTestNow += 60001;
    Connection->Pump(0);
    EXPECT_EQ(gChatSeen.back(), "enter 0 7 #slow");
}

TEST_F(ChatChannelTest, KeyQueriesListTheirKeysAndReadTheAnswers)
{
    Enter("me");
    (void)Server->TakeOut();
    gChatSeen.clear();
    // No nick and no key names ask for everything the channel holds, sent as "*".
    Connection->QueryChannelKeys("#room", nullptr, 0, nullptr, &SeenKeys, nullptr, false);
    const char* keys[] = {"b_*", "score"};
    Connection->QueryChannelKeys("#room", nullptr, 2, keys, &SeenKeys, nullptr, false);
    const char* userKeys[] = {"a\\b"};
    Connection->QueryChannelKeys("#room", "Ann", 1, userKeys, &SeenKeys, nullptr, false);
    Connection->Pump(0);
    const std::string sent = Server->TakeOut();
    const size_t first = sent.find("GETCHANKEY #room ");
    ASSERT_NE(first, std::string::npos);
    // The id is made by the connection, so it is read from the sent line: "GETCHANKEY #room " is
    // 17 characters long and the id takes the next 3. For "GETCKEY #room Ann " the offset is 18.
    const std::string id0 = sent.substr(first + 17, 3);
    const std::string id1 = sent.substr(sent.find("GETCHANKEY", first + 1) + 17, 3);
    const std::string id2 = sent.substr(sent.find("GETCKEY #room Ann ") + 18, 3);
    EXPECT_NE(sent.find("GETCHANKEY #room " + id0 + " 0 :*\r\n"), std::string::npos) << sent;
    // The plain key goes ahead of the pattern although it was given second. The answer relies on
    // that order: its first value, 10, belongs to "score", and what follows is read as b_ keys
    // with their values.
    EXPECT_NE(sent.find("GETCHANKEY #room " + id1 + " 0 :\\score\\b_*\r\n"), std::string::npos) << sent;
    // A backslash parts the keys on the wire, so the one inside this key is sent as a slash. The
    // answer is still reported under the caller's spelling, a\b.
    EXPECT_NE(sent.find("GETCKEY #room Ann " + id2 + " 0 :\\a/b\r\n"), std::string::npos) << sent;
    (void)Exchange(":s 704 me #room " + id0 + " :\\x\\1\\y\\2\r\n" + ":s 704 me #room " + id1 +
                   " :\\10\\b_flag\\on\r\n" + ":s 702 me #room Ann " + id2 + " :\\v\r\n" +
                   ":s 704 me #room BCAST :\\b_one\\1\\b_two\\2\r\n:s 704 me #room 999 :\\stray\r\n");
    // A BCAST line gives one call for each pair, with a null nick for the channel itself. Id 999
    // belongs to no request, so that line is dropped.
    EXPECT_EQ(gChatSeen,
              (std::vector<std::string>{"keys 1 #room  x=1 y=2", "keys 1 #room  score=10 b_flag=on",
                                        "keys 1 #room Ann a\\b=v", "bcast (none) b_one=1", "bcast (none) b_two=2"}));
}

TEST(ChatKeyValues, ValuesAndBroadcastPairsStayInsideTheText)
{
    std::string_view text = "\\a\\\\c";
    std::string value;
    // Each call cuts one value off the front of the view. Two backslashes in a row hold an empty
    // value, and the call after "c" fails because nothing is left.
    ASSERT_TRUE(ChatReadValue(&text, &value));
    EXPECT_EQ(value, "a");
    ASSERT_TRUE(ChatReadValue(&text, &value));
    EXPECT_EQ(value, "");
    ASSERT_TRUE(ChatReadValue(&text, &value));
    EXPECT_EQ(value, "c");
    EXPECT_FALSE(ChatReadValue(&text, &value));
    std::string_view plain = "nobackslash";
    // Text that does not begin with a backslash is refused and the view stays where it was.
    EXPECT_FALSE(ChatReadValue(&plain, &value));
    EXPECT_EQ(plain, "nobackslash");
    // "junk" lacks the b_ start and is skipped by itself, not together with the text after it, so
    // "b_end" is still read as a key. It ends the text and so gets an empty value.
    const auto pairs = ChatBroadcastPairs("\\b_k\\v\\junk\\b_end");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"b_k", "v"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"b_end", ""}));
}

TEST(ChatModes, ModeStringsTakeArgumentsInOrder)
{
    // Arguments go to the letters that need one, in order: k takes "key", l takes "12" and o takes
    // "ann". The removal of i needs none, and v finds none left.
    const std::vector<ChatModeChange> changes = ChatReadModes("+kl-i+ov", {"key", "12", "ann"});
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(changes[1].Argument, "12");
    EXPECT_FALSE(changes[2].Set);
    EXPECT_EQ(changes[3].Argument, "ann");
    EXPECT_FALSE(changes[4].HasArgument);
    ChatChannelModes modes;
    modes.InviteOnly = 1;
    ChatApplyModes(&modes, changes);
    EXPECT_EQ(modes.Limit, 12);
    EXPECT_EQ(modes.InviteOnly, 0);
    // Letters without a leading plus or minus give no change at all.
    EXPECT_TRUE(ChatReadModes("il", {}).empty());
}

TEST_F(ChatChannelTest, AServerFloodingChannelsIsHeldToTheirCaps)
{
    Enter("a @b");
    gChatSeen.clear();
    // Joins without end: the channel holds its cap of users and tells of no one past it.
    std::string joins;
    for (size_t n = 0; n < ChatUserTable::kMaxUsers + 100; ++n)
        joins += ":u" + std::to_string(n) + "!x@h JOIN #room\r\n";
    Server->Feed(joins);
    // The feed is far longer than usual, so it gets more pumps than Exchange would give before the
    // events are counted.
    for (int k = 0; k < 8; ++k)
        Connection->Pump(0);
    size_t joined = 0;
    for (const std::string& seen : gChatSeen)
        joined += seen.rfind("joined #room u", 0) == 0 ? 1 : 0;
    // The name list filled two places, so that many fewer of the flood get in.
    EXPECT_EQ(joined, ChatUserTable::kMaxUsers - 2); // a and b were there
    gChatSeen.clear();
    Connection->ListUsers("#room", &SeenUsers, nullptr, false);
    ASSERT_EQ(gChatSeen.size(), 1u);
    // Each listed user is written as nick:bits, so the colons count the users.
    EXPECT_EQ(std::count(gChatSeen[0].begin(), gChatSeen[0].end(), ':'), std::ptrdiff_t(ChatUserTable::kMaxUsers));
    // One who leaves makes room for one more.
    gChatSeen.clear();
    (void)Exchange(":u5!x@h PART #room\r\n:late!x@h JOIN #room\r\n:later!x@h JOIN #room\r\n");
    // The place u5 gives up goes to "late". "later" finds the table full again and is not
    // reported.
    EXPECT_EQ(gChatSeen, (std::vector<std::string>{"parted u5 0  ", "joined #room late 0"}));

    // A join the server never completes: its channel's lines wait, but only up to the cap.
    gChatSeen.clear();
    Connection->Join("#slow", nullptr, Handlers, &SeenEnter, nullptr, false);
    // The own JOIN is echoed but the closing 366 is held back, so the channel stays half entered.
    std::string lines = ":me!u@h JOIN #slow\r\n";
    for (size_t n = 0; n < ChatConnection::kMaxQueuedEvents + 500; ++n)
        lines += ":b!x@h PRIVMSG #slow :" + std::to_string(n) + "\r\n";
    Server->Feed(lines);
    for (int k = 0; k < 8; ++k)
        Connection->Pump(0);
    EXPECT_TRUE(gChatSeen.empty());
    (void)Exchange(":s 366 me #slow :End\r\n");
    Connection->Pump(0);
    ASSERT_FALSE(gChatSeen.empty());
    // The entry is told first, then the lines that waited, so a handler never hears from a channel
    // before it was entered.
    EXPECT_EQ(gChatSeen.front(), "enter 1 0 #slow");
    EXPECT_EQ(gChatSeen.size(), 1 + ChatConnection::kMaxQueuedEvents);
    // The oldest lines are kept and those past the cap are lost, so the last one reported carries
    // the number cap minus 1. The entry event does not count towards the cap.
    EXPECT_EQ(gChatSeen.back(), "say #slow b " + std::to_string(ChatConnection::kMaxQueuedEvents - 1) + " 0");

    // Answers to an all-users key request that each bring new broadcast keys: the request's key
    // list stops growing at its cap.
    gChatSeen.clear();
    (void)Server->TakeOut();
    const char* keys[] = {"b_*"};
    Connection->QueryChannelKeys("#room", "*", 1, keys, &SeenKeys, nullptr, false);
    Connection->Pump(0);
    const std::string sent = Server->TakeOut();
    const size_t at = sent.find("GETCKEY #room * ");
    ASSERT_NE(at, std::string::npos) << sent;
    // "GETCKEY #room * " is 16 characters long, and the id follows it.
    const std::string id = sent.substr(at + 16, 3);
    std::string answers;
    // Each answer names 200 keys the others do not have, b_k0 to b_k199 in the first and b_k800 to
    // b_k999 in the last. The request gathers keys across its answers, which makes 1,000 in all.
    for (int n = 0; n < 5; ++n) {
        answers += ":s 702 me #room u" + std::to_string(n) + " " + id + " :";
        for (int k = 0; k < 200; ++k)
            answers += "\\b_k" + std::to_string(n * 200 + k) + "\\v";
        answers += "\r\n";
    }
    (void)Exchange(answers);
    ASSERT_EQ(gChatSeen.size(), 5u);
    for (const std::string& seen : gChatSeen)
        EXPECT_LE(size_t(std::count(seen.begin(), seen.end(), '=')), ChatConnection::kMaxRequestKeys);
    // The last report has to reach the cap exactly, so stopping early fails as well as growing
    // past it.
    EXPECT_EQ(size_t(std::count(gChatSeen.back().begin(), gChatSeen.back().end(), '=')),
              ChatConnection::kMaxRequestKeys);
}

namespace {
void SeenUserInfo(ChatConnection*, int success, const char16_t* nick, const char16_t* user, const char16_t* address,
                  void*)
{
    gChatSeen.push_back("who " + std::to_string(success) + " " + ChatSeenText(nick) + " " + ChatSeenText(user) + "@" +
                        ChatSeenText(address));
}

size_t CountWho(const std::string& sent)
{
    size_t count = 0;
    for (size_t at = sent.find("WHO "); at != std::string::npos; at = sent.find("WHO ", at + 1))
        ++count;
    return count;
}
} // namespace

// A room of 2,048 players asks after each of them: the WHO lines go out a few at once and then at
// a steady pace, and a query that waits its turn does not run out before it is asked.
TEST_F(ChatChannelTest, UserQueriesOfALongNameListArePaced)
{
    constexpr int kUsers = 2048;
    std::string names;
    for (int k = 0; k < kUsers; ++k)
        names += (k == 0 ? "" : " ") + std::string("p") + std::to_string(k);
    Enter(names);
    (void)Server->TakeOut();
    gChatSeen.clear();
    for (int k = 0; k < kUsers; ++k)
        ASSERT_NE(Connection->QueryUser(("p" + std::to_string(k)).c_str(), &SeenUserInfo, nullptr, false), 0);
    // Four questions may go at once, and the other 2,044 wait inside the connection.
    Connection->Pump(0);
    EXPECT_EQ(Server->TakeOut(), "WHO p0\r\nWHO p1\r\nWHO p2\r\nWHO p3\r\n");
    // Half a second on: one more; a quiet minute later only the burst again, not the backlog.
    gMatchTestNow += ChatConnection::kWhoSpacingMs;
    Connection->Pump(0);
    EXPECT_EQ(Server->TakeOut(), "WHO p4\r\n");
    // Long enough for the questions already sent to pass their one-minute limit. At one every half
    // second the pause would be worth 122 questions, yet unused turns are saved up only as far as
    // one burst.
    gMatchTestNow += 61000;
    Connection->Pump(0);
    EXPECT_EQ(CountWho(Server->TakeOut()), size_t(ChatConnection::kWhoBurst));
    // The five asked a minute ago ran out unanswered; none of those still waiting did.
    std::vector<std::string> failed;
    for (const std::string& seen : gChatSeen)
        if (seen.rfind("who 0", 0) == 0)
            failed.push_back(seen);
    EXPECT_EQ(failed, (std::vector<std::string>{"who 0 p0 @", "who 0 p1 @", "who 0 p2 @", "who 0 p3 @", "who 0 p4 @"}));
    // The last one is asked in its turn and answered.
    size_t sent = 5 + ChatConnection::kWhoBurst;
    std::string last;
    // Nine have been asked by now, so 2,039 rounds remain. That is about 17 minutes on the test
    // clock, far beyond the limit of a single question, so time spent waiting in the queue must
    // not count.
    while (sent < size_t(kUsers)) {
        gMatchTestNow += ChatConnection::kWhoSpacingMs;
        Connection->Pump(0);
        last = Server->TakeOut();
        ASSERT_EQ(CountWho(last), 1u) << sent;
        ++sent;
        gMatchTestNow -= 1; // the clock is not always kind: never two in one spacing
        Connection->Pump(0);
        ASSERT_EQ(Server->TakeOut(), "");
        gMatchTestNow += 1;
    }
    EXPECT_EQ(last, "WHO p2047\r\n");
    // Earlier questions ran out unanswered during the loop and left their failures here.
    gChatSeen.clear();
    (void)Exchange(":s 352 me #room pu ph s p2047 H :0 Pat\r\n:s 315 me p2047 :End\r\n");
    // The 352 line brings user and address, and 315 ends the answer. The clock has not moved since
    // p2047 was asked, so no other question fails in between.
    EXPECT_EQ(gChatSeen, std::vector<std::string>{"who 1 p2047 pu@ph"});
}
