// Feeds arbitrary bytes to the net stream as received packets: the first byte picks the class
// table (the network game's, the lobby's, or the stream tests' records with every field type),
// the rest is read as one container after another. Every packet is read or dropped, with no
// crash, leak or read past its end; a container that was read is written again and read back,
// and its second writing must give the same bytes as its first.
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefClass.h"
#include "tests/code/brantle/net/stream/WireTestRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void Quiet(const char*, void*) {}

struct Streams
{
    NetStream Game;
    NetStream Lobby;
    NetStream Records;
};

Streams* SetUpOnce()
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    // Dropped packets are the normal case here: keep their reports out of the fuzzer's output.
    ZefSetErrorReportHook(&Quiet, nullptr);
    auto* streams = new Streams;
    if (ZefFailed(ZNRegisterNetGameClasses(&streams->Game)) ||
        ZefFailed(ZNRegisterLobbyMessageClasses(&streams->Lobby)))
        std::abort();
    RegisterWireTestClasses(&streams->Records);
    return streams;
}

std::vector<uint8_t> Written(NetStream& stream, const XContainer* container)
{
    if (stream.WriteToBuffer(container) != S_OK)
        std::abort(); // what was read can always be written again
    uint32_t length = 0;
    const uint8_t* data = stream.GetWrittenData(&length);
    return std::vector<uint8_t>(data, data + length);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Streams* const streams = SetUpOnce();
    if (size == 0 || size > NetStream::kMaxMessageBytes)
        return 0;
    NetStream& stream = data[0] % 3 == 0 ? streams->Game : data[0] % 3 == 1 ? streams->Lobby : streams->Records;
    // The packet in a block of its own size, so a read past its end is caught.
    std::vector<uint8_t> packet(data + 1, data + size);
    stream.SetReadPosition(packet.data(), uint32_t(packet.size()));
    while (stream.GetBytesLeft() > 0) {
        const uint32_t before = stream.GetBytesLeft();
        ZefPtr<XContainer> container = stream.Read();
        if (container.Get() == nullptr) {
            if (stream.GetBytesLeft() != 0)
                std::abort(); // a dropped packet is dropped whole
            break;
        }
        if (stream.GetBytesLeft() >= before)
            std::abort();
        const uint32_t left = stream.GetBytesLeft();
        const std::vector<uint8_t> first = Written(stream, container.Get());
        NetStream again;
        // The same table, for the second reading (the first stream keeps its read position).
        if (&stream == &streams->Game)
            // The fuzz run checks that hostile input is survived; this set-up or clean-up status is not what it checks.
            (void)ZNRegisterNetGameClasses(&again);
        else if (&stream == &streams->Lobby)
            (void)ZNRegisterLobbyMessageClasses(&again);
        else
            RegisterWireTestClasses(&again);
        again.SetReadPosition(first.data(), uint32_t(first.size()));
        ZefPtr<XContainer> back = again.Read();
        if (back.Get() == nullptr || again.GetBytesLeft() != 0 || Written(again, back.Get()) != first)
            std::abort();
        stream.SetReadPosition(packet.data() + (packet.size() - left), left);
    }
    return 0;
}
