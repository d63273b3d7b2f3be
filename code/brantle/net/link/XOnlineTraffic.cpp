#include "code/brantle/net/link/XOnlineTraffic.h"

#include <atomic>

namespace {

// The link runs on the main thread; atomics keep a reader on another thread (a debug page) exact.
std::atomic<uint64_t> s_Sent{0};
std::atomic<uint64_t> s_Received{0};

} // namespace

XOnlineTraffic XOnlineGetTraffic()
{
    return {s_Sent.load(std::memory_order_relaxed), s_Received.load(std::memory_order_relaxed)};
}

void XOnlineCountSent(uint32_t bytes)
{
    s_Sent.fetch_add(bytes, std::memory_order_relaxed);
}

void XOnlineCountReceived(uint32_t bytes)
{
    s_Received.fetch_add(bytes, std::memory_order_relaxed);
}
