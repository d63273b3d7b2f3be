/*
 * Checks the two text steps below the chat connection: ExtractChatLine cuts complete lines out of
 * a receive buffer, and ChatLine::Parse splits one line into prefix, command and parameters.
 */
#include "code/brantle/net/matchmaking/ChatLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ChatLine, ParsesPrefixCommandAndParameters)
{
    // A parameter that starts with a colon takes the rest of the line, so "hi : there" stays whole
    // and a lone ":" gives an empty one. Runs of spaces between the others count as one separator.
    struct Case
    {
        const char* Text;
        const char* Nick;
        const char* Command;
        std::vector<std::string> Params;
    } cases[] = {
        {":srv 001 bob :Welcome to chat", "srv", "001", {"bob", "Welcome to chat"}},
        {"PING :abc", "", "PING", {"abc"}},
        {":a!u@h PRIVMSG #room :hi : there", "a", "PRIVMSG", {"#room", "hi : there"}},
        {":s 705   *  c1   c2", "s", "705", {"*", "c1", "c2"}},
        {":s 433 * bob :", "s", "433", {"*", "bob", ""}},
        {"QUIT", "", "QUIT", {}},
        {":only!x@y NICK :new", "only", "NICK", {"new"}},
    };
    for (const Case& c : cases) {
        ChatLine line;
        ASSERT_TRUE(line.Parse(c.Text)) << c.Text;
        EXPECT_EQ(line.PrefixNick, c.Nick) << c.Text;
        EXPECT_EQ(line.Command, c.Command) << c.Text;
        EXPECT_EQ(line.Params, c.Params) << c.Text;
    }
    ChatLine split;
    ASSERT_TRUE(split.Parse(":n!user@host.example X"));
    EXPECT_EQ(split.PrefixUser, "user");
    EXPECT_EQ(split.PrefixHost, "host.example");
    EXPECT_EQ(split.TextAfterCommand(), "");
    ChatLine ping;
    ASSERT_TRUE(ping.Parse("PING   :abc def"));
    // Leading spaces go but the colon stays, unlike in Params.
    EXPECT_EQ(ping.TextAfterCommand(), ":abc def");
}

TEST(ChatLine, LinesWithoutCommandAreRefused)
{
    for (const char* text : {"", "   ", ":prefixonly", ":prefix   "}) {
        ChatLine line;
        EXPECT_FALSE(line.Parse(text)) << '"' << text << '"';
    }
}

TEST(ChatLine, ExtractionSkipsEndsDropsTrailingSpacesAndKeepsRest)
{
    std::string buffer = "\r\n\r\nFIRST a  \r\nSECOND\nTHI";
    // Appended separately because a zero byte inside the literal would end it. The line stops
    // there, and "dden" up to the next line end is dropped.
    buffer.push_back('\0');
    buffer += "dden\rpart";
    std::string line;
    ASSERT_TRUE(ExtractChatLine(&buffer, &line));
    EXPECT_EQ(line, "FIRST a");
    ASSERT_TRUE(ExtractChatLine(&buffer, &line));
    EXPECT_EQ(line, "SECOND");
    ASSERT_TRUE(ExtractChatLine(&buffer, &line));
    EXPECT_EQ(line, "THI");
    EXPECT_FALSE(ExtractChatLine(&buffer, &line));
    // Without a line end the rest waits for more bytes.
    EXPECT_EQ(buffer, "part");
}
