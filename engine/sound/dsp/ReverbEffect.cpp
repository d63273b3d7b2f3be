/*
 * Adds voice blocks into the shared send block, at a fixed gain or along a linear ramp. The split
 * forms divide the gain by the block count, so several channels together weigh as much as one.
 * Mixing only accumulates, so ClearSend has to run before each new block; m_HasInput records
 * whether anything was sent since then.
 */
#include "engine/sound/dsp/ReverbEffect.h"

#include <cstring>

namespace {
inline int32_t SendWrapAdd(int32_t a, int32_t b)
{
    // Unsigned addition wraps, where signed overflow would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void SendAdd(int32_t* send, const int16_t* x, uint32_t gain)
{
    const int32_t g = int16_t(uint16_t(gain > 32767 ? 32767 : gain));
    for (int n = 0; n < ReverbEffect::kBlock; ++n)
        send[n] = SendWrapAdd(send[n], ((int32_t(x[n]) * g) >> 16) * 2);
}

void SendAddRamp(int32_t* send, const int16_t* x, uint32_t startGain, int32_t step)
{
    int32_t lane[4];
    for (int k = 0; k < 4; ++k)
        lane[k] = int16_t(uint16_t(uint32_t(startGain) + uint32_t(k * step)));
    // Each lane moves by four steps because the lanes start one step apart: start 1000 and step 10
    // give 1000, 1010, 1020, 1030, then 1040.
    const int32_t step4 = int16_t(uint16_t(uint32_t(4 * step)));
    for (int n = 0; n < ReverbEffect::kBlock; n += 4) {
        for (int k = 0; k < 4; ++k) {
            send[n + k] = SendWrapAdd(send[n + k], ((int32_t(x[n + k]) * lane[k]) >> 16) * 2);
            const int32_t g = lane[k] + step4;
            lane[k] = g > 32767 ? 32767 : (g < -32768 ? -32768 : g);
        }
    }
}
} // namespace

void ReverbEffect::ClearSend()
{
    m_HasInput = false;
    std::memset(m_Send, 0, sizeof(m_Send));
}

void ReverbEffect::MixSend(const int16_t* block, uint32_t gain)
{
    if (gain == 0)
        return;
    m_HasInput = true;
    SendAdd(m_Send, block, gain);
}

void ReverbEffect::MixSendRamp(const int16_t* block, uint32_t startGain, int32_t step)
{
    m_HasInput = true;
    SendAddRamp(m_Send, block, startGain, step);
}

void ReverbEffect::MixSendSplit(const int16_t* blocks, uint32_t count, uint32_t gain)
{
    count = count == 0 ? 1 : (count > kMaxSendBlocks ? kMaxSendBlocks : count);
    // The division rounds down, so a gain of 5 over 6 blocks is 0 and leaves m_HasInput alone.
    const uint32_t g = gain / count;
    if (g == 0)
        return;
    m_HasInput = true;
    for (uint32_t c = 0; c < count; ++c)
        SendAdd(m_Send, blocks + c * kBlock, g);
}

void ReverbEffect::MixSendSplitRamp(const int16_t* blocks, uint32_t count, uint32_t startGain, int32_t step)
{
    count = count == 0 ? 1 : (count > kMaxSendBlocks ? kMaxSendBlocks : count);
    m_HasInput = true;
    const uint32_t g = startGain / count;
    // The cast keeps the division signed; with an unsigned count a falling step would turn into a
    // huge positive one.
    const int32_t s = step / int32_t(count);
    for (uint32_t c = 0; c < count; ++c)
        SendAddRamp(m_Send, blocks + c * kBlock, g, s);
}
