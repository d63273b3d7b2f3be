/*
 * Feeds several channels from one interleaved file run and keeps them on the same block. The
 * master reader pumps finished ring blocks into the readers' slots at m_producerSlot, while the
 * channels take and return them at m_consumerSlot. Both positions belong to the stream and move on
 * only after as many deliveries or calls as there are readers. A filled slot holds its ring block
 * until ReleaseBuffer or a later Pump hands it back. Open must succeed before readers are added,
 * since it allocates the table they register in.
 */
#include "engine/sound/banks/SoundInterleavedStream.h"

#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include <cstdint>
#include <cstring>
#include <new>

SoundInterleavedStream::SoundInterleavedStream(SoundStreamingService* service,
                                               const SoundSampleDescription& description, int32_t parts,
                                               int32_t blockSize, SoundPoolList* bufferList)
    : m_service(service), m_description(description), m_bufferList(bufferList), m_parts(parts), m_block(blockSize),
      m_depth(service ? service->Settings().BufferCount : 2), m_partLength(description.Length)
{
    // At least two slots, so one can be filled while another plays; GetFirstBuffer waits for two
    // as well.
    if (m_depth < 2)
        m_depth = 2;
}

SoundInterleavedStream::~SoundInterleavedStream()
{
    // The ring closes first because it reads into m_memory, and the silence buffers go before the
    // m_silence bytes they were prepared on.
    m_ring.Close();
    for (SoundBufferHandle* handle : {&m_silenceA, &m_silenceB})
        if (handle->Buffer)
            handle->Buffer->Release();
    SoundFree(m_memory);
    SoundFree(m_readers);
    SoundFree(m_partBytes);
    SoundFree(m_silence);
}

bool SoundInterleavedStream::Open(int64_t dataStart, SoundFile* file)
{
    if (m_parts <= 0 || m_block <= 0 || m_partLength <= 0)
        return false;
    // Rounded up, because a short last block still takes a whole block in the file: a part of
    // 10000 bytes in blocks of 4096 has 3 blocks.
    int64_t blocksPerPart = (m_partLength + m_block - 1) / m_block;
    size_t slots = size_t(m_depth) * size_t(m_parts);
    // Keeps the ring's total byte size within int32_t, which also makes the narrowing of slots
    // further down lossless.
    if (slots > size_t(INT32_MAX) / size_t(m_block))
        return false;
    // The 16 spare bytes leave room to align the start; m_memory keeps the original pointer for
    // SoundFree.
    m_memory = SoundAlloc(slots * size_t(m_block) + 16);
    m_readers = static_cast<SoundPartReader**>(SoundAlloc(sizeof(SoundPartReader*) * size_t(m_parts)));
    m_partBytes = static_cast<int64_t*>(SoundAlloc(sizeof(int64_t) * size_t(m_parts)));
    m_silence = static_cast<uint8_t*>(SoundAlloc(size_t(m_block)));
    if (!m_memory || !m_readers || !m_partBytes || !m_silence)
        return false;
    std::memset(m_readers, 0, sizeof(SoundPartReader*) * size_t(m_parts));
    std::memset(m_partBytes, 0, sizeof(int64_t) * size_t(m_parts));
    // Unsigned 8-bit PCM rests at 0x80, while the other formats are filled with zero.
    std::memset(m_silence, m_description.Format == kSoundFormatPcm8 ? 0x80 : 0, size_t(m_block));
    SoundSampleDescription silence = m_description;
    silence.Data = m_silence;
    silence.Length = uint32_t(m_block);
    silence.LoopStart = silence.LoopEnd = 0;
    // One silence buffer is a whole block long and the other as long as the part's last block. For
    // 10000 bytes in blocks of 4096 the tail is 1808; an exact multiple gives tail 0, and both are
    // whole blocks.
    int64_t tail = m_partLength % m_block;
    if (!PrepareInto(m_silenceA, silence))
        return false;
    silence.Length = uint32_t(tail ? tail : m_block);
    if (!PrepareInto(m_silenceB, silence))
        return false;
    auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_memory) + 15) & ~uintptr_t(15));
    int64_t start = dataStart + int64_t(m_description.DataOffset);
    int64_t span = int64_t(m_parts) * blocksPerPart * m_block;
    if (!m_ring.Open(m_service, file, start, start + span, aligned, int32_t(slots), m_block))
        return false;
    // Starts reading at once, so blocks can arrive before the first reader asks for one.
    m_ring.RequestNext();
    return true;
}

// Fills a slot, re-using its buffer if it has one. When re-use fails the buffer is dropped and the
// slot left empty, so the next call creates a new one.
bool SoundInterleavedStream::PrepareInto(SoundBufferHandle& handle, const SoundSampleDescription& description)
{
    if (handle.Buffer) {
        int32_t code = handle.Buffer->Prepare(description);
        if (code != 0) {
            SoundRecordError(code);
            handle.Buffer->Release();
            handle.Buffer = nullptr;
            handle.Filled = false;
            return false;
        }
    } else {
        handle.Buffer = SoundSampleBuffer::Create(description, m_bufferList);
        if (!handle.Buffer)
            return false;
    }
    handle.Filled = true;
    return true;
}

// One reader per part; a taken or out-of-range part is refused. The first reader becomes master,
// the one whose calls drive Pump.
bool SoundInterleavedStream::AddReader(SoundPartReader* reader)
{
    int32_t part = reader->m_part;
    if (part < 0 || part >= m_parts || m_readers[part])
        return false;
    m_readers[part] = reader;
    if (m_master < 0)
        m_master = part;
    ++m_readerCount;
    return true;
}

bool SoundInterleavedStream::RemoveReader(SoundPartReader* reader)
{
    int32_t part = reader->m_part;
    if (part < 0 || part >= m_parts || m_readers[part] != reader)
        return false;
    m_readers[part] = nullptr;
    --m_readerCount;
    // Without a master nobody would pump, so the role passes to the lowest part that still has a
    // reader.
    if (m_master == part) {
        m_master = -1;
        for (int32_t p = 0; p < m_parts && m_master < 0; ++p)
            if (m_readers[p])
                m_master = p;
    }
    return m_readerCount == 0;
}

bool SoundInterleavedStream::IsSilence(const SoundSampleBuffer* buffer) const
{
    return buffer && (buffer == m_silenceA.Buffer || buffer == m_silenceB.Buffer);
}

// Picks the silence as long as the block due next. With 10000 bytes in blocks of 4096, a part at
// 8192 gets the short buffer, since 8192 + 4096 goes past the end.
SoundBufferHandle& SoundInterleavedStream::SilenceFor(int32_t part)
{
    return m_partBytes[part] + m_block > m_partLength ? m_silenceB : m_silenceA;
}

// Hands out every block the ring has ready. Blocks arrive in file order, so m_partCursor alone
// tells whose block it is, and it must advance for each block taken, even one that nobody keeps.
void SoundInterleavedStream::Pump()
{
    SoundRingBlock block;
    while (m_ring.Take(&block)) {
        int32_t part = m_partCursor;
        int64_t length = block.Length;
        // The last block is padded in the file, so only the bytes up to the part length are
        // played.
        if (m_partBytes[part] + length > m_partLength)
            length = m_partLength - m_partBytes[part];
        m_partBytes[part] += length;
        SoundPartReader* reader = m_readers[part];
        bool kept = false;
        if (reader) {
            SoundSampleDescription description = m_description;
            description.Length = uint32_t(length);
            description.Data = block.Data;
            description.LoopStart = description.LoopEnd = 0;
            SoundBufferHandle& handle = reader->m_handles[m_producerSlot];
            // A reader that fell a whole ring behind loses its oldest block, which goes back to
            // the ring rather than holding the ring up for good.
            if (handle.Filled && handle.Buffer)
                (void)m_ring.Release(handle.Buffer->Description().Data);
            kept = PrepareInto(handle, description);
            // The producer slot moves once each reader has had its block of the round. With
            // readers on parts 0 and 2 of 3, part 1's block is not counted and part 2's moves the
            // slot. A failed PrepareInto still counts, or the slots would drift apart.
            if (++m_deliveries >= m_readerCount) {
                m_deliveries = 0;
                m_producerSlot = (m_producerSlot + 1) % m_depth;
            }
        }
        if (!kept)
            (void)m_ring.Release(block.Data); // a block of this ring: always found
        // Back to zero at the part's end, so a looped pass measures its last block afresh.
        if (m_partBytes[part] >= m_partLength)
            m_partBytes[part] = 0;
        m_partCursor = (m_partCursor + 1) % m_parts;
    }
    // The end is declared only when no read is pending, since blocks still on their way have to be
    // delivered first.
    if (!(m_flags & kLooping) && m_ring.PendingCount() == 0 && (m_ring.AtEnd() || m_ring.ReadFailed()))
        m_flags |= kEnded;
}

// The flag is shared: one reader with an empty consumer slot makes GetNextBuffer give silence to
// all of them. After the end an empty slot no longer means a late block, so the check is skipped.
void SoundInterleavedStream::CheckLack()
{
    if (m_flags & kEnded)
        return;
    m_flags &= ~uint32_t(kReaderLacksData);
    for (int32_t p = 0; p < m_parts; ++p)
        if (m_readers[p] && !m_readers[p]->m_handles[m_consumerSlot].Filled)
            m_flags |= kReaderLacksData;
}

void SoundInterleavedStream::IssueRead()
{
    // A looping stream starts the run again here, and kEnded must go with it or ReleaseBuffer
    // could report the end.
    if (m_ring.AtEnd() && (m_flags & kLooping)) {
        m_ring.Rewind();
        m_flags &= ~uint32_t(kEnded);
    }
    if (m_ring.HasFreeSlot())
        m_ring.RequestNext();
}

SoundPartReader::SoundPartReader(SoundInterleavedStream* stream, int32_t part) : m_stream(stream), m_part(part)
{
    if (!stream)
        return;
    m_handles = static_cast<SoundBufferHandle*>(SoundAlloc(sizeof(SoundBufferHandle) * size_t(stream->m_depth)));
    if (!m_handles)
        return;
    // SoundAlloc gives raw memory, so each slot is constructed before Pump can test it.
    for (int32_t i = 0; i < stream->m_depth; ++i)
        new (&m_handles[i]) SoundBufferHandle;
    m_registered = stream->AddReader(this);
}

// The stream has to be alive still, as its depth says how many slots to release. Detaching first
// keeps Pump from delivering into slots that are going away.
SoundPartReader::~SoundPartReader()
{
    (void)Detach(); // the owner destroys the stream when this was its last reader
    if (m_handles) {
        for (int32_t i = 0; i < (m_stream ? m_stream->m_depth : 0); ++i)
            if (m_handles[i].Buffer)
                m_handles[i].Buffer->Release();
        SoundFree(m_handles);
    }
}

bool SoundPartReader::Detach()
{
    if (!m_registered)
        return false;
    m_registered = false;
    return m_stream->RemoveReader(this);
}

// Returns null until every reader has its first two slots filled, so all parts start together. The
// last reader to take its first buffer moves the consumer slot on, so GetNextBuffer then finds the
// second block.
SoundSampleBuffer* SoundPartReader::GetFirstBuffer()
{
    SoundInterleavedStream& s = *m_stream;
    if (IsMaster())
        s.Pump();
    bool ready = true;
    for (int32_t p = 0; p < s.m_parts; ++p)
        if (SoundPartReader* reader = s.m_readers[p])
            ready = ready && reader->m_handles[0].Filled && reader->m_handles[1 % s.m_depth].Filled;
    if (ready)
        s.m_flags |= SoundInterleavedStream::kSlotComplete;
    if (!(s.m_flags & SoundInterleavedStream::kSlotComplete))
        return nullptr;
    SoundBufferHandle& handle = m_handles[s.m_consumerSlot];
    if (++s.m_advanced >= s.m_readerCount) {
        s.m_advanced = 0;
        s.m_consumerSlot = (s.m_consumerSlot + 1) % s.m_depth;
    }
    return handle.Filled ? handle.Buffer : nullptr;
}

SoundSampleBuffer* SoundPartReader::GetNextBuffer()
{
    SoundInterleavedStream& s = *m_stream;
    if (s.m_flags & SoundInterleavedStream::kSlotComplete) {
        // The last reader to take its buffer closes the round; ReleaseBuffer opens the next one.
        if (++s.m_tookNext >= s.m_readerCount) {
            s.m_tookNext = 0;
            s.m_flags &= ~uint32_t(SoundInterleavedStream::kSlotComplete);
        }
    }
    if (IsMaster()) {
        s.Pump();
        s.CheckLack();
    }
    if (s.m_flags & SoundInterleavedStream::kReaderLacksData)
        return s.SilenceFor(m_part).Buffer;
    SoundBufferHandle& handle = m_handles[s.m_consumerSlot];
    return handle.Filled ? handle.Buffer : nullptr;
}

int32_t SoundPartReader::ReleaseBuffer(SoundSampleBuffer* buffer)
{
    SoundInterleavedStream& s = *m_stream;
    const uint8_t* data = nullptr;
    // Silence is not ring memory and fills no reader slot, so it has nothing to give back but
    // still counts as a step below.
    if (buffer && !s.IsSilence(buffer)) {
        for (int32_t i = 0; i < s.m_depth; ++i)
            if (m_handles[i].Buffer == buffer && m_handles[i].Filled) {
                data = buffer->Description().Data;
                m_handles[i].Filled = false;
            }
    }
    int32_t next = (s.m_consumerSlot + 1) % s.m_depth;
    int32_t result = kSoundSampleMoreFollows;
    // The end is reported only when the current and the following slot are both empty, so blocks
    // already delivered are played out.
    if ((s.m_flags & SoundInterleavedStream::kEnded) && !m_handles[next].Filled && !m_handles[s.m_consumerSlot].Filled)
        result = kSoundSampleEnded;
    if (data)
        (void)s.m_ring.Release(data);
    // With two readers the first release only counts; the second moves the consumer slot for both.
    if (++s.m_advanced >= s.m_readerCount) {
        s.m_advanced = 0;
        s.m_flags |= SoundInterleavedStream::kSlotComplete;
        s.m_consumerSlot = next;
    }
    return result;
}

// Looping is a property of the whole stream, so the latest call from any reader decides it for all
// parts.
void SoundPartReader::SetLoop(bool on)
{
    if (on) {
        m_stream->m_flags |= SoundInterleavedStream::kLooping;
        m_flags |= 1;
    } else {
        m_stream->m_flags &= ~uint32_t(SoundInterleavedStream::kLooping);
        m_flags &= ~uint32_t(1);
    }
}

void SoundPartReader::IssueRead()
{
    m_stream->IssueRead();
}
