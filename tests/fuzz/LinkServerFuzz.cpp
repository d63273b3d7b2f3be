// libFuzzer target: what a hostile client sends the link server once it is connected. The input
// is cut into payloads (a length byte, then that many bytes), each sent as one frame: requests to
// add or withdraw channels and packets to relay. The server keeps its limits, relays nothing the
// client does not own, and ends when asked.
#include "tests/code/brantle/net/link/LinkScriptedPeer.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void LinkServerFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        FuzzStartQuietly();
        LinkQuietLog();
        LinkScriptedSettings();
        return true;
    }();
    (void)started;
    LinkScriptedServer peer;
    LinkServerFuzzCheck(peer.Start());
    for (size_t at = 0; at < size;) {
        const size_t length = data[at++];
        const size_t take = length <= size - at ? length : size - at;
        if (take > 0)
            peer.Feed(std::vector<uint8_t>(data + at, data + at + take));
        at += take;
    }
    peer.Update(8);
    LinkServerFuzzCheck(peer.Server->GetChannelCount() <= XOnlineServer::kMaxChannels);
    peer.Server->Close();
    for (int i = 0; i < 16 && !peer.Server->IsState(XOnlineObject::kStateDead); ++i)
        peer.Update(1);
    LinkServerFuzzCheck(peer.Server->IsState(XOnlineObject::kStateDead));
    return 0;
}
