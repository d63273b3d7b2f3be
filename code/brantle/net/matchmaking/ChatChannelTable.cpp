/*
 * Stores channels and their users in fixed bucket arrays, and turns mode strings into changes
 * applied to a channel's mode fields. One case-folding helper feeds both the hash and the
 * comparison, so names differing only in ASCII case land in the same bucket and match there.
 * Adding finds its place by binary search, which relies on each bucket staying sorted, while
 * lookups and removals scan one bucket. Pointers handed out point into the bucket vectors, so a
 * later add or removal can invalidate them.
 */
#include "code/brantle/net/matchmaking/ChatChannelTable.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

namespace {
char ChatTableLower(char c)
{
    // Folds only A to Z, independent of locale; other bytes, including those of multibyte
    // characters, pass through unchanged.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
} // namespace

// Needs a positive bucket count. "Bob" sums 98 + 111 + 98 = 307, giving bucket 2 of 61 or 6 of 7;
// an empty name gives bucket 0.
int ChatNameHash(std::string_view name, int buckets)
{
    unsigned sum = 0;
    for (char c : name)
        sum += uint8_t(ChatTableLower(c));
    return int(sum % unsigned(buckets));
}

int ChatNameCompare(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        const int d = int(uint8_t(ChatTableLower(a[k]))) - int(uint8_t(ChatTableLower(b[k])));
        if (d != 0)
            return d < 0 ? -1 : 1;
    }
    // With the shared part equal, the shorter name sorts first: "bob" comes before "Bobby".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool ChatNameEqual(std::string_view a, std::string_view b)
{
    return ChatNameCompare(a, b) == 0;
}

bool ChatUserTable::Add(ChatUser user)
{
    std::vector<ChatUser>& bucket = m_Buckets[size_t(ChatNameHash(user.Nick, kBuckets))];
    auto it = std::lower_bound(bucket.begin(), bucket.end(), user.Nick, [](const ChatUser& u, const std::string& nick) {
        return ChatNameCompare(u.Nick, nick) < 0;
    });
    // lower_bound gives the first entry not less than the nick, so a match can only be here.
    // Checking it before the limit lets a full table still replace an existing user, with the
    // count unchanged.
    if (it != bucket.end() && ChatNameEqual(it->Nick, user.Nick)) {
        *it = std::move(user);
        return true;
    }
    if (m_Count >= kMaxUsers)
        return false;
    bucket.insert(it, std::move(user));
    ++m_Count;
    return true;
}

bool ChatUserTable::Remove(std::string_view nick)
{
    std::vector<ChatUser>& bucket = m_Buckets[size_t(ChatNameHash(nick, kBuckets))];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (ChatNameEqual(it->Nick, nick)) {
            // Erasing invalidates the loop's iterator, so the method returns at once.
            bucket.erase(it);
            --m_Count;
            return true;
        }
    }
    return false;
}

ChatUser* ChatUserTable::Find(std::string_view nick)
{
    for (ChatUser& user : m_Buckets[size_t(ChatNameHash(nick, kBuckets))])
        if (ChatNameEqual(user.Nick, nick))
            return &user;
    return nullptr;
}

std::vector<const ChatUser*> ChatUserTable::All() const
{
    std::vector<const ChatUser*> all;
    for (const auto& bucket : m_Buckets)
        for (const ChatUser& user : bucket)
            all.push_back(&user);
    return all;
}

ChatChannel* ChatChannelTable::Add(const std::string& name, const ChatChannelHandlers& handlers)
{
    // Dropping a channel of the same name first means the new one starts with no users and default
    // modes. It must precede the search below, because erasing could invalidate the insert
    // position.
    Remove(name);
    std::vector<ChatChannel>& bucket = m_Buckets[size_t(ChatNameHash(name, kBuckets))];
    auto it = std::lower_bound(bucket.begin(), bucket.end(), name, [](const ChatChannel& c, const std::string& n) {
        return ChatNameCompare(c.Name, n) < 0;
    });
    it = bucket.insert(it, ChatChannel{});
    it->Name = name.substr(0, 256);
    it->Handlers = handlers;
    return &*it;
}

bool ChatChannelTable::Remove(std::string_view name)
{
    std::vector<ChatChannel>& bucket = m_Buckets[size_t(ChatNameHash(name, kBuckets))];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (ChatNameEqual(it->Name, name)) {
            bucket.erase(it);
            return true;
        }
    }
    return false;
}

ChatChannel* ChatChannelTable::Find(std::string_view name)
{
    for (ChatChannel& channel : m_Buckets[size_t(ChatNameHash(name, kBuckets))])
        if (ChatNameEqual(channel.Name, name))
            return &channel;
    return nullptr;
}

const ChatChannel* ChatChannelTable::Find(std::string_view name) const
{
    for (const ChatChannel& channel : m_Buckets[size_t(ChatNameHash(name, kBuckets))])
        if (ChatNameEqual(channel.Name, name))
            return &channel;
    return nullptr;
}

std::vector<ChatChannel*> ChatChannelTable::All()
{
    std::vector<ChatChannel*> all;
    for (auto& bucket : m_Buckets)
        for (ChatChannel& channel : bucket)
            all.push_back(&channel);
    return all;
}

void ChatChannelTable::Clear()
{
    // Empties the buckets but keeps their number, which the hash indexing depends on.
    for (auto& bucket : m_Buckets)
        bucket.clear();
}

std::vector<ChatModeChange> ChatReadModes(std::string_view modes, const std::vector<std::string>& arguments)
{
    std::vector<ChatModeChange> changes;
    // A string without a leading sign yields no changes at all, so "nt" is ignored whole.
    if (modes.empty() || (modes[0] != '+' && modes[0] != '-'))
        return changes;
    bool set = true;
    size_t nextArgument = 0;
    for (char letter : modes) {
        if (letter == '+' || letter == '-') {
            set = letter == '+';
            continue;
        }
        bool takesArgument = false;
        switch (letter) {
        case 'b':
        case 'k':
        case 'l':
        case 'o':
        case 'v':
            takesArgument = true;
            break;
        case 'e':
        case 'i':
        case 'm':
        case 'n':
        case 'p':
        case 's':
        case 't':
        case 'u':
        case 'w':
            break;
        default:
            // Unknown letters skip out before the argument step, so they use up no argument.
            continue;
        }
        ChatModeChange change;
        change.Letter = letter;
        change.Set = set;
        // Arguments are handed out in letter order: in "+il-k" with "10" and "key", i takes none,
        // l gets "10" and k gets "key".
        if (takesArgument && nextArgument < arguments.size()) {
            change.HasArgument = true;
            change.Argument = arguments[nextArgument++];
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

void ChatApplyModes(ChatChannelModes* modes, const std::vector<ChatModeChange>& changes)
{
    // Changes apply in order, so the last one for a letter wins: "+i-i" leaves InviteOnly at 0.
    // Fields whose letters don't appear keep their values.
    for (const ChatModeChange& change : changes) {
        const int32_t value = change.Set ? 1 : 0;
        switch (change.Letter) {
        case 'i':
            modes->InviteOnly = value;
            break;
        case 'p':
            modes->Private = value;
            break;
        case 's':
            modes->Secret = value;
            break;
        case 'm':
            modes->Moderated = value;
            break;
        case 'n':
            modes->NoExternalMessages = value;
            break;
        case 't':
            modes->OnlyOperatorsTopic = value;
            break;
        case 'e':
            modes->ServiceFlag = value;
            break;
        case 'l':
            // Clearing, a missing argument or text with no leading number all give 0, meaning no
            // limit.
            modes->Limit =
                change.Set && change.HasArgument ? int32_t(std::strtol(change.Argument.c_str(), nullptr, 10)) : 0;
            break;
        // Letters such as b, k, o and v are read but have no field here, so they change nothing.
        default:
            break;
        }
    }
}
