/*
 * Splits a typed chat line into its kind, the player it names and its text, and vets names and
 * texts that arrive from elsewhere. The kind from ParseCommand steers TargetName and MessageText,
 * and MessageText cuts by the length of the recipient TargetName found, so the three run in that
 * order. No state is kept between calls.
 */
#include "code/brantle/frontend/ZNChatLine.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ZNChatLine {

namespace {

constexpr const char* kPrivateCommand = "/prv";
constexpr const char* kAnonymousCommand = "/anon";
constexpr const char* kActionCommand = "/me";
constexpr const char* kIgnoreCommand = "/ignore";

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which plain char can give for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The last n bytes of the line (all of it when shorter, none for n <= 0).
std::string Tail(const std::string& line, long n)
{
    if (n <= 0)
        return std::string();
    const size_t keep = std::min(line.size(), size_t(n));
    return line.substr(line.size() - keep);
}

} // namespace

int32_t ParseCommand(const std::string& line)
{
    const std::string lower = Lower(line);
    if (StartsWith(lower, kAnonymousCommand))
        return kAnonymous;
    if (StartsWith(lower, kPrivateCommand))
        return kPrivate;
    if (StartsWith(lower, kActionCommand))
        return kAction;
    if (StartsWith(lower, kIgnoreCommand))
        return kIgnore;
    return kGlobal;
}

std::string TargetName(const std::string& line, int32_t kind, const std::vector<std::string>& players)
{
    if (kind != kPrivate && kind != kIgnore)
        return std::string();
    const std::string lower = Lower(line);
    const char* command = kind == kPrivate ? kPrivateCommand : kIgnoreCommand;
    for (const std::string& player : players)
        if (lower.find(std::string(command) + " " + Lower(player)) != std::string::npos)
            return player;
    return std::string();
}

std::string MessageText(const std::string& line, int32_t kind, const std::string& recipient)
{
    const long length = long(line.size());
    switch (kind) {
    case kGlobal:
        return line;
    // "/prv bob hi" keeps 11 - 4 - 3 - 1 = 3 bytes, " hi"; a bare "/prv" gives 0 and so an empty
    // text.
    case kPrivate:
        // The blank between the name and the text stays.
        return Tail(line, length - 4 - long(recipient.size()) - (length >= 5 ? 1 : 0));
    case kAnonymous:
        return Tail(line, length - 5); // the blank after the command stays
    case kAction:
        return Tail(line, length - 3 - (length >= 4 ? 1 : 0));
    default:
        return std::string();
    }
}

bool IsAcceptableName(const char* name)
{
    if (name == nullptr)
        return false;
    // Counting stops at 65 bytes, which is enough to tell that a name is too long.
    const size_t length = strnlen(name, kMaxNameBytes + 1);
    if (length > kMaxNameBytes)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) < 0x20 || name[i] == 0x7f)
            return false;
    return true;
}

std::string CutText(const char* text)
{
    if (text == nullptr)
        return std::string();
    std::string cut(text, strnlen(text, kMaxTextBytes + 1));
    if (cut.size() <= kMaxTextBytes)
        return cut;
    // cut[end] is the first byte dropped. If a three-byte character starts at 1023, cut[1024] is a
    // continuation byte, so end steps back to 1023 and the whole character goes.
    size_t end = kMaxTextBytes;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80)
        --end;
    cut.resize(end);
    return cut;
}

} // namespace ZNChatLine
