#pragma once
// The back end over the platform's audio stream: each committed block is pushed onto the
// stream's queue, and a block is free while the queue holds less than the buffering asked for at
// Start. The platform drains the queue on its own thread under its own lock, so the count of
// frames in flight is read from it rather than kept here.
#include "engine/sound/output/OutputBackEnd.h"

struct PlatAudioOutput;

class SdlBackEnd : public OutputBackEnd
{
public:
    // The least buffering: about a tenth of a second, as the mixer runs from a 20 ms update.
    static constexpr int32_t kMinimumFrames = 4480;

    ~SdlBackEnd() override { Stop(); }
    bool Open(const void* deviceId, void* window, bool threadFlag) override;
    void Close() override { Stop(); }
    bool Start(int32_t channels, int32_t frames) override;
    void Stop() override;
    bool HasFreeBlock() override;
    int16_t* GetBlock() override { return m_block; }
    void CommitBlock() override;
    int32_t GetMinimumFrames() const override { return kMinimumFrames; }

    int32_t Channels() const { return m_channels; }
    // Blocks handed to the platform since Start, and those it refused.
    int64_t BlocksCommitted() const { return m_committed; }
    int64_t BlocksRefused() const { return m_refused; }
    // Why the last Start failed at the platform (empty otherwise).
    const char* LastError() const { return m_error; }

private:
    PlatAudioOutput* m_output = nullptr;
    int16_t* m_block = nullptr;
    uint32_t m_blockBytes = 0;
    uint32_t m_bufferBytes = 0;
    int32_t m_channels = 0;
    int64_t m_committed = 0;
    int64_t m_refused = 0;
    char m_error[256] = {};
};
