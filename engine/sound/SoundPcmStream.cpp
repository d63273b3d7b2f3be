/*
 * Plays the caller's samples through a ring of blocks queued on a 2-D source. Write copies samples
 * into the next free block and queues it; OnBufferDone frees the block when the source gives it
 * back and counts its frames as played. Writing, pausing and volume changes take the manager's
 * lock, which the update thread holds while it runs the runtime. After Detach there is no source
 * left: Write takes nothing, but the played count can still be read.
 */
#include "engine/sound/SoundPcmStream.h"

#include "engine/sound/SoundAudioManager.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/core/SoundSource.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundTicks.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// A block holds the frames of one part in kBlocksPerSecond of a second. The minimum of one frame
// keeps a low rate from giving empty blocks.
SoundPcmStream::SoundPcmStream(SoundAudioManager& manager, uint32_t rate, uint32_t channels)
    : m_manager(&manager), m_rate(rate), m_channels(channels),
      m_blockFrames(std::max<uint32_t>(1, rate / kBlocksPerSecond))
{
}

SoundPcmStream::~SoundPcmStream()
{
    if (m_manager == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_manager->Lock());
    // The source goes before the blocks do, since its queued buffers point into their sample
    // memory.
    ReleaseSource();
    m_manager->ForgetStream(this);
}

bool SoundPcmStream::Start()
{
    // A stream with a source cannot be started again, which would lose the first source.
    if (m_manager == nullptr || m_source != nullptr || m_channels < 1 || m_channels > 2)
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_manager->Lock());
    SoundSystem* system = m_manager->System();
    if (system == nullptr || !system->IsRunning())
        return false;
    SoundCore& core = system->Core();
    m_source = core.NewSource2D(system->Default2DFlags());
    SoundCheckResult();
    if (m_source == nullptr)
        return false;
    if (!m_source->InitQueue(kBlocks, &SoundPcmStream::OnBufferDone, this)) {
        SoundCheckResult();
        ReleaseSource();
        return false;
    }
    // Blocks get their full size once, so Write does not resize them and pointers already queued
    // stay valid.
    for (Block& block : m_blocks)
        block.Samples.assign(size_t(m_blockFrames) * m_channels, 0);
    // Applies a volume that was set before there was a source.
    m_source->SetVolume(m_volume);
    return true;
}

void SoundPcmStream::ReleaseSource()
{
    if (m_source == nullptr)
        return;
    SoundSource* source = m_source;
    source->Detach(); // hands every queued block back
    m_source = nullptr;
    if (SoundSystem* system = m_manager->System())
        system->Core().ReleaseSource2D(source);
}

void SoundPcmStream::Detach()
{
    // Has to come before m_manager is cleared, because ReleaseSource reaches the runtime through
    // it.
    ReleaseSource();
    m_manager = nullptr;
}

void SoundPcmStream::OnBufferDone(SoundSource*, const SoundSourceQueueSnapshot& queue, void* user)
{
    auto* stream = static_cast<SoundPcmStream*>(user);
    if (queue.LastReleased == nullptr) {
        // The queue was emptied as a whole: what it held was not played.
        for (Block& block : stream->m_blocks)
            block.Queued = false;
        return;
    }
    // Owner is the block address Write put in the buffer.
    auto* block = static_cast<Block*>(const_cast<void*>(queue.LastReleased->Owner));
    // The Queued test keeps a block that was already freed from being counted as played.
    if (block != nullptr && block->Queued) {
        block->Queued = false;
        stream->m_played += block->Frames;
    }
}

// Returns the frames taken, which may be fewer than given; the caller offers the rest again later.
// With blocks of 100 frames, 250 frames fill blocks of 100, 100 and 50, and the short one still
// uses up a whole block.
uint32_t SoundPcmStream::Write(const int16_t* samples, uint32_t frames)
{
    if (m_manager == nullptr || samples == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_manager->Lock());
    if (m_source == nullptr)
        return 0;
    uint32_t taken = 0;
    while (taken < frames) {
        Block& block = m_blocks[m_next];
        if (block.Queued)
            break; // every block is queued: enough is waiting
        block.Frames = std::min(frames - taken, m_blockFrames);
        std::memcpy(block.Samples.data(), samples + size_t(taken) * m_channels,
                    size_t(block.Frames) * m_channels * sizeof(int16_t));
        SoundSourceBuffer shape;
        shape.Data = reinterpret_cast<const uint8_t*>(block.Samples.data());
        shape.Format = 1; // signed 16-bit
        shape.Channels = m_channels;
        shape.Rate = m_rate;
        // Length is in bytes: 441 stereo frames make 441 * 2 * 2 = 1764.
        shape.Length = block.Frames * m_channels * uint32_t(sizeof(int16_t));
        shape.Owner = &block;
        // On failure the block stays free and m_next does not move, so the next Write fills the
        // same block again.
        if (!m_source->QueueBuffer(shape, 0, 0)) {
            SoundCheckResult();
            break;
        }
        block.Queued = true;
        m_next = (m_next + 1) % kBlocks;
        taken += block.Frames;
    }
    // A source that ran dry (or never began) plays on with what came; a paused one waits.
    if (taken > 0 && !m_paused && !m_source->IsActive() && !m_source->Play(true))
        SoundCheckResult();
    return taken;
}

uint64_t SoundPcmStream::GetPlayedFrames()
{
    if (m_manager == nullptr)
        return m_played;
    // The lock is needed because OnBufferDone may be adding to the count during an update; a
    // detached stream has no source to do so.
    std::lock_guard<std::recursive_mutex> hold(m_manager->Lock());
    return m_played;
}

void SoundPcmStream::Pause(bool on)
{
    if (m_manager == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_manager->Lock());
    if (m_source == nullptr || on == m_paused)
        return;
    // Set even when the source is idle, so that a Write during the pause queues its blocks without
    // starting playback.
    m_paused = on;
    if (on) {
        if (m_source->IsActive())
            m_source->Stop();
    } else if (m_source->QueuedCount() > 0 && !m_source->IsActive() && !m_source->Play(true)) {
        SoundCheckResult();
    }
}

void SoundPcmStream::SetVolume(float gain)
{
    // Outside 0 to 1 (or not a number) is taken as the nearest end: a stream never plays louder
    // than written.
    const float clamped = gain >= 1.0f ? 1.0f : gain > 0.0f ? gain : 0.0f;
    const int32_t volume = SoundGainToMillibels(clamped);
    if (m_manager == nullptr) {
        m_volume = volume;
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(m_manager->Lock());
    // Kept even without a source, for Start to apply.
    m_volume = volume;
    if (m_source != nullptr)
        m_source->SetVolume(volume);
}
