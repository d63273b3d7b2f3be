/*
 * Turns raw received bytes into parsed chat lines in two steps. ExtractChatLine cuts one line off
 * the buffer and is called again until it returns false; ChatLine::Parse then walks that line once
 * from left to right, with a single index passing over prefix, command and parameters. The two
 * small scanners stop at the end of the text, so a missing part comes out empty or with its flag
 * unset.
 */
#include "code/brantle/net/matchmaking/ChatLine.h"

namespace {
size_t ChatLineSkipSpaces(std::string_view text, size_t at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

size_t ChatLineWordEnd(std::string_view text, size_t at)
{
    while (at < text.size() && text[at] != ' ')
        ++at;
    return at;
}
} // namespace

bool ChatLine::Parse(std::string_view text)
{
    *this = ChatLine{};
    Text.assign(text);
    size_t at = 0;
    if (!text.empty() && text[0] == ':') {
        const size_t end = ChatLineWordEnd(text, 1);
        HasPrefix = true;
        Prefix.assign(text.substr(1, end - 1));
        at = end;
        const size_t bang = Prefix.find('!');
        if (bang == std::string::npos) {
            PrefixNick = Prefix;
        } else {
            PrefixNick = Prefix.substr(0, bang);
            // The search starts behind the '!', so an '@' in the nick does not count. For "a!b@c"
            // the parts are "a", "b" and "c"; without an '@' all after the '!' is the user.
            const size_t atSign = Prefix.find('@', bang + 1);
            HasPrefixUser = true;
            PrefixUser = Prefix.substr(bang + 1, atSign == std::string::npos ? std::string::npos : atSign - bang - 1);
            if (atSign != std::string::npos) {
                HasPrefixHost = true;
                PrefixHost = Prefix.substr(atSign + 1);
            }
        }
    }
    at = ChatLineSkipSpaces(text, at);
    const size_t commandEnd = ChatLineWordEnd(text, at);
    // The prefix fields are already filled when this fails, so they may be set on a rejected line.
    if (commandEnd == at)
        return false;
    Command.assign(text.substr(at, commandEnd - at));
    at = ChatLineSkipSpaces(text, commandEnd);
    // Kept as an offset rather than a view, so it still fits Text after the object is copied.
    m_AfterCommand = at;
    size_t paramsFrom = std::string_view::npos;
    if (at < text.size() && text[at] != ':') {
        const size_t end = ChatLineWordEnd(text, at);
        HasMiddle = true;
        Middle.assign(text.substr(at, end - at));
        paramsFrom = at;
        at = ChatLineSkipSpaces(text, end);
    }
    if (at < text.size()) {
        HasRemainder = true;
        // Remainder keeps its leading ':', while the parameter list drops it. "PRIVMSG #c :hi
        // there" gives Middle "#c", Remainder ":hi there" and Params "#c", "hi there".
        Remainder.assign(text.substr(at));
        if (paramsFrom == std::string_view::npos)
            paramsFrom = at;
    }
    if (paramsFrom == std::string_view::npos)
        return true;
    std::string_view rest = text.substr(paramsFrom);
    if (rest[0] == ':') {
        Params.emplace_back(rest.substr(1));
        return true;
    }
    // Only a ':' that follows a space opens the trailing parameter, which keeps its inner spaces
    // and may be empty; "a:b" stays one word.
    const size_t trailingAt = rest.find(" :");
    const std::string_view head = rest.substr(0, trailingAt);
    for (size_t word = ChatLineSkipSpaces(head, 0); word < head.size();) {
        const size_t end = ChatLineWordEnd(head, word);
        Params.emplace_back(head.substr(word, end - word));
        word = ChatLineSkipSpaces(head, end);
    }
    if (trailingAt != std::string_view::npos)
        Params.emplace_back(rest.substr(trailingAt + 2));
    return true;
}

std::string_view ChatLine::TextAfterCommand() const
{
    return std::string_view(Text).substr(m_AfterCommand < Text.size() ? m_AfterCommand : Text.size());
}

bool ExtractChatLine(std::string* buffer, std::string* line)
{
    size_t start = 0;
    while (start < buffer->size() && ((*buffer)[start] == '\r' || (*buffer)[start] == '\n'))
        ++start;
    const size_t end = buffer->find_first_of(std::string_view("\r\n", 2), start);
    if (end == std::string::npos) {
        buffer->erase(0, start);
        return false;
    }
    std::string_view text(buffer->data() + start, end - start);
    // A NUL ends the text as it would a C string; the rest of the line is dropped with it.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    size_t length = text.size();
    while (length > 0 && text[length - 1] == ' ')
        --length;
    // The copy must come before the erase, because text points into the buffer. A line of only
    // spaces comes out empty with a true result, and Parse then rejects it.
    line->assign(text.substr(0, length));
    // The terminator stays and is skipped by the next call, so CR LF yields no empty line between
    // two lines.
    buffer->erase(0, end);
    return true;
}
