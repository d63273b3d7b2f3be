/*
 * Interns texts in one table of hash buckets shared by the whole module. MatchStringAdd and
 * MatchStringRelease reach the same bucket through the case-folding MatchTextHash, so an entry is
 * counted, found and dropped in one place. Every successful add needs one release, and the entry's
 * pointer is valid only until the last of them.
 */
#include "code/brantle/net/matchmaking/MatchStringTable.h"

#include "code/brantle/net/matchmaking/ChatChannelTable.h"
#include "code/brantle/net/matchmaking/ChatText.h"

#include <memory>
#include <vector>

namespace {
constexpr size_t kMatchStringBuckets = 500;

struct MatchStringBuckets
{
    std::vector<std::vector<std::unique_ptr<MatchSharedString>>> Buckets{kMatchStringBuckets};
    size_t Count = 0;
};

MatchStringBuckets& MatchStrings()
{
    static MatchStringBuckets table;
    return table;
}

char MatchStringLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
} // namespace

uint32_t MatchTextHash(std::string_view text)
{
    uint32_t h = 0;
    // Folding case here keeps texts that ChatNameEqual matches in one bucket: "AB" and "ab" both
    // give 1789312219, bucket 219. The unsigned arithmetic wraps on purpose.
    for (char c : text)
        h = uint32_t(uint8_t(MatchStringLower(c))) - h * 1664117991u;
    return h;
}

const MatchSharedString* MatchStringAdd(std::string_view text)
{
    MatchStringBuckets& table = MatchStrings();
    auto& bucket = table.Buckets[MatchTextHash(text) % kMatchStringBuckets];
    for (const auto& entry : bucket) {
        if (ChatNameEqual(entry->Text, text)) {
            ++entry->Count;
            return entry.get();
        }
    }
    auto entry = std::make_unique<MatchSharedString>();
    entry->Text.assign(text);
    entry->Wide = ChatTextToUtf16(text);
    entry->Count = 1;
    // The bucket holds owning pointers, so growing it moves the pointers and leaves handed-out
    // entries where they are.
    bucket.push_back(std::move(entry));
    ++table.Count;
    return bucket.back().get();
}

void MatchStringRelease(const MatchSharedString* entry)
{
    if (entry == nullptr)
        return;
    MatchStringBuckets& table = MatchStrings();
    auto& bucket = table.Buckets[MatchTextHash(entry->Text) % kMatchStringBuckets];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        // Matched by identity, since the caller returns the very pointer it was given.
        if (it->get() == entry) {
            if (--(*it)->Count <= 0) {
                bucket.erase(it);
                --table.Count;
            }
            return;
        }
    }
}

size_t MatchStringCount()
{
    return MatchStrings().Count;
}
