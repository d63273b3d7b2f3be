// libFuzzer target: the network's byte ring and packet queue driven by arbitrary operations
// (each input byte picks one, the next bytes give its sizes and data). Both are checked against
// a plain model after every step: the bytes come out as they went in, counts and free space
// agree, and no view reaches beyond what is stored.
#include "engine/kernel/net/XCircularBuffer.h"
#include "engine/kernel/net/XPacketBuffer.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// The input read front to back; zeros once it is used up.
class Input
{
public:
    // The caller's buffer is not copied, so data must stay alive as long as this reader.
    Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool More() const { return m_At < m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    // The remainder keeps the result from 0 to limit inclusive: with limit 9000, a pair of bytes
    // making 9001 gives 0. Used-up input gives 0 as well.
    uint32_t Size(uint32_t limit) { return (uint32_t(Byte()) << 8 | Byte()) % (limit + 1); }
    // The vector always has n bytes; those past the end of the input are zeros, so a short input
    // can still ask for a large block.
    std::vector<uint8_t> Bytes(uint32_t n)
    {
        std::vector<uint8_t> bytes(n);
        for (uint8_t& b : bytes)
            b = Byte();
        return bytes;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One byte of the ring's size never counts as free: a ring of size 11 holding 4 bytes must report
// 6 free, and a ring of size 1 has no room at all.
void CheckRing(XCircularBuffer* ring, const std::deque<uint8_t>& model)
{
    Check(ring->GetStoredCount() == model.size());
    Check(ring->GetFreeSpace() == ring->GetSize() - 1 - model.size());
    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    ring->GetReadView(&first, &firstLength, &second, &secondLength);
    // Compared before the loops, because they index the model without a bounds check. The second
    // span carries on in the model where the first one ends.
    Check(firstLength + secondLength == model.size());
    for (uint32_t i = 0; i < firstLength; ++i)
        Check(first[i] == model[i]);
    for (uint32_t i = 0; i < secondLength; ++i)
        Check(second[i] == model[firstLength + i]);
}

void RunRing(Input& in)
{
    ZefPtr<XCircularBuffer> ring(XCircularBuffer::Create());
    std::deque<uint8_t> model;
    for (int step = 0; step < 512 && in.More(); ++step) {
        switch (in.Byte() % 5) {
        case 0: { // a new, small block
            // Sizes run from 1 to 4097, while writes go up to 9000, so blocks that don't fit are
            // common after this step.
            const uint32_t size = 1 + in.Size(4096);
            ring->Reset(size);
            model.clear();
            break;
        }
        case 1: {
            const std::vector<uint8_t> bytes = in.Bytes(in.Size(9000));
            uint32_t written = 0;
            const ZefResult r = ring->Write(bytes.data(), uint32_t(bytes.size()), &written);
            // A write may take only part of the block, but then it must not return S_OK. The model
            // gains just the bytes reported as written.
            Check(written <= bytes.size() && (r == S_OK) == (written == bytes.size()));
            model.insert(model.end(), bytes.begin(), bytes.begin() + written);
            break;
        }
        case 2: {
            const uint32_t n = in.Size(9000);
            // Asking for more than is stored empties the ring and returns 1: with 10 bytes stored,
            // Consume(15) gives 1 and leaves none.
            const bool fewer = n > model.size();
            Check(ring->Consume(n) == (fewer ? 1 : 0));
            model.erase(model.begin(), model.begin() + std::min<size_t>(n, model.size()));
            break;
        }
        default: {
            const uint32_t n = in.Size(9000);
            // Odd sizes remove what they read and even sizes only look, so after an even read the
            // closing CheckRing expects the ring unchanged.
            const bool consume = (n & 1) != 0;
            std::vector<uint8_t> out(n);
            uint32_t read = 0;
            const int fewer = ring->Read(out.data(), n, &read, consume);
            Check(read == std::min<size_t>(n, model.size()) && fewer == (read < n ? 1 : 0));
            Check(std::equal(out.begin(), out.begin() + read, model.begin()));
            if (consume)
                model.erase(model.begin(), model.begin() + read);
            break;
        }
        }
        CheckRing(ring.Get(), model);
    }
}

// Unlike the ring's writes, a packet goes in whole or not at all. The stored total follows the
// payload bytes of the queued packets, for the free space check after each step.
void RunPackets(Input& in)
{
    ZefPtr<XPacketBuffer> packets(XPacketBuffer::Create());
    std::deque<std::vector<uint8_t>> model;
    size_t stored = 0;
    for (int step = 0; step < 512 && in.More(); ++step) {
        switch (in.Byte() % 4) {
        case 0: {
            const std::vector<uint8_t> bytes = in.Bytes(in.Size(3000));
            // Taken before AddPacket, which changes the free space. An empty packet always fits
            // and still counts as one packet.
            const bool fits = packets->GetFreeSpace() >= bytes.size();
            Check((packets->AddPacket(bytes.data(), uint32_t(bytes.size()), nullptr) == S_OK) == fits);
            if (fits) {
                model.push_back(bytes);
                stored += bytes.size();
            }
            break;
        }
        case 1:
            // The model is popped only after this comparison, which needs to know whether a packet
            // was waiting before the call.
            Check((packets->DropPacket() == S_OK) == !model.empty());
            if (!model.empty()) {
                stored -= model.front().size();
                model.pop_front();
            }
            break;
        case 2: {
            const uint32_t n = in.Size(3000);
            const bool consume = (n & 1) != 0;
            std::vector<uint8_t> out(n);
            uint32_t read = 0;
            Check((packets->ReadPacket(out.data(), n, &read, consume) == S_OK) == !model.empty());
            // This leaves only the switch, so the checks below still run on the empty queue.
            if (model.empty())
                break;
            Check(read == std::min<size_t>(n, model.front().size()));
            Check(std::equal(out.begin(), out.begin() + read, model.front().begin()));
            // Consuming removes the whole front packet even when the read was short: reading 5
            // bytes of a 10-byte packet takes all 10 off the total.
            if (consume) {
                stored -= model.front().size();
                model.pop_front();
            }
            break;
        }
        default:
            packets->Reset();
            model.clear();
            stored = 0;
            break;
        }
        Check(packets->GetPacketCount() == model.size());
        // An empty queue and an empty front packet both give length 0; the packet count tells them
        // apart.
        Check(packets->GetPacketLength() == (model.empty() ? 0 : model.front().size()));
        Check(packets->GetFreeSpace() == XCircularBuffer::kDefaultSize - 1 - stored);
        const uint8_t* first = nullptr;
        const uint8_t* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        // The view covers the front packet alone, in two spans. With no packet it must not return
        // S_OK, and both lengths must add up to 0.
        Check((packets->GetReadView(&first, &firstLength, &second, &secondLength) == S_OK) == !model.empty());
        Check(firstLength + secondLength == packets->GetPacketLength());
        for (uint32_t i = 0; i < firstLength; ++i)
            Check(first[i] == model.front()[i]);
        for (uint32_t i = 0; i < secondLength; ++i)
            Check(second[i] == model.front()[firstLength + i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    Input in(data, size);
    // The first byte's low bit picks the target, even for the ring and odd for the packets;
    // operations start at the second byte. Empty input reads as 0 and runs the ring for no steps.
    if ((in.Byte() & 1) == 0)
        RunRing(in);
    else
        RunPackets(in);
    return 0;
}
