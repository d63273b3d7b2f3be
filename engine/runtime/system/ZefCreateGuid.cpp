#include "engine/runtime/system/ZefCreateGuid.h"

#include "engine/platform/time/PlatClock.h"

#include <mutex>
#include <random>

namespace {

// 100-nanosecond units between 1582-10-15 (the GUID epoch) and 1970-01-01.
constexpr uint64_t kGuidEpochToUnix = 0x01B21DD213814000ull;

struct GuidState
{
    bool ready = false;
    uint8_t node[6] = {};
    uint16_t clockSequence = 0;
    uint64_t lastStamp = 0;
};

// A node drawn at random once per run, marked with the multicast bit as version-1 GUIDs allow
// for nodes that are not a network card's address. Nothing in it identifies the machine, and
// two runs (or two processes) get different nodes.
void MakeNode(uint8_t node[6])
{
    std::random_device device;
    const uint64_t bits = (uint64_t(device()) << 32) ^ device();
    for (int i = 0; i < 6; ++i)
        node[i] = uint8_t(bits >> (8 * i));
    node[0] |= 0x01;
}

std::mutex g_Lock;
GuidState g_State;
ZefGuidClock g_Clock = nullptr;

} // namespace

ZefResult ZefCreateGuid(ZefGuid* out)
{
    if (!out)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(g_Lock);
    if (!g_State.ready) {
        MakeNode(g_State.node);
        // Chosen once per run; a fresh sequence guards against a clock set back between runs.
        std::random_device device;
        g_State.clockSequence = uint16_t(device());
        g_State.ready = true;
    }
    // Never repeat a stamp within the process, even when the clock stalls or steps back.
    uint64_t now = (g_Clock ? g_Clock() : PlatRealtimeMicroseconds()) * 10u + kGuidEpochToUnix;
    uint64_t stamp = now > g_State.lastStamp ? now : g_State.lastStamp + 1;
    g_State.lastStamp = stamp;

    out->Data1 = uint32_t(stamp);
    out->Data2 = uint16_t(stamp >> 32);
    out->Data3 = uint16_t(((stamp >> 48) & 0x0FFFu) | 0x1000u);
    out->Data4[0] = uint8_t(((g_State.clockSequence >> 8) & 0x3Fu) | 0x80u);
    out->Data4[1] = uint8_t(g_State.clockSequence & 0xFFu);
    for (int i = 0; i < 6; ++i)
        out->Data4[2 + i] = g_State.node[i];
    return S_OK;
}

void ZefSetGuidClock(ZefGuidClock clock)
{
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Clock = clock;
}
