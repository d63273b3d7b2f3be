#pragma once
// The output that plays nothing: it keeps time like a real output (a block is due every 128
// frames at 44100 Hz of the runtime clock) so everything above it runs as it would, and drops
// what is mixed. Used with sound switched off at the output and in tests.
#include "engine/sound/output/SoundDevice.h"

class SoundNullDevice : public SoundDevice
{
public:
    // At most this many blocks are owed at once: after a stall the output does not race to catch up.
    static constexpr int64_t kMaxBlocksBehind = 8;

    int32_t Open(const SoundDeviceInitParams& params) override;
    SoundDeviceCaps& Caps() override { return m_caps; }
    uint64_t StartCount() const override { return m_start; }
    uint64_t Counter() const override;
    bool IsBlockDue() override;
    void PrepareBlock() override {}
    void MixBlock() override;
    int32_t SetSpeakerMode(int32_t mode, int32_t second) override;
    void GetSpeakerMode(int32_t* mode, int32_t* second) const override;

    int64_t BlocksMixed() const { return m_blocksMixed; }

private:
    SoundDeviceCaps m_caps;
    uint64_t m_start = 0;
    int64_t m_blocksMixed = 0;
    int32_t m_speakerMode = 4;
    int32_t m_speakerSecond = 0;
};
