#pragma once
// Sample descriptions and the buffers that hand sample data to the device: one per prepared
// sample of an in-memory bank, or one per block of a stream. Buffers live in device-hook memory
// and join the core's buffer list while they exist.
#include "engine/sound/support/SoundPoolList.h"

#include <cstdint>

enum SoundSampleFormat : uint32_t
{
    kSoundFormatPcm16 = 1,
    kSoundFormatPcm8 = 2,
    kSoundFormatSpecial = 0x80000000u,
};
constexpr uint32_t kSoundMaxChannels = 6;

// The seven words of a sample description. In the file the last is an offset from the bank's
// data; in memory Data points at the bytes (the offset is kept as it was read).
struct SoundSampleDescription
{
    uint32_t Format = 0;
    uint32_t Channels = 0;
    uint32_t Rate = 0;
    uint32_t Length = 0; // bytes
    uint32_t LoopStart = 0;
    uint32_t LoopEnd = 0;
    uint32_t DataOffset = 0;
    const uint8_t* Data = nullptr;
};

// Milliseconds of sound in length bytes: round(length x 1000 / (rate x channels x bytes per
// sample) - 0.5), 0 for an unknown format or no rate or channels.
int32_t SoundSampleDurationMs(const SoundSampleDescription& description);

class SoundSampleBuffer
{
public:
    enum Flags : uint32_t
    {
        kDescribed = 1u << 0,
        kOwnsData = 1u << 1,
        kUploaded = 1u << 2,
        kUploadedSecond = 1u << 3,
        kSpecialFormat = 1u << 7,
    };

    // A buffer for the description, joining bufferList (may be none); none (the code pending) for
    // more than six channels or when memory runs out. Without data in the description, the buffer
    // owns length zeroed bytes.
    static SoundSampleBuffer* Create(const SoundSampleDescription& description, SoundPoolList* bufferList);
    // Re-uses the buffer for the next block of a stream: 0 or a code.
    int32_t Prepare(const SoundSampleDescription& description);
    // Leaves the list and frees the buffer.
    void Release();

    // Reference count: -1 does not count (incrementing it is an error, -6); decrementing stops at 0.
    void AddRef();
    void DropRef();
    int32_t RefCount() const { return m_refs; }
    void SetUncounted() { m_refs = -1; }

    const SoundSampleDescription& Description() const { return m_description; }
    uint32_t BufferFlags() const { return m_flags; }
    int32_t DurationMs() const { return SoundSampleDurationMs(m_description); }

private:
    SoundSampleBuffer() = default;
    ~SoundSampleBuffer() = default;

    SoundListNode m_node; // first: the core's buffer list links it
    SoundPoolList* m_list = nullptr;
    int32_t m_refs = 0;
    SoundSampleDescription m_description;
    uint32_t m_flags = 0;
    uint8_t* m_owned = nullptr;
};
