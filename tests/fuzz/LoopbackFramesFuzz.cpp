// libFuzzer target: the level editor's frame channel (LoopbackFrameServer) over a real loop-back
// connection. A client connects, sends the input in pieces cut by the input's own bytes and
// leaves; between pieces the server is served as the program serves it once per update. Every
// frame handed on is whole (1 to the limit's bytes, as its length said); an answer is queued for
// some, the client dropped for others; a refused length drops the client with the last frame.
// Whatever arrives, the server reads no further than its frame, keeps listening and takes the
// next client.
#include "engine/kernel/debug/LoopbackFrameServer.h"
#include "engine/runtime/base/ZefReportError.h"
#include "tests/fuzz/FuzzLoopbackClient.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kMaxBody = 4096;
LoopbackFrameServer* g_Server = nullptr;

// Takes what the server sent so far, so that its queue never waits on a full socket.
void Drain(int client)
{
    uint8_t bytes[4096];
    while (recv(client, bytes, sizeof bytes, 0) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    g_Server = new LoopbackFrameServer(kMaxBody);
    if (!g_Server->Listen(0, "fuzz frames"))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    const int client = FuzzConnectLoopback(g_Server->GetPort(), false);
    const auto handler = [](const uint8_t* body, uint32_t length) {
        if (body == nullptr || length == 0 || length > kMaxBody)
            std::abort();
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < length; ++i)
            sum = uint8_t(sum + body[i]);
        (void)sum;
        if (body[0] == 0xDD)
            g_Server->Drop(body, length > 16 ? 16 : length);
        else if (body[0] & 1)
            g_Server->Send(body, length > 64 ? 64 : length);
    };
    const auto refuse = [](const std::string& why) { return std::vector<uint8_t>(why.begin(), why.end()); };
    size_t at = 0;
    for (int step = 0; step < 64 && (at < size || step < 2); ++step) {
        if (at < size) {
            const size_t piece = 1 + data[at] % 97;
            const size_t take = piece < size - at ? piece : size - at;
            if (send(client, data + at, take, MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                at = size; // the server dropped the client
            else
                at += take;
        }
        g_Server->Serve(handler, refuse);
        Drain(client);
    }
    FuzzCloseWithReset(client);
    // The server notices the client leave, and stays ready for the next one.
    for (int step = 0; step < 3; ++step)
        g_Server->Serve(handler, refuse);
    if (!g_Server->IsListening())
        std::abort();
    return 0;
}
