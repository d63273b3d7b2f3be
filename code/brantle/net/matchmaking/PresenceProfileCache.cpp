/*
 * Turns cache text into profiles and back. ReadPresenceCache checks the version line, then for
 * each bracketed id gathers the key lines into a fresh CacheEntry through CacheTake, and stores
 * the result with FindOrAdd only when the entry ends. The table owns its profiles, one per id, and
 * hands out plain pointers to them. WritePresenceCache walks the table through All and writes the
 * keys CacheTake knows, so a key changed on one side needs the same change on the other.
 */
#include "code/brantle/net/matchmaking/PresenceProfileCache.h"

#include <cctype>
#include <climits>

namespace {

// A decimal number as the C library's reading gives it: leading blanks and a sign, then digits;
// non-numeric text is 0 and a number beyond 32 bits stands at the nearest limit.
int32_t CacheNumber(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Holding the value at 2147483648 after each digit keeps the 64-bit sum from overflowing
        // however long the text is. One above INT32_MAX is let through so that "-2147483648" reads
        // exactly; without the minus it becomes 2147483647 below.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return int32_t(value);
}

// The size counts bytes, and shorter text passes whole: with size 2, "GBR" becomes "GB".
std::string CacheCut(std::string_view text, size_t size)
{
    return std::string(text.substr(0, size));
}

// One entry while its lines are read. Fields whose keys are missing keep their defaults, and Valid
// decides at the end whether Info is kept.
struct CacheEntry
{
    int32_t UserId = 0;
    int32_t Valid = 0;
    PresenceProfileInfo Info;
};

// Tries the number keys, then the texts, then "sex". Names must match exactly, an unknown key is
// ignored, and a repeated one overwrites the earlier value. The tables hold pointers into this
// entry, so they are built anew on each call.
void CacheTake(CacheEntry* entry, std::string_view key, std::string_view value)
{
    PresenceProfileInfo& info = entry->Info;
    struct NumberKey
    {
        const char* Name;
        int32_t* Field;
    } numbers[] = {{"userid", &entry->UserId},
                   {"icquin", &info.IcqUin},
                   {"birthday", &info.BirthDay},
                   {"birthmonth", &info.BirthMonth},
                   {"birthyear", &info.BirthYear},
                   {"publicmask", &info.PublicMask},
                   {"pic", &info.Pic},
                   {"occupationid", &info.OccupationId},
                   {"industryid", &info.IndustryId},
                   {"incomeid", &info.IncomeId},
                   {"marriedid", &info.MarriedId},
                   {"childcount", &info.ChildCount},
                   {"interests1", &info.Interests1},
                   {"ownership1", &info.Ownership1},
                   {"conntypeid", &info.ConnTypeId},
                   {"valid", &entry->Valid}};
    for (const NumberKey& number : numbers)
        if (key == number.Name) {
            *number.Field = CacheNumber(value);
            return;
        }
    struct TextKey
    {
        const char* Name;
        std::string* Field;
        size_t Size;
    } texts[] = {{"nick", &info.Nick, PresenceProfileInfo::kNickSize},
                 {"email", &info.Email, PresenceProfileInfo::kEmailSize},
                 {"firstname", &info.FirstName, PresenceProfileInfo::kNameSize},
                 {"lastname", &info.LastName, PresenceProfileInfo::kNameSize},
                 {"homepage", &info.Homepage, PresenceProfileInfo::kHomepageSize},
                 {"zipcode", &info.ZipCode, PresenceProfileInfo::kZipSize},
                 {"countrycode", &info.CountryCode, PresenceProfileInfo::kCountrySize},
                 {"aimname", &info.AimName, PresenceProfileInfo::kAimSize}};
    for (const TextKey& text : texts)
        if (key == text.Name) {
            *text.Field = CacheCut(value, text.Size);
            return;
        }
    if (key == "sex") {
        // Only the first letter counts, in either case: "m" and "Male" give 1280, while "Pat" or
        // an empty value gives 1282.
        const char first = value.empty() ? '\0' : char(std::toupper(static_cast<unsigned char>(value[0])));
        info.Sex = first == 'M' ? kPresenceMale : first == 'F' ? kPresenceFemale : kPresenceUnspecified;
    }
}

} // namespace

// Id 35 falls in bucket 3, and id -1, taken as 4294967295, in bucket 31.
size_t PresenceProfileTable::Bucket(int32_t profileId)
{
    // The id modulo the bucket count, as an unsigned number so a negative id has a bucket too.
    return size_t(uint32_t(profileId) % kBuckets);
}

PresenceProfile* PresenceProfileTable::Find(int32_t profileId)
{
    for (const auto& profile : m_Buckets[Bucket(profileId)])
        if (profile->ProfileId == profileId)
            return profile.get();
    return nullptr;
}

PresenceProfile* PresenceProfileTable::FindOrAdd(int32_t profileId)
{
    if (PresenceProfile* found = Find(profileId))
        return found;
    auto& bucket = m_Buckets[Bucket(profileId)];
    // Each profile has its own allocation, so pointers handed out earlier stay good when the
    // bucket grows.
    bucket.push_back(std::make_unique<PresenceProfile>());
    bucket.back()->ProfileId = profileId;
    return bucket.back().get();
}

// Frees the profiles, so a pointer from Find, FindOrAdd or All to a dropped one must not be used
// afterwards.
void PresenceProfileTable::DropProfilesWithoutInfo()
{
    for (auto& bucket : m_Buckets)
        std::erase_if(bucket, [](const std::unique_ptr<PresenceProfile>& profile) { return !profile->Info; });
}

std::vector<const PresenceProfile*> PresenceProfileTable::All() const
{
    std::vector<const PresenceProfile*> all;
    for (const auto& bucket : m_Buckets)
        for (const auto& profile : bucket)
            all.push_back(profile.get());
    return all;
}

size_t PresenceProfileTable::Size() const
{
    size_t count = 0;
    for (const auto& bucket : m_Buckets)
        count += bucket.size();
    return count;
}

void ReadPresenceCache(std::string_view text, PresenceProfileTable* table)
{
    if (table == nullptr)
        return;
    size_t at = text.find('\n');
    const std::string_view first = text.substr(0, at);
    if (CacheNumber(first) != kPresenceCacheVersion)
        return;
    // Adding 1 to npos would wrap to 0 and read the version line again, so a text without a
    // newline goes straight to its end.
    at = at == std::string_view::npos ? text.size() : at + 1;
    while (at < text.size()) {
        const size_t open = text.find('[', at);
        if (open == std::string_view::npos)
            return;
        at = open + 1;
        // The id: digits (with an optional sign), then "]", then any white space.
        size_t end = at;
        if (end < text.size() && (text[end] == '-' || text[end] == '+'))
            ++end;
        const size_t digits = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // A malformed id ends the whole reading, but the entries already stored stay in the table.
        if (end == digits || end >= text.size() || text[end] != ']')
            return;
        const int32_t profileId = CacheNumber(text.substr(at, end - at));
        at = end + 1;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        CacheEntry entry;
        while (at < text.size()) {
            size_t lineEnd = text.find('\n', at);
            if (lineEnd == std::string_view::npos)
                lineEnd = text.size();
            const std::string_view line = text.substr(at, lineEnd - at);
            const size_t equals = line.find('=');
            // The empty line or the next "[id]" line ends the entry. As the position is not moved,
            // the outer search starts from this same line and finds that bracket.
            if (equals == std::string_view::npos || equals == 0)
                break;
            const std::string_view key = line.substr(0, equals);
            const std::string_view value = line.substr(equals + 1);
            // The longest key or value taken is 510 bytes; a longer one ends the entry, yet the
            // lines before it are still stored.
            if (key.size() >= kPresenceCacheBuffer - 1 || value.size() >= kPresenceCacheBuffer - 1)
                break;
            CacheTake(&entry, key, value);
            at = lineEnd + 1;
            if (lineEnd == text.size())
                break;
        }
        PresenceProfile* profile = table->FindOrAdd(profileId);
        profile->UserId = entry.UserId;
        // A second entry for the same id replaces the first rather than merging with it. Without a
        // non-zero "valid" the details just read are thrown away and only UserId stays.
        profile->Info.reset();
        if (entry.Valid != 0)
            profile->Info = std::make_unique<PresenceProfileInfo>(entry.Info);
    }
}

std::string WritePresenceCache(const PresenceProfileTable& table)
{
    std::string text = std::to_string(kPresenceCacheVersion) + "\n";
    for (const PresenceProfile* profile : table.All()) {
        text += "[" + std::to_string(profile->ProfileId) + "]\n";
        // A missing key reads back as zero, so zero needs no line.
        if (profile->UserId != 0)
            text += "userid=" + std::to_string(profile->UserId) + "\n";
        if (const PresenceProfileInfo* info = profile->Info.get()) {
            auto number = [&text](const char* key, int32_t value) {
                text += std::string(key) + "=" + std::to_string(value) + "\n";
            };
            auto line = [&text](const char* key, const std::string& value) {
                text += std::string(key) + "=" + value + "\n";
            };
            // Without this line the reader would drop the details that follow.
            text += "valid=1\n";
            line("nick", info->Nick);
            line("email", info->Email);
            line("firstname", info->FirstName);
            line("lastname", info->LastName);
            line("homepage", info->Homepage);
            number("icquin", info->IcqUin);
            line("zipcode", info->ZipCode);
            line("countrycode", info->CountryCode);
            number("birthday", info->BirthDay);
            number("birthmonth", info->BirthMonth);
            number("birthyear", info->BirthYear);
            // The reader looks at the first letter only, so "Pat" comes back as unspecified. A
            // value outside these three writes no line, which reads back the same way.
            if (info->Sex == kPresenceMale)
                line("sex", "Male");
            else if (info->Sex == kPresenceFemale)
                line("sex", "Female");
            else if (info->Sex == kPresenceUnspecified)
                line("sex", "Pat");
            number("publicmask", info->PublicMask);
            line("aimname", info->AimName);
            number("pic", info->Pic);
            number("occupationid", info->OccupationId);
            number("industryid", info->IndustryId);
            number("incomeid", info->IncomeId);
            number("marriedid", info->MarriedId);
            number("childcount", info->ChildCount);
            number("interests1", info->Interests1);
            number("ownership1", info->Ownership1);
            number("conntypeid", info->ConnTypeId);
        }
        text += "\n";
    }
    return text;
}
