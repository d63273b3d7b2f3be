// Plays a damaged or hostile profile cache file: the bytes are the file's text. Loading reads no
// byte past the end and keeps every text within its field, and what is written back loads again
// to the same text.
#include "code/brantle/net/matchmaking/PresenceProfileCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PresenceProfileTable table;
    ReadPresenceCache(std::string_view(reinterpret_cast<const char*>(data), size), &table);
    for (const PresenceProfile* profile : table.All())
        if (profile->Info && (profile->Info->Nick.size() > PresenceProfileInfo::kNickSize ||
                              profile->Info->CountryCode.size() > PresenceProfileInfo::kCountrySize))
            std::abort();
    table.DropProfilesWithoutInfo();
    const std::string written = WritePresenceCache(table);
    PresenceProfileTable again;
    ReadPresenceCache(written, &again);
    again.DropProfilesWithoutInfo();
    if (WritePresenceCache(again) != written)
        std::abort();
    return 0;
}
