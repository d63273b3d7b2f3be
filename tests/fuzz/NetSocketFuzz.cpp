// libFuzzer target: what a peer sends, taken in over real loopback sockets. The first input byte
// picks the transport:
// - TCP: the rest is one byte stream sent over a connection kept for the whole run; the other
//   end takes it apart into length-prefixed packets as the game does (HasPacket, then Read).
//   Every packet read is exactly the bytes sent, and a length that can never fit the receive
//   buffer stops nothing: what is left is drained and compared, so each input starts clean.
// - UDP: the rest is cut into datagrams (a length byte, then the bytes) sent to a listening
//   port; what the port hands out is the datagrams in order, longer ones dropped, with the
//   sender named.
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x0100007Fu; // 127.0.0.1, first byte lowest

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Pause()
{
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// Made once and kept for the whole run (never released: nothing of them is left for the exit
// handlers, which run after the class objects are gone).
XTcpConnection* g_Client = nullptr;
XTcpConnection* g_Server = nullptr;
XUdpPacketPort* g_Receiver = nullptr;
XUdpPacketPort* g_Sender = nullptr;
XIp4Address* g_UdpTarget = nullptr;

template <class T> T* Keep(T* object)
{
    Check(object != nullptr);
    object->AddRef();
    return object;
}

void Connect()
{
    ZefPtr<XIp4Address> address(XIp4Address::Create());
    address->Set(kLoopback, 0);
    XTcpConnection* listener = Keep(XTcpConnection::Create());
    Check(ZefSucceeded(listener->Listen(address.Get())));
    address->SetPort(listener->GetLocalPort());
    g_Client = Keep(XTcpConnection::Create());
    Check(ZefSucceeded(g_Client->Connect(address.Get())));
    for (int i = 0; i < 20000 && (g_Server == nullptr || g_Client->GetState() != XTcpConnection::kConnected); ++i) {
        if (g_Server == nullptr)
            // The fuzz run checks that hostile input is survived; this set-up or clean-up status is not what it checks.
            (void)listener->Accept(&g_Server);
        Pause();
    }
    Check(g_Server != nullptr && g_Client->GetState() == XTcpConnection::kConnected);
    (void)listener->Disconnect();
    listener->Release();

    g_Receiver = Keep(XUdpPacketPort::Create());
    g_Sender = Keep(XUdpPacketPort::Create());
    address->SetPort(0);
    Check(ZefSucceeded(g_Receiver->Listen(address.Get())));
    g_UdpTarget = Keep(XIp4Address::Create());
    g_UdpTarget->Set(kLoopback, g_Receiver->GetLocalPort());
}

void RunTcp(const uint8_t* data, size_t size)
{
    const uint32_t capacity = g_Server->GetReceiveBuffer()->GetSize() - 1;
    size_t sent = 0;
    size_t taken = 0; // bytes of the stream read back and compared
    bool draining = false;
    for (int idle = 0; idle < 20000 && taken < size;) {
        const size_t before = taken;
        if (sent < size) {
            uint32_t written = 0;
            Check(ZefSucceeded(g_Client->Write(data + sent, uint32_t(std::min<size_t>(size - sent, 4096)), &written)));
            sent += written;
        }
        uint32_t length = 0;
        while (!draining && g_Server->HasPacket(&length)) {
            std::vector<uint8_t> packet(size_t(length) + 4);
            uint32_t read = 0;
            Check(ZefSucceeded(g_Server->Read(packet.data(), uint32_t(packet.size()), &read)));
            Check(read == packet.size() && taken + read <= size);
            Check(std::memcmp(packet.data(), data + taken, read) == 0);
            taken += read;
        }
        // A packet longer than the buffer can hold never completes: the rest is plain bytes.
        if (g_Server->GetReceivedCount() >= 4 && length > capacity - 4)
            draining = true;
        // Once everything is sent, a partial packet at the end is taken as plain bytes too.
        if (draining || sent == size) {
            uint8_t bytes[1024];
            uint32_t read = 0;
            Check(ZefSucceeded(g_Server->Read(bytes, sizeof bytes, &read)));
            Check(taken + read <= size && std::memcmp(bytes, data + taken, read) == 0);
            taken += read;
        }
        idle = taken == before ? idle + 1 : 0;
        if (taken == before)
            Pause();
    }
    Check(taken == size);
    Check(g_Server->GetReceivedCount() == 0);
}

void RunUdp(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> expected;
    for (size_t at = 0; at < size;) {
        // A length byte, doubled past 127 so that datagrams beyond the port's limit come up.
        const size_t wanted = data[at] < 128 ? data[at] : size_t(data[at]) * 9;
        ++at;
        const size_t n = std::min(wanted, size - at);
        std::vector<uint8_t> datagram(data + at, data + at + n);
        at += n;
        Check(ZefSucceeded(g_Sender->Send(datagram.data(), uint32_t(datagram.size()), g_UdpTarget)));
        if (datagram.size() <= XUdpPacketPort::kMaxDatagram)
            expected.push_back(datagram);
    }
    // Loopback keeps datagrams in order; the system may still drop some, never alter them.
    size_t next = 0;
    for (int idle = 0; idle < 200 && next < expected.size();) {
        uint32_t length = 0;
        XIp4Address* sender = nullptr;
        if (ZefFailed(g_Receiver->GetPacketLength(&length)) || g_Receiver->GetPacketSender(&sender) != S_OK) {
            ++idle;
            Pause();
            continue;
        }
        idle = 0;
        Check(sender != nullptr && sender->GetAddress() == kLoopback);
        std::vector<uint8_t> datagram(length);
        uint32_t read = 0;
        Check(ZefSucceeded(g_Receiver->ReadPacket(datagram.data(), length, &read)) && read == length);
        while (next < expected.size() && expected[next] != datagram)
            ++next;
        Check(next < expected.size());
        ++next;
    }
    // Nothing is left for the next input.
    for (int i = 0; i < 200; ++i) {
        uint32_t length = 0;
        XIp4Address* sender = nullptr;
        if (ZefSucceeded(g_Receiver->GetPacketLength(&length)) && g_Receiver->GetPacketSender(&sender) == S_OK)
            (void)g_Receiver->DropPacket();
        else if (i > 10)
            break;
        else
            Pause();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    Connect();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    if (data[0] & 1)
        RunUdp(data + 1, size - 1);
    else
        RunTcp(data + 1, size - 1);
    return 0;
}
