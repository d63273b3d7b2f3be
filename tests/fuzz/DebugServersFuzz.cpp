// libFuzzer target: the debug HTTP server's and the telnet console's connection handling over
// real loop-back connections. The first byte chooses the server: even, the HTTP server (pages
// from a provider, files from a web root) gets the rest as one client's request and the client
// reads the answer to its end; odd, the telnet console gets the rest in pieces cut by its own
// bytes, served between pieces as the program's update serves it, with two screens that take
// commands and keys and print back. Whatever a client sends, the servers answer or drop it,
// read no further than their buffers, and take the next client.
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/debug/XHttpPageProvider.h"
#include "engine/kernel/debug/XHttpServer.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzLoopbackClient.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t kLoopback = 0x0100007Fu;

class FuzzPages : public XHttpPageProvider
{
public:
    ZefResult QueryInterface(const ZefGuid&, void**) override { return E_NOINTERFACE; }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    ZefResult PublishPage(const char* path, XStream* output) override
    {
        if (path == nullptr || path[0] != '/')
            std::abort(); // the server hands on a path that begins with "/"
        if (std::strncmp(path, "/Page", 5) != 0)
            return E_FAIL;
        const std::string text = std::string("<p>") + std::to_string(std::strlen(path)) + "</p>";
        return output->Write(text.data(), uint32_t(text.size()), nullptr);
    }
};

FuzzPages g_Pages;
XHttpServer* g_Http = nullptr;
int g_Screens[2] = {-1, -1};

void HttpClient(const uint8_t* data, size_t size)
{
    const int client = FuzzConnectLoopback(g_Http->GetPort(), true);
    for (size_t at = 0; at < size;) {
        const ssize_t sent = send(client, data + at, size - at, MSG_NOSIGNAL);
        if (sent <= 0)
            break; // the server answered and left before the request ended
        at += size_t(sent);
    }
    (void)shutdown(client, SHUT_WR);
    // The answer to its end: the server closes after one answer, or after its client time-out.
    char bytes[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p = {client, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        if (recv(client, bytes, sizeof bytes, 0) <= 0)
            break;
    }
    FuzzCloseWithReset(client);
    // The client's thread ends before the next input, so what it did is this input's.
    for (int i = 0; i < 500 && g_Http->GetClientCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void TelnetClient(const uint8_t* data, size_t size)
{
    const int client = FuzzConnectLoopback(ZefTelnetGetPort(), false);
    char bytes[4096];
    size_t at = 0;
    for (int step = 0; step < 64 && (at < size || step < 2); ++step) {
        if (at < size) {
            const size_t piece = 1 + data[at] % 23;
            const size_t take = piece < size - at ? piece : size - at;
            if (send(client, data + at, take, MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                at = size; // dropped
            else
                at += take;
        }
        ZefTelnetServeClients();
        for (int slot : g_Screens) {
            while (ZefTelnetHasCommand(slot)) {
                const char* command = ZefTelnetGetCommand(slot);
                if (command == nullptr)
                    std::abort();
                ZefTelnetPrintLine(slot, command, 2);
            }
            // One key at a time, as a screen's update takes them: 0 means nothing more, or only a
            // part of a telnet command, is there (which HasInput still counts).
            for (int key = 0; key < 256 && ZefTelnetHasInput(slot) && ZefTelnetGetKey(slot) != 0; ++key) {
            }
            if (ZefTelnetNeedsRedraw(slot))
                ZefTelnetClearScreen(slot);
        }
        while (recv(client, bytes, sizeof bytes, 0) > 0) {
        }
    }
    FuzzCloseWithReset(client);
    for (int step = 0; step < 3; ++step)
        ZefTelnetServeClients();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    (void)FuzzWriteScratchFile("index.html", "<html>home</html>", 17);
    g_Http = XHttpServer::Create();
    if (g_Http == nullptr)
        std::abort();
    g_Http->AddRef(); // kept for the whole run
    g_Http->SetClientLimits(4, 200);
    if (ZefFailed(g_Http->SetPageProvider(&g_Pages)) ||
        ZefFailed(g_Http->StartAt(kLoopback, 0, FuzzScratchFolder().c_str())))
        std::abort();
    if (!ZefTelnetStartAt(kLoopback, 0) || ZefTelnetGetPort() == 0)
        std::abort();
    g_Screens[0] = ZefTelnetRegisterScreen("Commands");
    g_Screens[1] = ZefTelnetRegisterScreen("Keys");
    if (g_Screens[0] < 0 || g_Screens[1] < 0)
        std::abort();
    ZefTelnetSetActive(g_Screens[1], true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16)
        return 0;
    if ((data[0] & 1) == 0)
        HttpClient(data + 1, size - 1);
    else
        TelnetClient(data + 1, size - 1);
    if (!g_Http->IsServing() || !ZefTelnetIsStarted())
        std::abort();
    return 0;
}
