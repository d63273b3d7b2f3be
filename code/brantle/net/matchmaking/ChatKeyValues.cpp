/*
 * Splits server key text in place, without unescaping anything. One reader takes values off the
 * front of a view its caller keeps passing back, one scan collects broadcast pairs, and one helper
 * rewrites key names.
 */
#include "code/brantle/net/matchmaking/ChatKeyValues.h"

bool ChatReadValue(std::string_view* text, std::string* value)
{
    if (text->empty() || (*text)[0] != '\\')
        return false;
    const size_t end = text->find('\\', 1);
    const size_t stop = end == std::string_view::npos ? text->size() : end;
    value->assign(text->substr(1, stop - 1));
    // The next '\' stays in front, so repeated calls walk the list: "\a\\b" yields "a", "" and
    // "b", then false.
    text->remove_prefix(stop);
    return true;
}

std::vector<std::pair<std::string, std::string>> ChatBroadcastPairs(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t at = 0;
    while ((at = text.find("b_", at)) != std::string_view::npos) {
        const size_t keyEnd = text.find('\\', at);
        if (keyEnd == std::string_view::npos) {
            pairs.emplace_back(std::string(text.substr(at)), std::string());
            break;
        }
        const size_t valueEnd = text.find('\\', keyEnd + 1);
        const size_t stop = valueEnd == std::string_view::npos ? text.size() : valueEnd;
        pairs.emplace_back(std::string(text.substr(at, keyEnd - at)),
                           std::string(text.substr(keyEnd + 1, stop - keyEnd - 1)));
        // Resuming after the value keeps a "b_" inside it from being read as a key.
        at = stop;
    }
    return pairs;
}

std::string ChatKeyListName(std::string_view key)
{
    std::string name(key);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}
