// libFuzzer target: what a peer of the online link sends after the handshake, taken in by a link
// machine over a scripted connection. The first byte picks the stream transform (bit 0) and how
// the bytes arrive (bit 1: one at a time, else at once). Every data frame handed out holds 1 to
// 4092 bytes; a broken frame ends the machine, never a read past its buffer or a hang.
#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/link/XOnlineMachine.h"
#include "tests/code/brantle/net/link/LinkTestSupport.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void LinkMachineFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

void LinkMachineFuzzDrain(XOnlineMachine* machine)
{
    machine->Update();
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    for (int i = 0; i < 64 && machine->Receive(&data, &length); ++i) {
        LinkMachineFuzzCheck(length >= 1 && length <= XOnlineMachine::kMaxPayload && data != nullptr);
        machine->ReleaseFrame();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        FuzzStartQuietly();
        LinkQuietLog();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    XOnlineMachineSettings settings;
    XOnlineMachine::GetDefaultMachineSettings(&settings);
    settings.FlushIntervalMs = 0;
    settings.CloseLingerMs = 0;
    settings.CleanUpTimeoutMs = 0;
    settings.TransformDisabled = (data[0] & 1) != 0 ? 0 : 1;
    XOnlineMachine::SetMachineSettings(settings);
    ZefPtr<LinkTestConnection> connection = LinkTestConnection::Create();
    connection->m_FakeState = XTcpConnection::kConnected;
    ZefPtr<XOnlineMachine> machine = XOnlineMachine::Create();
    machine->Setup(nullptr, nullptr, connection.Get());
    machine->Open();
    // The peer's key value is 1, so the shared key is 1 whatever this end's private number: the
    // peer's side of the transform can be played here.
    std::vector<uint8_t> handshake = LinkPeerHandshake("peer", settings.ApplicationTag);
    const size_t plain = 260 + 33;
    std::vector<uint8_t> stream(data + 1, data + size);
    if (settings.TransformDisabled == 0) {
        uint8_t one[XOnlineKey::kByteCount] = {1};
        ZefPtr<XOnlineKey> shared = XOnlineKey::Create();
        shared->Set(one);
        uint32_t state = shared->GetTransformStart();
        state = shared->Encode(handshake.data() + plain, handshake.data() + plain, handshake.size() - plain, state);
        (void)shared->Encode(stream.data(), stream.data(), stream.size(), state);
    }
    connection->Feed(handshake);
    for (int i = 0; i < 16 && !machine->IsState(XOnlineObject::kStateOpen); ++i)
        machine->Update();
    LinkMachineFuzzCheck(machine->IsState(XOnlineObject::kStateOpen));
    if ((data[0] & 2) != 0) {
        for (size_t i = 0; i < stream.size(); ++i) {
            connection->Feed(&stream[i], 1);
            LinkMachineFuzzDrain(machine.Get());
        }
    } else {
        connection->Feed(stream);
    }
    for (int i = 0; i < 8; ++i)
        LinkMachineFuzzDrain(machine.Get());
    // Whatever came, the machine ends when asked.
    machine->Close();
    for (int i = 0; i < 8 && !machine->IsState(XOnlineObject::kStateDead); ++i)
        machine->Update();
    LinkMachineFuzzCheck(machine->IsState(XOnlineObject::kStateDead));
    return 0;
}
