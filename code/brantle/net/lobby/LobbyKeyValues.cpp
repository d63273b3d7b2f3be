/*
 * Builds and reads the marked key and value text of lobby messages. The Append functions all end
 * in AppendKeyValue, which strips the marks from what it is given; the number readers all end in
 * LobbyReadWholeNumber, which limits instead of overflowing. Text from a datagram passes through
 * LobbyDatagramText first, which bounds it by the received length.
 */
#include "code/brantle/net/lobby/LobbyKeyValues.h"

#include <cstring>

namespace {

void LobbyAppendClean(std::string* message, std::string_view text)
{
    // Bytes are dropped, not escaped: "a", 0x02, "b" is sent as "ab", and the reader cannot tell.
    for (char c : text)
        if (c != '\0' && c != kLobbyKeyMark && c != kLobbyValueMark)
            message->push_back(c);
}

} // namespace

void AppendKeyValue(std::string* message, std::string_view key, std::string_view value)
{
    if (message == nullptr)
        return;
    message->push_back(kLobbyKeyMark);
    LobbyAppendClean(message, key);
    message->push_back(kLobbyValueMark);
    LobbyAppendClean(message, value);
}

void AppendKeyUint(std::string* message, std::string_view key, uint32_t value)
{
    AppendKeyValue(message, key, std::to_string(value));
}

void AppendKeyInt(std::string* message, std::string_view key, int32_t value)
{
    AppendKeyValue(message, key, std::to_string(value));
}

void AppendKeyByte(std::string* message, std::string_view key, uint32_t value)
{
    // Only the low byte is sent: 300 goes out as "44".
    AppendKeyValue(message, key, std::to_string(value & 0xFFu));
}

int FindKeyValue(std::string_view message, std::string_view key, std::string* value)
{
    // The marks around the key keep "room" from matching a longer key that begins with it.
    std::string needle;
    needle.reserve(key.size() + 2);
    needle.push_back(kLobbyKeyMark);
    needle.append(key);
    needle.push_back(kLobbyValueMark);
    // The cut comes before the search, so a pair behind the first zero byte is not found.
    const size_t zero = message.find('\0');
    if (zero != std::string_view::npos)
        message = message.substr(0, zero);
    const size_t at = message.find(needle);
    if (at == std::string_view::npos)
        return 1;
    const size_t start = at + needle.size();
    const size_t end = message.find(kLobbyKeyMark, start);
    if (value != nullptr)
        value->assign(message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    return 0;
}

int32_t LobbyReadWholeNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The sum is 64 bits wide and held at 2147483648 after each digit, so the next step
        // reaches about 21 billion at most, however long the text is.
        number = number * 10 + (text[i] - '0');
        if (number > int64_t(INT32_MAX) + 1)
            number = int64_t(INT32_MAX) + 1; // further digits cannot bring it back
    }
    // The limit is one above INT32_MAX so that "-2147483648" comes out exact; a positive number at
    // that limit is lowered to 2147483647 below.
    if (negative)
        return int32_t(-number);
    return number > INT32_MAX ? INT32_MAX : int32_t(number);
}

int FindKeyInt(std::string_view message, std::string_view key, int32_t* number)
{
    std::string value;
    const int found = FindKeyValue(message, key, &value);
    if (found == 0 && number != nullptr)
        *number = LobbyReadWholeNumber(value);
    return found;
}

int32_t GetLobbyMessageType(std::string_view message)
{
    int32_t type = 0;
    (void)FindKeyInt(message, kLobbyTagKey, &type); // a missing tag is type 0
    return type;
}

std::string_view LobbyDatagramText(const uint8_t* bytes, uint32_t length)
{
    if (bytes == nullptr)
        return {};
    const void* zero = std::memchr(bytes, 0, length);
    // Without a zero byte the length bounds the text. The view points into the caller's bytes and
    // is valid only as long as they are.
    const size_t size = zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - bytes) : length;
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
}
