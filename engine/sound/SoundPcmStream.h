#pragma once
// A stream of sound the program writes as it goes (a movie's sound track) played on one 2-D
// source of the runtime: each write fills blocks of a ring that the source plays back to back
// through its queue, and each block played comes back for more. What has been played is counted
// from the blocks the source hands back, so a writer can time itself by it. Every call takes the
// audio manager's lock; the source's callbacks come under it from the update.
#include "engine/kernel/app/XAudioManager.h"

#include <cstdint>
#include <vector>

class SoundAudioManager;
struct SoundSource;
struct SoundSourceQueueSnapshot;

class SoundPcmStream final : public XAudioStream
{
public:
    static constexpr uint32_t kBlocks = 16;
    // A block holds a twentieth of a second.
    static constexpr uint32_t kBlocksPerSecond = 20;

    SoundPcmStream(SoundAudioManager& manager, uint32_t rate, uint32_t channels);
    ~SoundPcmStream() override;
    SoundPcmStream(const SoundPcmStream&) = delete;
    SoundPcmStream& operator=(const SoundPcmStream&) = delete;

    // Takes a source of the running runtime; false (silent) without one.
    bool Start();
    uint32_t Write(const int16_t* samples, uint32_t frames) override;
    uint64_t GetPlayedFrames() override;
    void Pause(bool on) override;
    void SetVolume(float gain) override;
    // The runtime is going: the source goes back now and the stream takes nothing more.
    void Detach();

    uint32_t Rate() const { return m_rate; }
    uint32_t Channels() const { return m_channels; }
    // The runtime's source it plays on (none before Start or after Detach).
    const SoundSource* Source() const { return m_source; }

private:
    struct Block
    {
        std::vector<int16_t> Samples;
        uint32_t Frames = 0;
        bool Queued = false;
    };
    static void OnBufferDone(SoundSource* source, const SoundSourceQueueSnapshot& queue, void* user);
    void ReleaseSource();

    SoundAudioManager* m_manager;
    SoundSource* m_source = nullptr;
    uint32_t m_rate;
    uint32_t m_channels;
    uint32_t m_blockFrames;
    Block m_blocks[kBlocks];
    uint32_t m_next = 0; // blocks are handed back in the order they were queued
    uint64_t m_played = 0;
    bool m_paused = false;
    int32_t m_volume = 0; // millibels
};
