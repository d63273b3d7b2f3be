/*
 * Feeds mixed blocks to the platform's audio queue through one reused block of memory. Start sizes
 * and allocates that block, opens the stream and fills the queue with silence; HasFreeBlock then
 * paces the caller by the bytes still queued, and CommitBlock pushes the block. A failed Start
 * leaves the same idle state as Stop, so the back end can be started again.
 */
#include "engine/sound/output/SdlBackEnd.h"

#include "engine/platform/audio/PlatAudioOutput.h"
#include "engine/sound/support/SoundMemory.h"

#include <cstring>

bool SdlBackEnd::Open(const void*, void*, bool)
{
    return PlatAudioAvailable();
}

bool SdlBackEnd::Start(int32_t channels, int32_t frames)
{
    Stop();
    if (channels < 1 || channels > 6 || frames < kOutputBlockFrames || frames > (1 << 20))
        return false;
    m_blockBytes = uint32_t(channels) * kOutputBlockFrames * sizeof(int16_t);
    m_bufferBytes = uint32_t(frames) * uint32_t(channels) * sizeof(int16_t);
    m_block = static_cast<int16_t*>(SoundDeviceAlloc(m_blockBytes));
    if (!m_block) {
        Stop();
        return false;
    }
    // The platform's own buffer is a quarter of ours, so our queue stays the larger share.
    m_output = PlatAudioOpen(kOutputRate, channels, frames / 4, m_error, sizeof(m_error));
    if (!m_output) {
        Stop();
        return false;
    }
    // Primed with a whole buffering of silence, as a stream that starts full.
    std::memset(m_block, 0, m_blockBytes);
    // Only whole blocks go in: 4480 stereo frames are 17920 bytes, or 35 blocks of 512, after
    // which HasFreeBlock answers false until a block's worth has drained.
    for (uint32_t queued = 0; queued + m_blockBytes <= m_bufferBytes; queued += m_blockBytes)
        if (!PlatAudioQueue(m_output, m_block, m_blockBytes)) {
            Stop();
            return false;
        }
    m_channels = channels;
    m_committed = 0;
    m_refused = 0;
    return true;
}

void SdlBackEnd::Stop()
{
    PlatAudioClose(m_output);
    m_output = nullptr;
    SoundDeviceFree(m_block);
    m_block = nullptr;
    m_blockBytes = 0;
    m_bufferBytes = 0;
    m_channels = 0;
}

bool SdlBackEnd::HasFreeBlock()
{
    return m_output && PlatAudioQueuedBytes(m_output) + m_blockBytes <= m_bufferBytes;
}

void SdlBackEnd::CommitBlock()
{
    if (!m_output)
        return;
    if (PlatAudioQueue(m_output, m_block, m_blockBytes))
        ++m_committed;
    else
        ++m_refused;
}
