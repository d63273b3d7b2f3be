#pragma once
// A sample bank (".sab"): the descriptions of its samples and their PCM data, loaded whole into
// memory or read from the file while playing (streamed).
//
// Layout (little-endian): a 24-byte header {"CSW2", version (0x020000xx; bit 1 streamed, bit 2
// interleaved, bit 4 a name table follows), sample count, alignment, block count, bank id}; the
// 28-byte sample descriptions (SoundSampleBuffer.h); at the next multiple of the alignment the
// optional name table {count, reserved, then records {word, length n, n bytes}}; then, at the next
// multiple of the alignment, the data (alignment x block count bytes for an in-memory bank).
#include "engine/sound/banks/SoundSample.h"
#include "engine/sound/banks/SoundSampleBuffer.h"
#include "engine/sound/support/SoundFile.h"
#include "engine/sound/support/SoundPointerSet.h"

#include <cstdint>

class SoundStreamingService;
class SoundPoolList;
class SoundInterleavedStream;

constexpr uint32_t kSoundSampleBankMagic = 0x32575343;    // "CSW2"
constexpr uint32_t kSoundSampleBankOldMagic = 0x31575343; // "CSW1"
constexpr uint32_t kSoundSampleBankVersion = 0x02000000;
constexpr uint32_t kSoundSampleBankStreamed = 1u << 1;
constexpr uint32_t kSoundSampleBankInterleaved = 1u << 2;
constexpr uint32_t kSoundSampleBankHasNames = 1u << 4;
constexpr int32_t kSoundSampleBankHeaderBytes = 24;
constexpr int32_t kSoundSampleDescriptionBytes = 28;

class SoundSampleBank;

// A sample of an in-memory bank: one buffer over the bank's bytes, made on first use.
class SoundSampleHandle : public SoundSample
{
public:
    SoundSampleHandle() = default;
    ~SoundSampleHandle() override;

    void Bind(const SoundSampleDescription* description, SoundPoolList* bufferList);
    // The buffer, made from the description on first call; none when that fails.
    SoundSampleBuffer* Prepare();
    const SoundSampleDescription* Description() const { return m_description; }

    SoundSampleBuffer* GetFirstBuffer() override { return Prepare(); }
    SoundSampleBuffer* GetNextBuffer() override { return nullptr; }
    bool IsStreamed() const override { return false; }
    void SetLoop(bool) override {}
    int32_t ReleaseBuffer(SoundSampleBuffer*) override { return kSoundSampleEnded; }
    void IssueRead() override {}

private:
    const SoundSampleDescription* m_description = nullptr;
    SoundPoolList* m_bufferList = nullptr;
    SoundSampleBuffer* m_buffer = nullptr;
};

struct SoundSampleName
{
    uint32_t Word;
    char* Name; // zero-terminated, object-hook memory
};

class SoundSampleBank
{
public:
    // service: the streaming service streams register with; bufferList: the core's buffer list.
    SoundSampleBank(SoundStreamingService* service, SoundPoolList* bufferList);
    ~SoundSampleBank() { Unload(); }
    SoundSampleBank(const SoundSampleBank&) = delete;
    SoundSampleBank& operator=(const SoundSampleBank&) = delete;

    // folder (ending in its separator) + name (+ ".sab"): 0 or a result code; a failure keeps nothing.
    int32_t Load(const char* folder, const char* name);
    void Unload();
    // In-memory banks: true. Streamed banks destroy finished streams and serve the others.
    bool Update();
    // An in-memory bank's handle (owned by the bank), or a new stream (owned by the bank until
    // it is finished); none for an index past the samples or when the stream cannot open. The
    // parts of an interleaved bank are opened part 0 first (which opens the shared stream).
    SoundSample* GetSample(int32_t index);
    bool HasSample(int32_t index) const { return m_id >= 0 && index >= 0 && index < m_sampleCount; }

    int32_t Id() const { return m_id; }
    uint32_t Kind() const { return m_kind; }
    bool IsStreamed() const { return (m_kind & kSoundSampleBankStreamed) != 0; }
    bool IsInterleaved() const { return (m_kind & kSoundSampleBankInterleaved) != 0; }
    SoundInterleavedStream* InterleavedStream() const { return m_interleaved; }
    int32_t SampleCount() const { return m_sampleCount; }
    int64_t DataStart() const { return m_dataStart; }
    const SoundSampleDescription* Description(int32_t index) const;
    int32_t NameCount() const { return m_nameCount; }
    const SoundSampleName* Name(int32_t index) const;
    int32_t OpenStreamCount() const { return m_streams.Count(); }
    // Blocks the streaming thread has still to read for the bank's streams: those asked for and
    // not read yet, and one more for each stream with a free slot it will ask to fill.
    int32_t PendingReads();

    // Magic check: 1 for "CSW2", -1 for the older "CSW1", else 0.
    static int32_t CheckMagic(uint32_t magic);

private:
    int32_t Fail(int32_t code, const char* why);
    int32_t ReadNames();
    void DestroyStream(SoundSample* stream);
    SoundSample* OpenPartReader(int32_t part);

    SoundStreamingService* m_service;
    SoundPoolList* m_bufferList;
    const char* m_loadingName = "";
    uint32_t m_kind = 0;
    int32_t m_id = -1;
    int32_t m_sampleCount = 0;
    int32_t m_descriptionCount = 0;
    int64_t m_dataStart = 0;
    uint32_t m_alignment = 0;
    uint32_t m_blockCount = 0;
    SoundSampleDescription* m_descriptions = nullptr;
    SoundSampleHandle* m_handles = nullptr;
    SoundSampleName* m_names = nullptr;
    int32_t m_nameCount = 0;
    SoundFile m_file;
    void* m_data = nullptr;
    SoundPointerSet m_streams;
    SoundInterleavedStream* m_interleaved = nullptr;
};
