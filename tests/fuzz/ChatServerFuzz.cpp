// Plays a hostile chat server: the bytes are what the server sends, cut into pieces by their own
// first bytes, to a connection that logged in with the CRYPT exchange. Every line, count and
// cipher switch is read with no crash, hang or read past the end, and the client's queued output
// stays bounded.
#include "code/brantle/net/matchmaking/ChatConnection.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void ChatFuzzNickError(ChatConnection* connection, int, const char16_t*, int count, const char16_t* const* suggestions,
                       void*)
{
    for (int k = 0; k < count; ++k)
        if (suggestions[k] == nullptr)
            std::abort();
    (void)connection->RetryNick("fuzz");
}

void ChatFuzzUserName(ChatConnection*, uint32_t, char16_t userName[128], void*)
{
    for (int k = 0; k < 127; ++k)
        userName[k] = u'u';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MatchScriptedSettings();
    ChatConnectionSharedSettings().MaxReceiveBytes = 64 * 1024;
    ChatOpenRequest request;
    request.ServerHost = "127.0.0.1";
    request.Nick = "fuzz";
    request.GameName = "brantle";
    request.SecretKey = "Qm71Zt";
    ChatConnectHandlers handlers;
    handlers.NickError = &ChatFuzzNickError;
    handlers.UserNameSupplier = &ChatFuzzUserName;
    ChatConnection* connection = ChatConnection::Open(request, ChatGlobalHandlers{}, handlers, false);
    if (connection == nullptr)
        std::abort();
    MatchTestConnection* server = MatchTestConnection::sLast;
    ChatChannelHandlers channelHandlers;
    channelHandlers.UserParted = [](ChatConnection*, const char16_t*, const char16_t*, int, const char16_t*,
                                    const char16_t*, void*) {};
    // Handlers for the tied events a hostile server can raise in numbers, so they are queued.
    channelHandlers.ChannelMessage = [](ChatConnection*, const char16_t*, const char16_t*, const char16_t*, int,
                                        void*) {};
    channelHandlers.UserJoined = [](ChatConnection*, const char16_t*, const char16_t*, int, void*) {};
    channelHandlers.BroadcastKeyChanged = [](ChatConnection*, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*, void*) {};
    bool joined = false;
    size_t at = 0;
    while (at < size) {
        if (!joined && connection->IsConnected()) {
            // Once welcomed, a channel (and a key query) gives the channel rows something to act on.
            joined = true;
            (void)connection->Join("#fuzz", nullptr, channelHandlers, nullptr, nullptr, false);
            const char* keys[] = {"b_*", "score"};
            (void)connection->QueryChannelKeys("#fuzz", "*", 2, keys, nullptr, nullptr, false);
        }
        const size_t piece = 1 + data[at] % 64;
        const size_t take = piece < size - at ? piece : size - at;
        server->Feed(std::string(reinterpret_cast<const char*>(data + at), take));
        at += take;
        connection->Pump(0);
        (void)server->TakeOut();
        if (connection->QueuedEventCount() > ChatConnection::kMaxQueuedEvents + take)
            std::abort();
    }
    connection->Pump(0);
    ChatConnection::Close(connection);
    return 0;
}
