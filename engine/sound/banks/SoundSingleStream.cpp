/*
 * Feeds a sample from its file to a source block by block. Open lays a ring of blocks over one
 * allocation and requests the first read, IssueRead requests more, GetFirstBuffer and
 * GetNextBuffer wrap filled blocks in two alternating buffers, and ReleaseBuffer returns played
 * blocks to the ring. The kLooping flag decides whether the end of the data is the end of the
 * sound.
 */
#include "engine/sound/banks/SoundSingleStream.h"

#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include <cstdint>

namespace {
// Silence of signed 16-bit samples is 0, of unsigned 8-bit samples 0x80.
struct SoundSilenceBlocks
{
    alignas(16) uint8_t Zero[kSoundSilenceBytes + 16];
    alignas(16) uint8_t Mid[kSoundSilenceBytes + 16];
    SoundSilenceBlocks()
    {
        for (int32_t i = 0; i < kSoundSilenceBytes + 16; ++i) {
            Zero[i] = 0;
            Mid[i] = 0x80;
        }
    }
};
const SoundSilenceBlocks g_soundSilence;
} // namespace

// The address doubles as a mark: ReleaseBuffer compares against it to tell silence from ring data.
const uint8_t* SoundSilenceBlock(uint32_t format)
{
    return format == kSoundFormatPcm8 ? g_soundSilence.Mid : g_soundSilence.Zero;
}

SoundSingleStream::SoundSingleStream(SoundStreamingService* service, const SoundSampleDescription& description,
                                     SoundPoolList* bufferList)
    : m_service(service), m_description(description), m_bufferList(bufferList)
{
    int32_t blocks = service ? service->Settings().BlocksPerStream : 2;
    m_blockCount = blocks <= 0 ? 1 : blocks == 1 ? 2 : blocks;
}

SoundSingleStream::~SoundSingleStream()
{
    // The ring closes before its memory goes, and the buffers that point into that memory are
    // released in between.
    m_ring.Close();
    for (SoundSampleBuffer*& buffer : m_buffers) {
        if (buffer)
            buffer->Release();
        buffer = nullptr;
    }
    SoundFree(m_memory);
}

bool SoundSingleStream::Open(int64_t dataStart, SoundFile* file)
{
    int32_t block = m_service ? m_service->Settings().BlockSize : 0;
    if (block <= 0)
        return false;
    m_memory = SoundAlloc(size_t(m_blockCount) * size_t(block) + 16);
    if (!m_memory)
        return false;
    // Rounds up to a multiple of 16, which the extra 16 bytes leave room for: an address ending in
    // 0x08 moves to 0x10.
    auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_memory) + 15) & ~uintptr_t(15));
    int64_t start = dataStart + int64_t(m_description.DataOffset);
    if (!m_ring.Open(m_service, file, start, start + int64_t(m_description.Length), aligned, m_blockCount, block)) {
        SoundFree(m_memory);
        m_memory = nullptr;
        return false;
    }
    m_ring.RequestNext();
    return true;
}

SoundSampleBuffer* SoundSingleStream::GetFirstBuffer()
{
    m_flags &= ~uint32_t(kFirstPending);
    m_toggle = 0;
    int32_t available = m_ring.AvailableCount();
    bool shortSample = int64_t(m_description.Length) <= int64_t(m_ring.BlockSize());
    // A longer sample waits for two blocks, so the second can follow without a gap; one that fits
    // in a single block has no second to wait for.
    if (available >= 2 || (available >= 1 && shortSample))
        return TakeBuffer(true);
    return nullptr;
}

SoundSampleBuffer* SoundSingleStream::GetNextBuffer()
{
    return TakeBuffer(false);
}

bool SoundSingleStream::IsDrained()
{
    // Blocks already read are still played, even after a failed read.
    if (m_ring.AvailableCount() > 0)
        return false;
    if (m_ring.ReadFailed())
        return true;
    return m_ring.PendingCount() == 0 && m_ring.AtEnd() && !(m_flags & kLooping);
}

SoundSampleBuffer* SoundSingleStream::TakeBuffer(bool first)
{
    SoundSampleDescription description = m_description;
    SoundRingBlock block;
    if (m_ring.Take(&block)) {
        description.Length = uint32_t(block.Length);
        description.Data = block.Data;
    } else if (first || IsDrained()) {
        return nullptr;
    } else {
        description.Length = kSoundSilenceBytes;
        description.Data = SoundSilenceBlock(m_description.Format);
    }
    // Loop points refer to the whole sample and mean nothing within one block.
    description.LoopStart = 0;
    description.LoopEnd = 0;
    SoundSampleBuffer*& buffer = m_buffers[m_toggle];
    m_toggle ^= 1;
    if (buffer) {
        int32_t code = buffer->Prepare(description);
        if (code != 0) {
            SoundRecordError(code);
            buffer->Release();
            // The emptied slot makes its next turn create a fresh buffer.
            buffer = nullptr;
        }
        return buffer;
    }
    buffer = SoundSampleBuffer::Create(description, m_bufferList);
    return buffer;
}

void SoundSingleStream::SetLoop(bool on)
{
    if (on)
        m_flags |= kLooping;
    else
        m_flags &= ~uint32_t(kLooping);
    m_ring.SetLooping(on);
}

int32_t SoundSingleStream::ReleaseBuffer(SoundSampleBuffer* buffer)
{
    // Null gives nothing back and only asks whether the sound has ended.
    if (!buffer)
        return IsDrained() ? kSoundSampleEnded : kSoundSampleMoreFollows;
    const uint8_t* data = buffer->Description().Data;
    if (data != SoundSilenceBlock(m_description.Format))
        (void)m_ring.Release(data); // a block not of this ring is simply not ours to give back
    return IsDrained() ? kSoundSampleEnded : kSoundSampleMoreFollows;
}

void SoundSingleStream::IssueRead()
{
    // Rewinding comes first, so the request below reads from the sample's start again.
    if (m_ring.AtEnd() && (m_flags & kLooping))
        m_ring.Rewind();
    if (m_ring.HasFreeSlot())
        m_ring.RequestNext();
}
