// An output back end for the sound core's tests: it takes as many blocks as the test allows
// (s_budget) and keeps every block it was given, so a test reads what the mixer wrote.
#pragma once

#include "engine/sound/output/OutputBackEnd.h"

#include <cstdint>
#include <vector>

class BlockCaptureBackEnd : public OutputBackEnd
{
public:
    static inline std::vector<int16_t> s_written;
    static inline int32_t s_budget = 0;

    bool Open(const void*, void*, bool) override { return true; }
    void Close() override {}
    bool Start(int32_t channels, int32_t) override
    {
        m_block.assign(size_t(channels) * kOutputBlockFrames, 0);
        return true;
    }
    void Stop() override {}
    bool HasFreeBlock() override { return s_budget-- > 0; }
    int16_t* GetBlock() override { return m_block.data(); }
    void CommitBlock() override { s_written.insert(s_written.end(), m_block.begin(), m_block.end()); }
    int32_t GetMinimumFrames() const override { return 1024; }

private:
    std::vector<int16_t> m_block;
};
