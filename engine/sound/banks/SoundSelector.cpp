/*
 * Picks entry indices from 0 to count - 1 and supplies the random numbers for it. Create maps a
 * mode to a kind and resets the selector; Next then reads and moves m_index, which is the last
 * pick for Sequential and NoRepeat, the place in m_order for Shuffle, and unused for Random. The
 * draws share one atomic state, so each selector's draws shift those of the others.
 */
#include "engine/sound/banks/SoundSelector.h"

#include "engine/sound/support/SoundMemory.h"

#include <atomic>
#include <cmath>

namespace {
// The runtime's own generator in the C library's range (0..32767): drawing from the shared C
// generator would move the seeds other code takes from it, so playing a sound could change them.
std::atomic<uint32_t> s_SoundRandomState{12345};

int32_t SoundRandomNext()
{
    uint32_t state = s_SoundRandomState.load(std::memory_order_relaxed);
    uint32_t next;
    // When another thread got in between, the exchange reloads state and the step is computed
    // again, so no two callers take the same step.
    do
        next = state * 1103515245u + 12345u;
    while (!s_SoundRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return int32_t((next >> 16) & 0x7FFF);
}
} // namespace

void SoundRandomSeed(uint32_t seed)
{
    s_SoundRandomState.store(seed, std::memory_order_relaxed);
}

int32_t SoundRandomRange(int32_t a, int32_t b)
{
    // The two ends get half the share of the values between: for 0 to 2, draws up to 8191 give 0,
    // 8192 to 24575 give 1, the rest 2.
    double value = double(a) + double(SoundRandomNext()) * (double(b) - double(a)) / 32767.0;
    return int32_t(std::lround(value));
}

float SoundRandomSpread(float spread)
{
    if (spread == 0.0f)
        return 0.0f;
    return -spread + float(SoundRandomNext()) * 2.0f * spread / 32767.0f;
}

SoundSelector* SoundSelector::Create(int32_t mode, int32_t count)
{
    if (count <= 0)
        return nullptr;
    Kind kind;
    switch (mode) {
    case 3:
    case -1:
        kind = Kind::Sequential;
        break;
    case 1:
    case -3:
        kind = Kind::NoRepeat;
        break;
    case 2:
    case -2:
        kind = Kind::Shuffle;
        break;
    case 0:
    case 4:
    case -4:
        kind = Kind::Random;
        break;
    default:
        return nullptr;
    }
    SoundSelector* selector = SoundNew<SoundSelector>(kind, count);
    // Only Shuffle can fail here, when there is no memory for its order.
    if (selector && !selector->Reset()) {
        Destroy(selector);
        return nullptr;
    }
    return selector;
}

void SoundSelector::Destroy(SoundSelector* selector)
{
    SoundDelete(selector);
}

SoundSelector::~SoundSelector()
{
    SoundFree(m_order);
}

bool SoundSelector::Reset()
{
    switch (m_kind) {
    case Kind::Sequential:
        // One step before the start: the first Next wraps round to 0.
        m_index = m_count - 1;
        return true;
    case Kind::NoRepeat:
        // Matches no entry, so the first pick is free.
        m_index = -1;
        return true;
    case Kind::Shuffle:
        if (!m_order)
            m_order = static_cast<int32_t*>(SoundAlloc(sizeof(int32_t) * size_t(m_count)));
        if (!m_order)
            return false;
        for (int32_t i = 0; i < m_count; ++i)
            m_order[i] = i;
        m_index = 0;
        return true;
    case Kind::Random:
        return true;
    }
    return true;
}

int32_t SoundSelector::Next()
{
    switch (m_kind) {
    case Kind::Sequential:
        m_index = m_index + 1 >= m_count ? 0 : m_index + 1;
        return m_index;
    case Kind::NoRepeat: {
        int32_t pick = SoundRandomRange(0, m_count - 1);
        // With a single entry a repeat is unavoidable, and without the count test this would spin
        // forever.
        while (m_count > 1 && pick == m_index)
            pick = SoundRandomRange(0, m_count - 1);
        m_index = pick;
        return pick;
    }
    case Kind::Shuffle:
        if (m_index >= m_count) {
            // Swapping keeps each index in the array exactly once, so a pass plays each entry
            // once. The last of one pass may still come first in the next.
            for (int32_t i = 0; i < m_count; ++i) {
                int32_t j = SoundRandomRange(0, m_count - 1);
                int32_t t = m_order[i];
                m_order[i] = m_order[j];
                m_order[j] = t;
            }
            m_index = 0;
        }
        return m_order[m_index++];
    case Kind::Random:
        return SoundRandomRange(0, m_count - 1);
    }
    return 0;
}
