#pragma once
// ChatLine: one received chat line taken apart: prefix (nick!user@host), command, first middle
// parameter, remainder and the parameter list (numbered from 1 by the protocol's rows, stored from
// 0 here). Lines come from the server and are read as hostile: every part is bounded by the line.
#include <string>
#include <string_view>
#include <vector>

struct ChatLine
{
    std::string Text;
    bool HasPrefix = false;
    std::string Prefix;
    std::string PrefixNick;
    bool HasPrefixUser = false;
    std::string PrefixUser;
    bool HasPrefixHost = false;
    std::string PrefixHost;
    std::string Command;
    bool HasMiddle = false;
    std::string Middle;
    bool HasRemainder = false;
    std::string Remainder;
    std::vector<std::string> Params;

    // False for a line without a command (only spaces, or only a prefix).
    bool Parse(std::string_view text);
    // The text after the command and its spaces ("" when none).
    std::string_view TextAfterCommand() const;

private:
    size_t m_AfterCommand = 0;
};

// Takes the next complete line off the front of a receive buffer: CR and LF at the front are
// skipped, the line runs to the next CR or LF (or NUL) without its trailing spaces, and the bytes up
// to that terminator are removed. False when no complete line is left; the buffer then holds the
// unfinished rest.
bool ExtractChatLine(std::string* buffer, std::string* line);
