/*
 * Stands in for a device with one block of memory and a frame counter: the mixer writes into the
 * same block again and again and nothing reads it here.
 */
#include "engine/sound/output/NullBackEnd.h"

#include "engine/sound/support/SoundMemory.h"

#include <cstring>

bool NullBackEnd::Start(int32_t channels, int32_t frames)
{
    Stop();
    if (channels < 1 || channels > 6 || frames < kOutputBlockFrames)
        return false;
    size_t bytes = size_t(channels) * kOutputBlockFrames * sizeof(int16_t);
    m_block = static_cast<int16_t*>(SoundDeviceAlloc(bytes));
    if (!m_block)
        return false;
    std::memset(m_block, 0, bytes);
    m_frames = frames;
    m_counter = 0;
    return true;
}

void NullBackEnd::Stop()
{
    SoundDeviceFree(m_block);
    m_block = nullptr;
    m_frames = 0;
    m_counter = 0;
}

bool NullBackEnd::HasFreeBlock()
{
    // With four blocks of buffering this answers true four times, then false once, which also
    // rewinds the counter.
    if (m_block && m_counter < m_frames) {
        m_counter += kOutputBlockFrames;
        return true;
    }
    m_counter = 0;
    return false;
}
