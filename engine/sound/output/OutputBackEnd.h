#pragma once
// Where the software mix goes: a back end owns the platform stream and takes the mix in blocks of
// 128 frames of interleaved signed 16-bit samples at 44100 Hz (1, 2, 4 or 6 channels). The device
// asks HasFreeBlock, fills GetBlock and hands it over with CommitBlock, once per mixed block.
#include <cstdint>

constexpr int32_t kOutputBlockFrames = 128;
constexpr int32_t kOutputRate = 44100;

class OutputBackEnd
{
public:
    virtual ~OutputBackEnd() = default;
    // Opens or probes the platform device; true on success.
    virtual bool Open(const void* deviceId, void* window, bool threadFlag) = 0;
    virtual void Close() = 0;
    // A stream of that many channels buffering that many frames in all, primed with silence and running.
    virtual bool Start(int32_t channels, int32_t frames) = 0;
    virtual void Stop() = 0;
    virtual bool HasFreeBlock() = 0;
    // The block to fill next; none when the stream has no block to give.
    virtual int16_t* GetBlock() = 0;
    virtual void CommitBlock() = 0;
    // The least total buffering in frames this back end can stream with.
    virtual int32_t GetMinimumFrames() const = 0;
};

// The channel mask of a stream: 0x3 stereo, 0x33 quad, 0x3F 5.1, 0x4 mono (centre).
uint32_t OutputChannelMask(int32_t channels);
