// The chat: typed lines become chat lines by their command word, private lines go only to a listed
// player, received lines fill a history of at most 23 lines unless their sender is ignored, the
// server's flood notice becomes an error, the console opens once a frame and takes the input, a
// local game hears no chat, and the telephone slides in, blinks and slides out again.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/player/ChatMessagesContainer.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/frontend/ChatIndicatorEntity.h"
#include "code/brantle/frontend/ZNChatService.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/input/InputMessage.h"

#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Notes the named messages with their texts ("ZNMsg.CreatePopUp:ZNNETP.Chat"); a chat line
// handed to the lobby as "GS.SendChat:<kind>|<sender>|<recipient>|<text>".
class ChatListener : public Service
{
    ZEF_DECLARE_CLASS(ChatListener, Service, "{3f5e8a21-7c64-4d0b-9e1a-52c7b8d3f604}")
public:
    void Listen(const std::vector<const char*>& names)
    {
        // Room for every holder is taken first, because each one is handed to ZNRegisterInterest
        // by address and a growing vector would move the holders already handed over. The room
        // counts only this call's names, so a listener is to be given all its names in one call.
        m_Interests.reserve(names.size());
        for (const char* name : names) {
            // Holder and name are added in pairs, so the same index finds both; HandleMessage
            // relies on this to name the message it has matched.
            m_Interests.emplace_back();
            m_Names.emplace_back(name);
            EXPECT_EQ(ZNRegisterInterest(this, name, &m_Interests.back()), S_OK) << name;
        }
    }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        for (size_t i = 0; i < m_Interests.size(); ++i) {
            if (!ZNIsInterestMessage(message, m_Interests[i]))
                continue;
            // A line for the lobby carries a number and three texts, so it gets its own form; any
            // other message is noted by its single text. A message without a text still leaves the
            // colon, which is why the tests count "Chat.ShowIndicator:".
            if (const auto* line = dynamic_cast<const PlayerDetectionMessage*>(message))
                m_Heard.push_back(m_Names[i] + ":" + std::to_string(line->Number) + "|" + line->Texts[0] + "|" +
                                  line->Texts[1] + "|" + line->Texts[2]);
            else
                m_Heard.push_back(m_Names[i] + ":" + SetUpMessageText(message));
        }
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    // Counts whole notes, not parts of them, over everything heard since the listener was made. A
    // test that expects a second message therefore asks for the running total.
    size_t Count(const std::string& heard) const { return size_t(std::count(m_Heard.begin(), m_Heard.end(), heard)); }

    std::vector<std::string> m_Heard;

private:
    std::vector<MessageInterestHolder> m_Interests;
    std::vector<std::string> m_Names;
};
ZEF_IMPLEMENT_CLASS(ChatListener, Service)

namespace {

// A network game that notes what is sent to all players as "<class>|<from>|<to>|<text>".
class ChatNetService final : public NetService
{
public:
    bool IsCurrentTeamLocal() override { return true; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    int32_t SendToAll(BaseNetMsg* message) override
    {
        // The name is taken from the message's own class and not from the casts below, so the
        // anonymous and action messages keep their names though both are read as a GlobalChat.
        // That form has no recipient and leaves its place empty: an anonymous " boo" with no
        // sender is noted as "GlobalAnonChat||| boo".
        std::string line = message->GetClass()->GetName();
        if (auto* to = dynamic_cast<PlayerChat*>(message))
            line += "|" + std::string(to->m_SourceClient.GetText()) + "|" + to->m_DestClient.GetText() + "|" +
                    to->m_Content.GetText();
        else if (auto* all = dynamic_cast<GlobalChat*>(message))
            line += "|" + std::string(all->m_SourceClient.GetText()) + "||" + all->m_Content.GetText();
        m_Sent.push_back(line);
        return kNetSent;
    }
    std::vector<std::string> m_Sent;
};

// ---------------------------------------------------------------------------------------------
// The typed line.

struct CommandCase
{
    // Used as the name of the generated test, so it must be unique in its table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* Name;
    const char* Line;
    int32_t Kind;
};

// The command word counts only at the very start of the line and in any case of letters. Whatever
// matches no command is a global line, the empty line and the lone slash included.
const CommandCase kCommandCases[] = {
    {"Plain", "hello all", ZNChatService::kChatGlobal},
    {"Private", "/prv bob hi", ZNChatService::kChatPrivate},
    {"PrivateAnyCase", "/PRV Bob hi", ZNChatService::kChatPrivate},
    {"Anonymous", "/anon boo", ZNChatService::kChatAnonymous},
    {"Action", "/me waves", ZNChatService::kChatAction},
    {"ActionWordRunOn", "/meow", ZNChatService::kChatAction}, // a prefix, as the word is compared
    {"Ignore", "/ignore bob", ZNChatService::kChatIgnore},
    {"UnknownCommand", "/shout hi", ZNChatService::kChatGlobal},
    {"CommandNotFirst", "hi /me", ZNChatService::kChatGlobal},
    {"Empty", "", ZNChatService::kChatGlobal},
    {"SlashOnly", "/", ZNChatService::kChatGlobal},
};

class ChatCommandTest : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(ChatCommandTest, TheLeadingWordGivesTheKind)
{
    EXPECT_EQ(ZNChatService::ParseCommand(GetParam().Line), GetParam().Kind);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChatCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             return std::string(info.param.Name);
                         });

struct PartsCase
{
    const char* Name;
    const char* Line;
    // The name as the player list spells it, not as it was typed: "BOB" gives "Bob". Empty when
    // the line names nobody in the list.
    const char* Recipient;
    // A null pointer means that the text of this line is not checked.
    const char* Text;
};

// Names are compared as prefixes in the order of the list. In "/prv bobby hi" the rest after the
// command is "bobby hi"; "Bob" stands before "Bobby" and already fits, so "by hi" is left as the
// text. The blanks differ by kind: the one after "/anon" and after a private recipient stays in
// the text, the one after "/me" is dropped.
const PartsCase kPartsCases[] = {
    {"GlobalIsTheWholeLine", "hello all", "", "hello all"},
    {"PrivateKeepsTheBlankBeforeTheText", "/prv bob hi", "Bob", " hi"},
    {"PrivateFirstListedMatch", "/prv bobby hi", "Bob", "by hi"},
    {"PrivateUnknownName", "/prv zed hi", "", "zed hi"},
    {"PrivateCommandOnly", "/prv", "", ""},
    {"AnonymousKeepsItsBlank", "/anon boo", "", " boo"},
    {"ActionDropsItsBlank", "/me waves", "", "waves"},
    {"ActionCommandOnly", "/me", "", ""},
    {"IgnoreNamesThePlayer", "/ignore BOB", "Bob", nullptr},
};

class ChatLinePartsTest : public ::testing::TestWithParam<PartsCase>
{
};

TEST_P(ChatLinePartsTest, RecipientAndTextComeFromTheLine)
{
    const PartsCase& c = GetParam();
    // The order matters: "Bob" has to stand before "Bobby" for the first-match case to mean
    // anything.
    const std::vector<std::string> players = {"alice", "Bob", "Bobby"};
    // The three calls build on each other: the kind tells how to look for a recipient, and the
    // kind and recipient together tell how much of the line's start is not text.
    const int32_t kind = ZNChatService::ParseCommand(c.Line);
    const std::string recipient = ZNChatService::GetTargetName(c.Line, kind, players);
    EXPECT_EQ(recipient, c.Recipient);
    if (c.Text != nullptr)
        EXPECT_EQ(ZNChatService::GetMessageText(c.Line, kind, recipient), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChatLinePartsTest, ::testing::ValuesIn(kPartsCases),
                         [](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------
// The service in a game.

class ChatServiceTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        for (const char* name :
             {"GS.Login.Nick", "ZNNET.Chat.Out", "GS.OutBox", "GS.SelectedPlayer", "FE.ToolTip", "FE.ToolTip.Backup"})
            AddValue(name, "");
        AddValue("Chat.Open", int32_t(0));
        // A network scope is needed for the chat to work at all; ALocalGameHearsNoChat changes
        // this one value and gets neither sent nor received lines.
        AddValue("Game.Scope", int32_t(kGameScopeLan));
        AddValue("GS.Notice.PlayerJoinedRoom", "has joined.");
        ZefPtr<PlayerList> players(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
        // These two are the only listed players. The tests use "zed" and "carol" as names outside
        // the list.
        for (const char* nick : {"alice", "Bob"}) {
            ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
            player->m_Nick = nick;
            ASSERT_EQ(players->InsertByNick(player.Get()), S_OK);
        }
        AddValue("GS.PlayerList", static_cast<XContainer*>(players.Get()));
        ZefPtr<ChatMessagesContainer> history(
            static_cast<ChatMessagesContainer*>(ChatMessagesContainer::sClass.CreateInstance()));
        AddValue("Chat.Messages", static_cast<XContainer*>(history.Get()));
        // The local player is alice: typed lines carry this nick, private lines are shown only if
        // addressed to it, and "/prv alice" and "/ignore alice" count as aimed at oneself.
        SetUpSetText("GS.Login.Nick", "alice");

        // The listener is in place and listening before the chat service is made, so that nothing
        // the service sends from its start on is missed.
        m_Listener = static_cast<ChatListener*>(ChatListener::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Listener.Get()), kNoTask);
        m_Listener->Listen({"GS.SendChat", "ZNMsg.CreatePopUp", "ZNMsg.KillPopUpNamed", "FE.ShowError",
                            "Chat.ShowIndicator", "FE.PopulateTable"});
        m_Chat = static_cast<ZNChatService*>(ZNChatService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Chat.Get()), kNoTask);
    }
    void TearDown() override
    {
        // The fixture's own references are let go before the base class takes the flow down, in
        // the reverse order of SetUp.
        m_Chat.Reset();
        m_Listener.Reset();
        FlowTest::TearDown();
    }

    // Types the line into the entry line and sends it.
    void Type(const char* line)
    {
        SetUpSetText("ZNNET.Chat.Out", line);
        // A true result says only that the message went out, not that the line was sent to anyone:
        // it also holds for lines the service turns down. Tests tell the difference by the entry
        // line, which is emptied or left, and by the history.
        EXPECT_TRUE(Broadcast("Chat.Send"));
    }
    void Receive(int32_t kind, const char* sender, const char* recipient, const char* text)
    {
        // The kind travels in the number, and the sender, recipient and text in the three texts,
        // in that order.
        PlayerDetectionMessage line{uint16_t(ZNFindMessageId("Chat.Message"))};
        line.Number = kind;
        line.Texts[0] = sender;
        line.Texts[1] = recipient;
        line.Texts[2] = text;
        // Must succeed for refused lines too, such as those of an ignored sender; whether a line
        // was taken shows only in the history. A failure here ends this helper and not the test
        // that called it.
        ASSERT_EQ(MessageRegistrationService::SendMessage(&line), S_OK);
    }
    // The history as "<sender>|<text>|<colour>|<kind>" lines.
    std::vector<std::string> History()
    {
        XContainer* record = nullptr;
        // A function that returns a value cannot use the ASSERT macros, so a missing container is
        // reported here, and the null check in the loop then gives an empty list instead of a
        // crash.
        EXPECT_EQ(ZNGetDataContainer("Chat.Messages", &record), S_OK);
        const auto* history = static_cast<const ChatMessagesContainer*>(record);
        std::vector<std::string> lines;
        // The history is kept as parallel columns, and one index across them makes one line. The
        // sender column gives the count for all four.
        for (uint32_t i = 0; history != nullptr && i < history->m_Sender.GetCount(); ++i)
            lines.push_back(std::string(history->m_Sender[i].GetText()) + "|" + history->m_Content[i].GetText() + "|" +
                            std::to_string(history->m_Colour[i]) + "|" + std::to_string(history->m_Scope[i]));
        return lines;
    }

    ZefPtr<ChatListener> m_Listener;
    ZefPtr<ZNChatService> m_Chat;
};

TEST_F(ChatServiceTest, ItIsTheChatServiceAndMakesItsIndicator)
{
    EXPECT_EQ(ChatService::GetInstance(), static_cast<ChatService*>(m_Chat.Get()));
    // The class is registered under a shorter name than its C++ type has.
    EXPECT_STREQ(ZNChatService::sClass.GetName(), "ChatService");
    BaseTask* indicator = m_Tasks->GetTask(m_Chat->GetIndicatorTaskId());
    ASSERT_NE(indicator, nullptr);
    EXPECT_NE(dynamic_cast<ChatIndicatorEntity*>(indicator), nullptr);
}

TEST_F(ChatServiceTest, APrivateLineGoesToTheNamedPlayerAndSetsThePrefix)
{
    // Making the object is enough: it is not handed to the chat service, yet while it lives typed
    // lines reach its SendToAll. Without one they leave as "GS.SendChat", as
    // InALobbyTheLineGoesThroughTheLobby shows.
    ChatNetService net;
    Type("/prv bob hi");
    EXPECT_EQ(net.m_Sent, (std::vector<std::string>{"PlayerChat|alice|Bob| hi"}));
    // The prefix holds the command and the name as listed, with a blank after it, so "bob" as
    // typed has become "Bob".
    EXPECT_STREQ(m_Chat->GetLinePrefix(), "/prv Bob ");
    EXPECT_EQ(SetUpText("ZNNET.Chat.Out"), "");
    EXPECT_EQ(History(), (std::vector<std::string>{"alice| hi|21|1"}));
}

TEST_F(ChatServiceTest, EachKindIsSentAsItsNetMessage)
{
    ChatNetService net;
    Type("hello");
    Type("/anon boo");
    Type("/me waves");
    // The anonymous line leaves with an empty sender, so the nick is not in the message at all;
    // "Anon" appears only in the history.
    EXPECT_EQ(net.m_Sent, (std::vector<std::string>{"GlobalChat|alice||hello", "GlobalAnonChat||| boo",
                                                    "GlobalActionChat|alice||waves"}));
    // Each line sent may change the prefix; what is seen here is that of the last one, "/me
    // waves".
    EXPECT_STREQ(m_Chat->GetLinePrefix(), "/me ");
    EXPECT_EQ(History(), (std::vector<std::string>{"alice|hello|2|0", "Anon| boo|2|3", "alice|waves|10|4"}));
}

TEST_F(ChatServiceTest, PrivateLinesToOneselfOrNobodyAreNotSent)
{
    ChatNetService net;
    Type("/prv alice note to self");
    EXPECT_EQ(SetUpText("ZNNET.Chat.Out"), "") << "to oneself: the line is only emptied";
    Type("/prv zed hi");
    EXPECT_EQ(SetUpText("ZNNET.Chat.Out"), "/prv zed hi") << "nobody of that name: the line stays";
    Type("   ");
    EXPECT_EQ(SetUpText("ZNNET.Chat.Out"), "   ") << "only blanks: nothing sent";
    // Checked once for all three lines, so one that slipped through at any step would show here.
    EXPECT_TRUE(net.m_Sent.empty());
    EXPECT_TRUE(History().empty());
}

TEST_F(ChatServiceTest, InALobbyTheLineGoesThroughTheLobby)
{
    Type("/prv bob hi");
    EXPECT_EQ(m_Listener->Count("GS.SendChat:1|alice|Bob| hi"), 1u);
    // Unlike in a game, a line to oneself does go out through the lobby. It is only kept from
    // being echoed into the local history.
    Type("/prv alice me");
    EXPECT_EQ(m_Listener->Count("GS.SendChat:1|alice|alice| me"), 1u);
    EXPECT_EQ(History(), (std::vector<std::string>{"alice| hi|21|1"})) << "no echo of a line to oneself";
}

TEST_F(ChatServiceTest, ReceivedLinesShowByKindAndBorrowTheToolTip)
{
    SetUpSetText("FE.ToolTip", "Fire!");
    Receive(ZNChatService::kChatGlobal, "Bob", "alice", "hi");
    Receive(ZNChatService::kChatAnonymous, "Bob", "alice", " boo");
    // The local player is alice, so a private line for carol is dropped. Of the five lines
    // received four are shown, which is also the number of indicator messages expected below.
    Receive(ZNChatService::kChatPrivate, "Bob", "carol", "not for you");
    Receive(ZNChatService::kChatPrivate, "Bob", "alice", "psst");
    Receive(ZNChatService::kChatAction, "Bob", "alice", "waves");
    EXPECT_EQ(History(), (std::vector<std::string>{"Bob|hi|2|0", "Anon| boo|2|3", "Bob|psst|21|1", "Bob|waves|10|4"}));
    EXPECT_EQ(SetUpText("FE.ToolTip"), "Bob: waves");
    // The backup still holds the text from before the first chat line. Had each line saved the
    // tool-tip anew, "Bob: psst" would stand here and the game's own text would be lost.
    EXPECT_EQ(SetUpText("FE.ToolTip.Backup"), "Fire!");
    EXPECT_EQ(m_Listener->Count("Chat.ShowIndicator:"), 4u);
}

TEST_F(ChatServiceTest, AnIgnoredSenderIsNotShownUntilTheHistoryIsCleared)
{
    Type("/ignore alice");
    EXPECT_TRUE(m_Chat->GetIgnoreList().empty()) << "one cannot ignore oneself";
    Type("/ignore BOB");
    // The list holds the spelling of the player list, found in any case of letters, and so matches
    // the sender name of the lines received.
    EXPECT_EQ(m_Chat->GetIgnoreList(), (std::vector<std::string>{"Bob"}));
    Receive(ZNChatService::kChatGlobal, "Bob", "alice", "spam");
    EXPECT_TRUE(History().empty());
    // Clearing empties the ignore list along with the history, which is why Bob's next line is
    // shown.
    EXPECT_TRUE(Broadcast("Chat.Clear"));
    Receive(ZNChatService::kChatGlobal, "Bob", "alice", "sorry");
    EXPECT_EQ(History(), (std::vector<std::string>{"Bob|sorry|2|0"}));
}

TEST_F(ChatServiceTest, TheHistoryKeepsTheNewest23LinesAndBreaksLongOnes)
{
    for (int i = 0; i < 24; ++i)
        Receive(ZNChatService::kChatGlobal, "Bob", "alice", ("line " + std::to_string(i)).c_str());
    std::vector<std::string> lines = History();
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines.front(), "Bob|line 1|2|0");
    EXPECT_EQ(lines.back(), "Bob|line 23|2|0");
    EXPECT_TRUE(Broadcast("Chat.Clear"));
    // Without a font every byte is one unit: 440 - 3 x 13 leaves 30 bytes at scale 13.
    Receive(ZNChatService::kChatGlobal, "Bob", "alice", "the quick brown fox jumps over the lazy dog\nwell-behaved");
    // 440 - 39 = 401, and 401 / 13 is a little over 30. "the quick brown fox jumps over" is
    // exactly 30 bytes and just fits. The blank at the break is dropped, the newline starts a line
    // of its own, and each piece repeats the sender. "well-behaved" fits whole, so its hyphen
    // breaks nothing.
    EXPECT_EQ(History(), (std::vector<std::string>{"Bob|the quick brown fox jumps over|2|0", "Bob|the lazy dog|2|0",
                                                   "Bob|well-behaved|2|0"}));
    EXPECT_TRUE(Broadcast("Chat.Clear"));
    Receive(ZNChatService::kChatGlobal, "Bob", "alice", "a-very-long-hyphenated-word-that-runs-on");
    // Without blanks the line breaks after the last hyphen that fits: up to "word-" it is 28
    // bytes, and "that-" would make it 33. The hyphen stays at the end of the first piece.
    EXPECT_EQ(History(), (std::vector<std::string>{"Bob|a-very-long-hyphenated-word-|2|0", "Bob|that-runs-on|2|0"}));
}

TEST_F(ChatServiceTest, TheServersFloodNoticeIsAnErrorNotALine)
{
    Receive(ZNChatService::kChatGlobal, "SERVER", "alice", "Excess Flood: slow down");
    EXPECT_EQ(m_Listener->Count("FE.ShowError:GS.Error.ServerFlood"), 1u);
    EXPECT_TRUE(History().empty());
}

TEST_F(ChatServiceTest, ASystemLineNamesThePlayerAndTheNotice)
{
    // Must exist before the messages are sent, since their log lines are compared as a whole at
    // the end.
    InfoLogCapture log;
    // The first text may name a data value: "GS.Notice.PlayerJoinedRoom" is shown as "has joined."
    // as set in SetUp. "is here" below names none and is shown as it stands. The second text is
    // the player, who need not be listed, as carol shows.
    TwoTextMessage action{uint16_t(ZNFindMessageId("Chat.Action")), "GS.Notice.PlayerJoinedRoom", "Bob"};
    ASSERT_EQ(MessageRegistrationService::SendMessage(&action), S_OK);
    TwoTextMessage plain{uint16_t(ZNFindMessageId("Chat.Action")), "is here", "carol"};
    ASSERT_EQ(MessageRegistrationService::SendMessage(&plain), S_OK);
    EXPECT_EQ(History(), (std::vector<std::string>{"|Bob has joined.|10|5", "|carol is here|10|5"}));
    // The game's log tells the notices too (a player gone from a match is news to its reader).
    EXPECT_EQ(log.Text(), "Chat notice: Bob has joined.\nChat notice: carol is here\n");
}

TEST_F(ChatServiceTest, HostileLinesAreRefusedOrCut)
{
    // One byte over the longest name allowed, so the limit itself is what is tested.
    const std::string longName(ZNChatService::kMaxNameBytes + 1, 'x');
    Receive(ZNChatService::kChatGlobal, longName.c_str(), "alice", "hi");
    Receive(ZNChatService::kChatGlobal, "Bo\nb", "alice", "hi");
    Receive(ZNChatService::kChatGlobal, "%s%n", "alice", "%s%s%s%n");
    PlayerDetectionMessage empty{uint16_t(ZNFindMessageId("Chat.Message"))};
    empty.Texts[0] = empty.Texts[1] = empty.Texts[2] = nullptr;
    ASSERT_EQ(MessageRegistrationService::SendMessage(&empty), S_OK);
    // A kind the service does not know adds no line either, so only the line with the percent
    // signs is left of the five.
    Receive(99, "Bob", "alice", "strange kind");
    std::vector<std::string> lines = History();
    ASSERT_EQ(lines.size(), 1u) << "the long and the broken name are refused, empty lines add nothing";
    EXPECT_EQ(lines[0], "%s%n|%s%s%s%n|2|0") << "texts are shown, never used as formats";
    // No blank or hyphen to break at, and at 30 bytes a line it would make over 3,300 lines; the
    // history must still end at its 23.
    const std::string huge(100000, 'a');
    Receive(ZNChatService::kChatGlobal, "Bob", "alice", huge.c_str());
    EXPECT_EQ(History().size(), 23u);
}

TEST_F(ChatServiceTest, TheConsoleOpensOnceAFrameAndTakesTheInput)
{
    EXPECT_FALSE(ZNIsChatConsoleOpen());
    EXPECT_TRUE(Broadcast("Chat.ToggleConsole"));
    EXPECT_TRUE(Broadcast("Chat.ToggleConsole")); // the same frame: ignored
    EXPECT_TRUE(ZNIsChatConsoleOpen());
    EXPECT_EQ(SetUpInt("Chat.Open"), 1);
    EXPECT_EQ(m_Listener->Count("ZNMsg.CreatePopUp:ZNNETP.Chat"), 1u);
    EXPECT_EQ(m_Listener->Count("FE.PopulateTable:ChatPlayers"), 1u);
    Receive(ZNChatService::kChatGlobal, "Bob", "alice", "hi");
    EXPECT_EQ(m_Listener->Count("Chat.ShowIndicator:"), 0u) << "the open console shows the line itself";
    // A new frame has to begin here, as the console changes only once in a frame.
    Pass(20);
    SetUpSetText("GS.OutBox", "draft");
    EXPECT_TRUE(Broadcast("Chat.CloseConsole"));
    EXPECT_FALSE(ZNIsChatConsoleOpen());
    EXPECT_EQ(SetUpInt("Chat.Open"), 0);
    // An unsent draft does not outlive the console.
    EXPECT_EQ(SetUpText("GS.OutBox"), "");
    EXPECT_EQ(m_Listener->Count("ZNMsg.KillPopUpNamed:ZNNETP.Chat"), 1u);
}

TEST_F(ChatServiceTest, TheConsoleStaysShutWithoutPlayers)
{
    // The list is emptied through the data value, the same way the service finds it, so the
    // service sees the change without being told.
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("GS.PlayerList", &record), S_OK);
    (void)static_cast<PlayerList*>(record)->Clear();
    EXPECT_TRUE(Broadcast("Chat.ToggleConsole"));
    EXPECT_FALSE(ZNIsChatConsoleOpen());
}

TEST_F(ChatServiceTest, ALocalGameHearsNoChat)
{
    SetUpSetInt("Game.Scope", kGameScopeLocal);
    // A net service is present on purpose: with nothing in it at the end, it is the scope that
    // held the line back and not the lack of a network.
    ChatNetService net;
    Type("hello");
    Receive(ZNChatService::kChatGlobal, "Bob", "alice", "hi");
    EXPECT_TRUE(Broadcast("Chat.ToggleConsole"));
    EXPECT_TRUE(net.m_Sent.empty());
    EXPECT_TRUE(History().empty());
    EXPECT_FALSE(ZNIsChatConsoleOpen());
}

// Space fires in the group "Fire" (press and release).
void ChatFireBuilder(InputTranslationService*, ControlGroup* group, uint32_t)
{
    // The builder may be asked for other groups too; those stay without controls.
    if (std::string(group->Name) != "Fire")
        return;
    group->Add("Input.FirePressed", kCMK_Key).Code = 57;
    ControlMapping& release = group->Add("Input.FireReleased", kCMK_Key);
    release.Code = 57;
    // Both controls listen to the same key. Trigger 0 ties this one to the state 0 that Key(false)
    // sends, so it fires as the key comes up.
    release.Trigger = 0;
}

class ChatConsoleInputTest : public ChatServiceTest
{
protected:
    void SetUp() override
    {
        ChatServiceTest::SetUp();
        m_Fire = Noter({"Input.FirePressed", "Input.FireReleased"});
        // Set before the input service is made, so that the builder is there when the group "Fire"
        // is enabled below.
        InputTranslationService::SetGroupBuilder(&ChatFireBuilder);
        // Input reaches the game through the replay store at the next logic tick.
        m_Store = static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Store.Get()), kNoTask);
        m_Input = static_cast<InputTranslationService*>(InputTranslationService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Input.Get()), kNoTask);
        m_Input->EnableGroup("Fire", true);
        // The clock is moved on and passed in one step. Tests must go on from m_Now in the same
        // way, or time would run backwards.
        Pass(m_Now += 20);
    }
    void TearDown() override
    {
        // Both settings are static and outlive the service, so they are put back here; otherwise
        // the pause menu shown by one test would keep the console shut in the next.
        InputTranslationService::SetGroupBuilder(nullptr);
        InputTranslationService::SetPauseMenuShown(false);
        m_Input.Reset();
        m_Store.Reset();
        ChatServiceTest::TearDown();
    }
    void Key(bool pressed)
    {
        // The record goes straight to the input service; what the game hears of it, and when, is
        // then up to that service.
        InputKeyMessage record(57, pressed ? 1 : 0);
        EXPECT_TRUE(ZefSucceeded(m_Input->HandleMessage(&record)));
    }

    uint32_t m_Now = 0;
    MessageNoter* m_Fire = nullptr;
    ZefPtr<ReplayMessageStoreService> m_Store;
    ZefPtr<InputTranslationService> m_Input;
};

TEST_F(ChatConsoleInputTest, OpeningTheConsoleLetsGoOfHeldControlsAndItsInputGoesAtOnce)
{
    Key(true);
    // The press is only stored until this tick, so it is counted after the pass and not before.
    Pass(m_Now += 20);
    ASSERT_EQ(m_Fire->Count("Input.FirePressed"), 1u);
    EXPECT_FALSE(m_Input->IsDispatchingAtOnce());
    EXPECT_TRUE(Broadcast("Chat.ToggleConsole"));
    Pass(m_Now += 20);
    // Key(false) has not been called: the release comes from opening the console. Without it the
    // game would go on firing while the player types.
    EXPECT_EQ(m_Fire->Count("Input.FireReleased"), 1u) << "the held fire key is let go as the console opens";
    Key(true);
    EXPECT_TRUE(m_Input->IsDispatchingAtOnce());
    // No pass lies between the key and this check, so the second press can only have come through
    // at once.
    EXPECT_EQ(m_Fire->Count("Input.FirePressed"), 2u) << "while the console is open, input is not held for the tick";
    Key(false);
    EXPECT_TRUE(Broadcast("Chat.ToggleConsole"));
    Pass(m_Now += 20);
    EXPECT_FALSE(ZNIsChatConsoleOpen());
    Key(true);
    EXPECT_FALSE(m_Input->IsDispatchingAtOnce());
    EXPECT_EQ(m_Fire->Count("Input.FirePressed"), 2u) << "closed again: the press waits for the tick";
}

TEST_F(ChatConsoleInputTest, ThePauseMenuKeepsTheConsoleShut)
{
    InputTranslationService::SetPauseMenuShown(true);
    EXPECT_TRUE(Broadcast("Chat.ToggleConsole"));
    EXPECT_FALSE(ZNIsChatConsoleOpen());
}

// ---------------------------------------------------------------------------------------------
// The telephone.

class ChatIndicatorTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // Static because the values are given the address of the first number, which must still be
        // good after SetUp has returned.
        static const float kOff[3] = {0.0f, 100.0f, 0.0f};
        static const float kOn[3] = {0.0f, 0.0f, 0.0f};
        AddValue("Chat.Indicator.OffScreenPos", &kOff[0]);
        AddValue("Chat.Indicator.OnScreenPos", &kOn[0]);
        AddValue("Chat.Indicator.Duration", 1000.0f);
        AddValue("Chat.Indicator.ScrollSpeed", 0.5f);
        // The state after a chat line has borrowed the tool-tip: the line is shown and the game's
        // own text waits in the backup.
        AddValue("FE.ToolTip", "Bob: hi");
        AddValue("FE.ToolTip.Backup", "Fire!");
        m_Indicator = static_cast<ChatIndicatorEntity*>(ChatIndicatorEntity::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Indicator.Get()), kNoTask);
    }
    void TearDown() override
    {
        m_Indicator.Reset();
        FlowTest::TearDown();
    }
    ZefPtr<ChatIndicatorEntity> m_Indicator;
};

TEST_F(ChatIndicatorTest, ItSlidesInBlinksAndSlidesOutWhenItsTimeIsUp)
{
    ChatIndicatorEntity& phone = *m_Indicator;
    EXPECT_EQ(phone.GetState(), ChatIndicatorEntity::kHidden);
    EXPECT_FLOAT_EQ(phone.GetPosition().y, 100.0f);
    phone.Show(1000);
    EXPECT_EQ(phone.GetState(), ChatIndicatorEntity::kSlidingIn);
    // Time of showing plus the duration: 1000 + 1000.
    EXPECT_EQ(phone.GetHideTime(), 2000);
    phone.Step(1010);
    // One step at speed 0.5 takes it from 100 to 50, half the way to its place on the screen.
    EXPECT_FLOAT_EQ(phone.GetPosition().y, 50.0f);
    EXPECT_EQ(phone.GetFrame(), 0) << "under 33 ms since the last flip";
    phone.Step(1040);
    EXPECT_EQ(phone.GetFrame(), 1);
    int64_t now = 1040;
    // The count is limited so that a telephone that does not arrive fails the test instead of
    // hanging it. Twenty steps of 10 ms end at 1240, well before the hide time of 2000.
    for (int i = 0; i < 20 && phone.GetState() != ChatIndicatorEntity::kShown; ++i)
        phone.Step(now += 10);
    EXPECT_EQ(phone.GetState(), ChatIndicatorEntity::kShown);
    EXPECT_FLOAT_EQ(phone.GetPosition().y, 0.0f);
    // Exactly the hide time, which already counts as up. The blinking stops on the first picture
    // and the hide time is cleared.
    phone.Step(2000);
    EXPECT_EQ(phone.GetState(), ChatIndicatorEntity::kSlidingOut);
    EXPECT_EQ(phone.GetFrame(), 0);
    EXPECT_EQ(phone.GetHideTime(), 0);
    EXPECT_EQ(SetUpText("FE.ToolTip"), "Fire!") << "the borrowed tool-tip goes back";
    EXPECT_EQ(SetUpText("FE.ToolTip.Backup"), "");
    now = 2000;
    for (int i = 0; i < 20 && phone.GetState() != ChatIndicatorEntity::kHidden; ++i)
        phone.Step(now += 10);
    EXPECT_EQ(phone.GetState(), ChatIndicatorEntity::kHidden);
    EXPECT_FLOAT_EQ(phone.GetPosition().y, 100.0f);
}

TEST_F(ChatIndicatorTest, TheMessagesShowAndHideIt)
{
    // An empty backup is the sign that nothing was borrowed. Copying it back all the same would
    // wipe the tool-tip.
    SetUpSetText("FE.ToolTip.Backup", "");
    EXPECT_TRUE(Broadcast("Chat.HideIndicator"));
    EXPECT_EQ(SetUpText("FE.ToolTip"), "Bob: hi") << "nothing was borrowed: the tool-tip stays";
    EXPECT_TRUE(Broadcast("Chat.ShowIndicator"));
    EXPECT_EQ(m_Indicator->GetState(), ChatIndicatorEntity::kSlidingIn);
    EXPECT_TRUE(Broadcast("Chat.HideIndicator"));
    EXPECT_EQ(m_Indicator->GetState(), ChatIndicatorEntity::kSlidingOut);
}

} // namespace
