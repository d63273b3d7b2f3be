#pragma once
// The bytes every link machine of the process has written to and read from its sockets, counted
// as they pass (frames, handshakes and heartbeats alike): what "/SHOWNETBANDWIDTH" shows per
// second. Totals only grow; a reader keeps its own last sample.
#include <cstdint>

struct XOnlineTraffic
{
    uint64_t BytesSent = 0;
    uint64_t BytesReceived = 0;
};

XOnlineTraffic XOnlineGetTraffic();
void XOnlineCountSent(uint32_t bytes);
void XOnlineCountReceived(uint32_t bytes);
