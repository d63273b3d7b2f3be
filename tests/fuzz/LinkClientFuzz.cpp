// libFuzzer target: what a hostile server sends a link client once it is connected. The input is
// cut into payloads (a length byte, then that many bytes), each sent as one frame: server
// commands, routed packets and anything else. Every packet a channel receives is released; the
// client never reads past a payload, never holds more than its 32 channels, and ends when asked.
#include "code/brantle/net/link/XOnlineMachine.h"
#include "tests/code/brantle/net/link/LinkScriptedPeer.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void LinkClientFuzzCheck(bool condition)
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
    LinkScriptedClient peer;
    LinkClientFuzzCheck(peer.Start());
    for (size_t at = 0; at < size;) {
        const size_t length = data[at++];
        const size_t take = length <= size - at ? length : size - at;
        if (take > 0)
            peer.Feed(std::vector<uint8_t>(data + at, data + at + take));
        at += take;
    }
    for (int round = 0; round < 8; ++round) {
        peer.Update(1);
        for (size_t c = 0; c < peer.Client->GetChannelCount(); ++c) {
            XOnlineChannel* channel = peer.Client->GetChannel(c);
            XOnlineChannel* source = nullptr;
            const uint8_t* bytes = nullptr;
            uint32_t length = 0;
            if (channel->Receive(&source, &bytes, &length)) {
                LinkClientFuzzCheck(source != nullptr && bytes != nullptr && length <= XOnlineMachine::kMaxPayload);
                channel->ReleasePacket();
            }
        }
    }
    LinkClientFuzzCheck(peer.Client->GetChannelCount() <= XOnlineClient::kMaxChannels);
    peer.Client->Close();
    for (int i = 0; i < 16 && !peer.Client->IsState(XOnlineObject::kStateDead); ++i)
        peer.Update(1);
    LinkClientFuzzCheck(peer.Client->IsState(XOnlineObject::kStateDead));
    return 0;
}
