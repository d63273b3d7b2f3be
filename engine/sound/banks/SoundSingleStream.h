#pragma once
// One sample read from its bank's file while it plays: a read-ahead ring over the sample's bytes
// and two buffers used in turn for the blocks handed to the channel. A block that is late is
// covered by 1024 bytes of silence, so playback never gaps.
#include "engine/sound/banks/SoundReadAheadRing.h"
#include "engine/sound/banks/SoundSample.h"
#include "engine/sound/banks/SoundSampleBuffer.h"

#include <cstdint>

class SoundFile;
class SoundPoolList;

// 1024 bytes of silence (and 16 to spare, for the mixer's aligned reads) of either sample format.
const uint8_t* SoundSilenceBlock(uint32_t format);
constexpr int32_t kSoundSilenceBytes = 1024;

class SoundSingleStream : public SoundSample
{
public:
    enum Flags : uint32_t
    {
        kLooping = 1u << 0,
        kFirstPending = 1u << 1,
    };

    SoundSingleStream(SoundStreamingService* service, const SoundSampleDescription& description,
                      SoundPoolList* bufferList);
    ~SoundSingleStream() override;

    // Opens the ring over the sample (data start + the description's offset, its length bytes)
    // and queues the first request; false with everything freed.
    bool Open(int64_t dataStart, SoundFile* file);

    SoundSampleBuffer* GetFirstBuffer() override;
    SoundSampleBuffer* GetNextBuffer() override;
    bool IsStreamed() const override { return true; }
    void SetLoop(bool on) override;
    int32_t ReleaseBuffer(SoundSampleBuffer* buffer) override;
    void IssueRead() override;

    void Finish() override { m_finished = true; }
    bool IsFinished() const override { return m_finished; }
    // Nothing more will be read or handed out.
    bool IsDrained();
    SoundReadAheadRing& Ring() { return m_ring; }

private:
    SoundSampleBuffer* TakeBuffer(bool first);

    SoundStreamingService* m_service;
    SoundSampleDescription m_description;
    SoundPoolList* m_bufferList;
    SoundReadAheadRing m_ring;
    void* m_memory = nullptr;
    SoundSampleBuffer* m_buffers[2] = {nullptr, nullptr};
    int32_t m_toggle = 0;
    int32_t m_blockCount = 0;
    uint32_t m_flags = 0;
    bool m_finished = false;
};
