#pragma once
// The back end that discards the mix. It answers as a stream that takes a whole buffering's worth
// of blocks and is then full once, so each update mixes that many blocks and no more.
#include "engine/sound/output/OutputBackEnd.h"

class NullBackEnd : public OutputBackEnd
{
public:
    ~NullBackEnd() override { Stop(); }
    bool Open(const void*, void*, bool) override { return true; }
    void Close() override { Stop(); }
    bool Start(int32_t channels, int32_t frames) override;
    void Stop() override;
    bool HasFreeBlock() override;
    int16_t* GetBlock() override { return m_block; }
    void CommitBlock() override {}
    int32_t GetMinimumFrames() const override { return kOutputBlockFrames; }

private:
    int16_t* m_block = nullptr;
    int32_t m_frames = 0;  // buffering of the stream
    int32_t m_counter = 0; // frames handed out since the last full answer
};
