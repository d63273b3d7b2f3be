/*
 * Loads a sample bank file and hands out its samples, as handles over one memory block or as
 * streams that read the open file. Load goes through header, descriptions, optional names and data
 * in file order and checks the counts against the file size; a failure after the file is open ends
 * in Fail, which unloads everything. GetSample then serves the samples, and Update destroys
 * finished streams and lets the others ask for reads. m_kind tells which concrete type m_streams
 * holds, and m_id stays -1 until Load succeeds, which keeps GetSample from serving a half-loaded
 * bank.
 */
#include "engine/sound/banks/SoundSampleBank.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/sound/banks/SoundInterleavedStream.h"
#include "engine/sound/banks/SoundSingleStream.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundStreamingService.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {
// Rounds up to a multiple of any non-zero alignment, not just a power of two: with 2048, 100
// becomes 2048 and 2048 stays as it is. An alignment of 0 would divide by zero, so Load refuses it
// before the first call.
int64_t SoundBankRoundUp(int64_t value, uint32_t alignment)
{
    int64_t a = int64_t(alignment);
    return (value + a - 1) / a * a;
}
} // namespace

SoundSampleHandle::~SoundSampleHandle()
{
    if (m_buffer)
        m_buffer->Release();
}

// Keeps the address of the description, not its contents. The description array must therefore
// outlive the handle, and the Data pointer that Load fills in later is still seen by Prepare.
void SoundSampleHandle::Bind(const SoundSampleDescription* description, SoundPoolList* bufferList)
{
    m_description = description;
    m_bufferList = bufferList;
}

SoundSampleBuffer* SoundSampleHandle::Prepare()
{
    // A failed creation leaves m_buffer null, so the next call tries again.
    if (!m_buffer && m_description)
        m_buffer = SoundSampleBuffer::Create(*m_description, m_bufferList);
    return m_buffer;
}

SoundSampleBank::SoundSampleBank(SoundStreamingService* service, SoundPoolList* bufferList)
    : m_service(service), m_bufferList(bufferList)
{
}

// Load accepts only a result of 1, so the older magic is refused just like an unknown one.
int32_t SoundSampleBank::CheckMagic(uint32_t magic)
{
    return magic == kSoundSampleBankMagic ? 1 : magic == kSoundSampleBankOldMagic ? -1 : 0;
}

// An interleaved bank keeps one description for all its parts, so there only index 0 yields one.
const SoundSampleDescription* SoundSampleBank::Description(int32_t index) const
{
    return index >= 0 && index < m_descriptionCount ? &m_descriptions[index] : nullptr;
}

const SoundSampleName* SoundSampleBank::Name(int32_t index) const
{
    return index >= 0 && index < m_nameCount ? &m_names[index] : nullptr;
}

int32_t SoundSampleBank::Fail(int32_t code, const char* why)
{
    // The report comes before Unload, and m_loadingName is the caller's own pointer. It is good
    // only during Load, which is the only time Fail runs.
    ZefReportErrorF("sound: sample bank \"%s\" refused: %s", m_loadingName, why);
    Unload();
    return code;
}

// Leaves null pointers and zero counts behind, so it can run again at once: Load, Fail and the
// destructor all call it.
void SoundSampleBank::Unload()
{
    // Streams go first because they read through m_file, which is closed further down.
    // DestroyStream takes each one out of the set, which is what ends the loop.
    while (m_streams.Count() > 0)
        DestroyStream(static_cast<SoundSample*>(m_streams.MemberAt(0)));
    m_streams.Clear();
    SoundDelete(m_interleaved);
    m_interleaved = nullptr;
    for (int32_t i = 0; i < m_nameCount; ++i)
        SoundFree(m_names[i].Name);
    SoundFree(m_names);
    m_names = nullptr;
    m_nameCount = 0;
    // The handles were built with placement new, so their destructors are called by hand. This
    // must precede freeing the descriptions and the data, which the handles and their buffers
    // refer to.
    if (m_handles) {
        for (int32_t i = 0; i < m_sampleCount; ++i)
            m_handles[i].~SoundSampleHandle();
        SoundFree(m_handles);
        m_handles = nullptr;
    }
    SoundFree(m_descriptions);
    m_descriptions = nullptr;
    SoundFree(m_data);
    m_data = nullptr;
    m_file.Close();
    m_sampleCount = 0;
    m_descriptionCount = 0;
    m_id = -1;
}

int32_t SoundSampleBank::ReadNames()
{
    uint8_t head[8];
    if (!m_file.SeekTo(SoundBankRoundUp(m_file.Tell(), m_alignment)) || !m_file.ReadExact(head, sizeof head))
        return Fail(kSoundShortFile, "the name table is cut short");
    uint32_t count = ZefLoadLe32(head);
    if (count == 0)
        return 0;
    // Each record holds at least its two words.
    if (int64_t(count) > m_file.Remaining() / 8)
        return Fail(kSoundShortFile, "more names than the file holds");
    m_names = static_cast<SoundSampleName*>(SoundAlloc(sizeof(SoundSampleName) * count));
    if (!m_names)
        return Fail(kSoundOutOfMemory, "out of memory for the name table");
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t record[8];
        if (!m_file.ReadExact(record, sizeof record))
            return Fail(kSoundShortFile, "a name record is cut short");
        uint32_t length = ZefLoadLe32(record + 4);
        if (int64_t(length) > m_file.Remaining())
            return Fail(kSoundShortFile, "a name is cut short");
        // Widening the length before adding 1 keeps the largest 32-bit length from wrapping to 0
        // where size_t is 64 bits.
        auto* name = static_cast<char*>(SoundAlloc(size_t(length) + 1));
        if (!name)
            return Fail(kSoundOutOfMemory, "out of memory for a name");
        if (length > 0 && !m_file.ReadExact(name, length)) {
            SoundFree(name);
            return Fail(kSoundShortFile, "a name is cut short");
        }
        name[length] = '\0';
        // The count rises only once a name is complete, so after a failure Unload frees exactly
        // the names that were stored.
        m_names[m_nameCount++] = SoundSampleName{ZefLoadLe32(record), name};
    }
    return 0;
}

int32_t SoundSampleBank::Load(const char* folder, const char* name)
{
    // Must run before m_kind changes below, because DestroyStream uses it to choose the type of
    // the old streams.
    Unload();
    m_loadingName = name ? name : "";
    if (!SoundOpenByName(m_file, folder, name, ".sab")) {
        ZefReportErrorF("sound: sample bank \"%s\" cannot be opened", m_loadingName);
        return kSoundOpenFailed;
    }
    uint8_t header[kSoundSampleBankHeaderBytes];
    if (!m_file.ReadExact(header, sizeof header))
        return Fail(kSoundShortFile, "shorter than its header");
    uint32_t version = ZefLoadLe32(header + 4);
    if (CheckMagic(ZefLoadLe32(header)) != 1 || (version & 0xFFFFFF00u) != kSoundSampleBankVersion)
        return Fail(kSoundBadMagic, "not a sample bank of this version");
    // Keeps the low three bits only. A version of 0x02000012 passes the check above and gives kind
    // 2, streamed; its name table bit is tested later from version itself.
    m_kind = version & 7;
    bool streamed = (m_kind & kSoundSampleBankStreamed) != 0;
    bool interleaved = (m_kind & kSoundSampleBankInterleaved) != 0;
    // Interleaving is a way of streaming; an interleaved bank that is not streamed means nothing.
    if (interleaved && !streamed)
        return Fail(kSoundBadMagic, "interleaved but not streamed");
    uint32_t count = ZefLoadLe32(header + 8);
    m_alignment = ZefLoadLe32(header + 12);
    m_blockCount = ZefLoadLe32(header + 16);
    int32_t id = int32_t(ZefLoadLe32(header + 20));
    if (m_alignment == 0)
        return Fail(kSoundShortFile, "an alignment of 0");
    uint32_t descriptions = interleaved ? (count > 0 ? 1 : 0) : count;
    if (int64_t(descriptions) > m_file.Remaining() / kSoundSampleDescriptionBytes)
        return Fail(kSoundShortFile, "more samples than the file holds");
    // The check above sees a single description for an interleaved bank, so the part count is
    // bounded here for the cast to int32_t, and against the data size further down.
    if (interleaved && count > uint32_t(INT32_MAX))
        return Fail(kSoundShortFile, "more parts than the file holds");
    m_sampleCount = int32_t(count);
    m_descriptionCount = int32_t(descriptions);
    if (descriptions > 0) {
        m_descriptions =
            static_cast<SoundSampleDescription*>(SoundAlloc(sizeof(SoundSampleDescription) * descriptions));
        if (!m_descriptions)
            return Fail(kSoundOutOfMemory, "out of memory for the descriptions");
        if (!streamed) {
            m_handles = static_cast<SoundSampleHandle*>(SoundAlloc(sizeof(SoundSampleHandle) * count));
            if (!m_handles) {
                m_sampleCount = 0;
                return Fail(kSoundOutOfMemory, "out of memory for the sample handles");
            }
            // Every handle is constructed before the next step that can fail, since Unload runs
            // the destructor on all m_sampleCount of them.
            for (uint32_t i = 0; i < count; ++i)
                new (&m_handles[i]) SoundSampleHandle;
        }
    }
    for (uint32_t i = 0; i < descriptions; ++i) {
        uint8_t record[kSoundSampleDescriptionBytes];
        if (!m_file.ReadExact(record, sizeof record))
            return Fail(kSoundShortFile, "a sample description is cut short");
        SoundSampleDescription& d = m_descriptions[i];
        d = SoundSampleDescription{};
        d.Format = ZefLoadLe32(record);
        d.Channels = ZefLoadLe32(record + 4);
        d.Rate = ZefLoadLe32(record + 8);
        d.Length = ZefLoadLe32(record + 12);
        d.LoopStart = ZefLoadLe32(record + 16);
        d.LoopEnd = ZefLoadLe32(record + 20);
        d.DataOffset = interleaved ? 0 : ZefLoadLe32(record + 24);
        if (m_handles)
            m_handles[i].Bind(&d, m_bufferList);
    }
    if (version & kSoundSampleBankHasNames) {
        int32_t code = ReadNames();
        if (code != 0)
            return code;
    }
    m_dataStart = SoundBankRoundUp(m_file.Tell(), m_alignment);
    // Dividing instead of multiplying keeps the test from overflowing: two 32-bit values near
    // their maximum have a product past the range of int64_t.
    int64_t fileSize = m_file.Size();
    // Every sample's bytes must lie inside the data the bank has, whatever the file claims.
    if (!streamed && int64_t(m_blockCount) > fileSize / int64_t(m_alignment))
        return Fail(kSoundShortFile, "less data than the header claims");
    int64_t dataSize = streamed ? fileSize - m_dataStart : int64_t(m_alignment) * int64_t(m_blockCount);
    // The size is negative when rounding up passes the end of a streamed file: tables ending at
    // 100 with an alignment of 2048 in a file of 1500 bytes give -548.
    if (dataSize < 0 || m_dataStart + dataSize > fileSize)
        return Fail(kSoundShortFile, "less data than the header claims");
    for (int32_t i = 0; i < m_descriptionCount; ++i) {
        const SoundSampleDescription& d = m_descriptions[i];
        // The sum is made in 64 bits; in 32 bits an offset of 0xFFFFFFF0 plus a length of 0x20
        // would wrap to 0x10 and pass.
        if (int64_t(d.DataOffset) + int64_t(d.Length) > dataSize)
            return Fail(kSoundShortFile, "a sample's bytes lie past the bank's data");
    }
    if (interleaved && count > 0) {
        // Every part holds the description's length, in whole blocks of the alignment.
        int64_t partSpan = (int64_t(m_descriptions[0].Length) + m_alignment - 1) / m_alignment * m_alignment;
        // A length of 5000 with an alignment of 2048 spans 6144 bytes, so 3 parts need 18432. A
        // span of 0 is refused first, as it would divide by zero.
        if (partSpan == 0 || int64_t(count) > dataSize / partSpan)
            return Fail(kSoundShortFile, "interleaved parts past the bank's data");
    }
    if (!streamed) {
        if (dataSize > 0) {
            // The 16 spare bytes leave room to move the start up to a multiple of 16, a shift of
            // at most 15: address 4104 becomes 4112.
            m_data = SoundAlloc(size_t(dataSize) + 16);
            if (!m_data)
                return Fail(kSoundOutOfMemory, "out of memory for the sample data");
            auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_data) + 15) & ~uintptr_t(15));
            if (!m_file.SeekTo(m_dataStart) || !m_file.ReadExact(aligned, dataSize))
                return Fail(kSoundShortFile, "the sample data is cut short");
            for (int32_t i = 0; i < m_descriptionCount; ++i)
                m_descriptions[i].Data = aligned + m_descriptions[i].DataOffset;
        }
        // Only an in-memory bank is done with its file; a streamed one keeps it open because
        // GetSample passes it to the streams.
        m_file.Close();
    }
    m_id = id;
    return 0;
}

bool SoundSampleBank::Update()
{
    if (!IsStreamed())
        return true;
    bool result = true;
    // The rank advances only past a stream that stays. Destroying one shrinks the set, and
    // stepping on as well could skip a member.
    for (int32_t rank = 0; rank < m_streams.Count();) {
        auto* stream = static_cast<SoundSample*>(m_streams.MemberAt(rank));
        if (stream->IsFinished()) {
            DestroyStream(stream);
            continue;
        }
        stream->IssueRead();
        ++rank;
    }
    return result;
}

int32_t SoundSampleBank::PendingReads()
{
    if (!IsStreamed())
        return 0;
    // A ring with 3 unread requests and a free slot it can fill counts as 4; with no slot to fill
    // it counts as 3.
    const auto outstanding = [](SoundReadAheadRing& ring) {
        return ring.PendingCount() + (ring.HasFreeSlot() ? 1 : 0);
    };
    // The parts share one ring, so it is counted once and not for each reader.
    if (IsInterleaved())
        return m_interleaved ? outstanding(m_interleaved->Ring()) : 0;
    int32_t pending = 0;
    for (int32_t rank = 0; rank < m_streams.Count(); ++rank)
        pending += outstanding(static_cast<SoundSingleStream*>(m_streams.MemberAt(rank))->Ring());
    return pending;
}

void SoundSampleBank::DestroyStream(SoundSample* stream)
{
    m_streams.Remove(stream);
    if (!IsInterleaved()) {
        SoundDelete(static_cast<SoundSingleStream*>(stream));
        return;
    }
    auto* reader = static_cast<SoundPartReader*>(stream);
    // The reader detaches before it is deleted, and the shared stream goes only after its last
    // reader, so the other parts keep playing until then.
    bool last = reader->Detach();
    SoundDelete(reader);
    if (last) {
        SoundDelete(m_interleaved);
        m_interleaved = nullptr;
    }
}

// Only part 0 creates the shared stream; any other part asked for while there is none gets null.
SoundSample* SoundSampleBank::OpenPartReader(int32_t part)
{
    bool opened = false;
    if (part == 0 && !m_interleaved) {
        m_interleaved = SoundNew<SoundInterleavedStream>(m_service, m_descriptions[0], m_sampleCount,
                                                         int32_t(m_alignment), m_bufferList);
        if (!m_interleaved)
            return nullptr;
        if (!m_interleaved->Open(m_dataStart, &m_file)) {
            SoundDelete(m_interleaved);
            m_interleaved = nullptr;
            return nullptr;
        }
        opened = true;
    }
    if (!m_interleaved)
        return nullptr;
    auto* reader = SoundNew<SoundPartReader>(m_interleaved, part);
    if (!reader || !reader->IsRegistered() || !m_streams.Insert(reader)) {
        bool last = reader && reader->Detach();
        SoundDelete(reader);
        // A shared stream opened by this very call has no other reader and is taken down again,
        // even when no reader could be allocated to detach. One that was already open goes only if
        // this reader was its last.
        if (opened || last) {
            SoundDelete(m_interleaved);
            m_interleaved = nullptr;
        }
        return nullptr;
    }
    return reader;
}

SoundSample* SoundSampleBank::GetSample(int32_t index)
{
    if (!HasSample(index))
        return nullptr;
    if (!IsStreamed())
        return &m_handles[index];
    if (!m_service)
        return nullptr;
    // Held until return, so opening the stream and adding it to m_streams happen as one step under
    // the service's lock. The mutex is recursive, so calls made below may take it again on this
    // thread.
    std::lock_guard<std::recursive_mutex> hold(m_service->Lock());
    if (IsInterleaved())
        return OpenPartReader(index);
    auto* stream = SoundNew<SoundSingleStream>(m_service, m_descriptions[index], m_bufferList);
    if (!stream)
        return nullptr;
    if (!stream->Open(m_dataStart, &m_file) || !m_streams.Insert(stream)) {
        SoundDelete(stream);
        return nullptr;
    }
    return stream;
}
