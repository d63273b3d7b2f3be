// Plays a hostile master server and hostile chat: the input is a listed server's key/value text
// (up to the first zero byte) and, after it, key names (split at '\n') the lobby asks for. The
// entry is made with no crash or read past the end, and the chat escape leaves no "/*".
#include "code/brantle/net/lobby/NetListedGame.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (FuzzStartQuietly(), true);
    (void)started;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    const std::string text = bytes.substr(0, split);
    std::vector<std::string> keys;
    if (split != std::string::npos) {
        size_t at = split + 1;
        while (at <= bytes.size() && keys.size() < 64) {
            const size_t end = bytes.find('\n', at);
            keys.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
    }
    ServerRecord* server = ServerRecord::Create(0x0100007F, 0x3419);
    if (server == nullptr)
        std::abort();
    server->ParseKeyValueText(text.c_str());
    bool complete = false;
    ZefPtr<GSNetworkGame> game = MakeNetListedGame(keys, server, &complete);
    if (!game)
        std::abort();
    ServerRecord::Destroy(server);
    std::string chat = text;
    EscapeNetChatText(&chat);
    if (chat.find("/*") != std::string::npos)
        std::abort();
    return 0;
}
