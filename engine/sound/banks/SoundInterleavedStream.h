#pragma once
// Several samples stored block by block in one run of the file (part 0's first block, part 1's
// first block, ..., then every part's second block) and played in step: one read-ahead ring reads
// the run, and one part reader per part hands its part's blocks to its channel. Parts without a
// reader still consume their blocks, and a reader whose block is late gets silence, so every part
// stays in step with the others.
#include "engine/sound/banks/SoundReadAheadRing.h"
#include "engine/sound/banks/SoundSample.h"
#include "engine/sound/banks/SoundSampleBuffer.h"

#include <cstdint>

class SoundFile;
class SoundPoolList;
class SoundPartReader;

// A buffer slot: the buffer is kept for re-use while the slot is empty.
struct SoundBufferHandle
{
    SoundSampleBuffer* Buffer = nullptr;
    bool Filled = false;
};

class SoundInterleavedStream
{
public:
    enum Flags : uint32_t
    {
        kSlotComplete = 1u << 0,
        kEnded = 1u << 1,
        kReaderLacksData = 1u << 2,
        kLooping = 1u << 3,
    };

    SoundInterleavedStream(SoundStreamingService* service, const SoundSampleDescription& description, int32_t parts,
                           int32_t blockSize, SoundPoolList* bufferList);
    ~SoundInterleavedStream();

    // The ring over parts x (the part length rounded up to whole blocks) bytes from data start;
    // false with everything freed.
    bool Open(int64_t dataStart, SoundFile* file);

    int32_t PartCount() const { return m_parts; }
    int32_t Depth() const { return m_depth; }
    int32_t ReaderCount() const { return m_readerCount; }
    uint32_t StreamFlags() const { return m_flags; }
    SoundReadAheadRing& Ring() { return m_ring; }

private:
    friend class SoundPartReader;
    bool AddReader(SoundPartReader* reader);
    // True when the last reader left (the stream is then to be destroyed).
    bool RemoveReader(SoundPartReader* reader);
    void Pump();
    void CheckLack();
    bool PrepareInto(SoundBufferHandle& handle, const SoundSampleDescription& description);
    SoundBufferHandle& SilenceFor(int32_t part);
    bool IsSilence(const SoundSampleBuffer* buffer) const;
    void IssueRead();

    SoundStreamingService* m_service;
    SoundSampleDescription m_description;
    SoundPoolList* m_bufferList;
    int32_t m_parts;
    int32_t m_block;
    int32_t m_depth;
    int64_t m_partLength;
    SoundBufferHandle m_silenceA;
    SoundBufferHandle m_silenceB;
    uint8_t* m_silence = nullptr;
    int32_t m_partCursor = 0;
    int32_t m_consumerSlot = 0;
    int32_t m_producerSlot = 0;
    int32_t m_advanced = 0;
    int32_t m_tookNext = 0;
    int32_t m_deliveries = 0;
    int32_t m_master = -1;
    uint32_t m_flags = 0;
    SoundReadAheadRing m_ring;
    void* m_memory = nullptr;
    SoundPartReader** m_readers = nullptr;
    int64_t* m_partBytes = nullptr;
    int32_t m_readerCount = 0;
};

class SoundPartReader : public SoundSample
{
public:
    // Registers with the stream; false when it cannot (part taken, out of memory).
    SoundPartReader(SoundInterleavedStream* stream, int32_t part);
    ~SoundPartReader() override;
    bool IsRegistered() const { return m_registered; }
    // Unregisters; answers whether this was the stream's last reader.
    bool Detach();

    SoundSampleBuffer* GetFirstBuffer() override;
    SoundSampleBuffer* GetNextBuffer() override;
    bool IsStreamed() const override { return true; }
    void SetLoop(bool on) override;
    int32_t ReleaseBuffer(SoundSampleBuffer* buffer) override;
    void IssueRead() override;

    void Finish() override { m_finished = true; }
    bool IsFinished() const override { return m_finished; }
    int32_t Part() const { return m_part; }
    SoundInterleavedStream* Stream() const { return m_stream; }

private:
    friend class SoundInterleavedStream;
    bool IsMaster() const { return m_stream && m_stream->m_master == m_part; }

    SoundInterleavedStream* m_stream;
    int32_t m_part;
    uint32_t m_flags = 0;
    SoundBufferHandle* m_handles = nullptr;
    bool m_registered = false;
    bool m_finished = false;
};
