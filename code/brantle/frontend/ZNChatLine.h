#pragma once
// The chat's text rules, apart from the service so they can be checked on their own: what a typed
// line asks for, whom it names and what it says, and which received names and texts are taken.
//
//   "/prv bob hi" with a player "Bob":  kind private, recipient "Bob", text " hi"
//   "/anon boo":                        kind anonymous, text " boo"
//   "/me waves":                        kind action, text "waves"
//
// Received names and texts come from other machines: a name is taken only when short and free of
// control characters; a text is cut to kMaxTextBytes at a character boundary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZNChatLine {

// Chat kinds: a history line's scope and the first value of a chat line message.
constexpr int32_t kGlobal = 0;
constexpr int32_t kPrivate = 1;
constexpr int32_t kAnonymous = 3;
constexpr int32_t kAction = 4;
constexpr int32_t kSystem = 5;
constexpr int32_t kIgnore = 6;

constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxTextBytes = 1024;

// The kind a typed line asks for, from its leading command word (any case).
int32_t ParseCommand(const std::string& line);
// The recipient a private or ignore line names: the first of the players (in list order) whose
// "<command> <name>" occurs in the line, any case, in the player's own spelling; "" for the other
// kinds or no match.
std::string TargetName(const std::string& line, int32_t kind, const std::vector<std::string>& players);
// The text part of a typed line of that kind with that recipient.
std::string MessageText(const std::string& line, int32_t kind, const std::string& recipient);
// True for a received name that may be shown and compared.
bool IsAcceptableName(const char* name);
// The received text cut to kMaxTextBytes, never inside a UTF-8 sequence.
std::string CutText(const char* text);

} // namespace ZNChatLine
