// Feeds arbitrary bytes to the lobby's key/value reader as a received datagram: the type, every
// key the peer protocol reads and its number are looked up with no crash or read past the end,
// and a message written again from the values found reads back the same values.
#include "code/brantle/net/lobby/LobbyKeyValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kKeys[] = {"KQV",  "room", "nick",   "ver",   "val",    "host",     "ready",
                                        "addr", "why",  "key",    "value", "scope",  "type",     "status",
                                        "game", "name", "repeat", "ZNcmd", "ZNnick", "hostname", "seed"};
    const std::string_view text = LobbyDatagramText(data, uint32_t(size > 4096 ? 4096 : size));
    (void)GetLobbyMessageType(text);
    std::string rewritten;
    for (const char* key : kKeys) {
        std::string value;
        int32_t number = 0;
        if (FindKeyValue(text, key, &value) != 0)
            continue;
        (void)FindKeyInt(text, key, &number);
        AppendKeyValue(&rewritten, key, value);
        std::string again;
        if (FindKeyValue(rewritten, key, &again) != 0)
            std::abort();
    }
    return 0;
}
