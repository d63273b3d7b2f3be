#pragma once
// ReverbEffect: the base of the runtime's reverb effects. Voices add their reverb sends into its
// one 128-sample integer send block, each sample's share ((x * g) >> 16) * 2 with a Q15 gain,
// fixed or ramped; the effect processes the block once per mixed block.
#include "engine/sound/dsp/ReverbSettings.h"

#include <cstdint>

class ReverbEffect
{
public:
    static constexpr int kBlock = 128;
    // A send carries at most a 5.1 block; larger counts are held there.
    static constexpr uint32_t kMaxSendBlocks = 6;

    virtual ~ReverbEffect() = default;
    virtual int Open()
    {
        m_Enabled = false;
        return 0;
    }
    virtual void Bypass() {}
    virtual bool IsSoftware() const { return false; }
    virtual void Nothing() {}
    virtual void SetProperties(ReverbProperties& properties) = 0;
    virtual void Process() = 0;
    virtual void RenderSend() {}

    void MixSend(const int16_t* block, uint32_t gain);
    void MixSendRamp(const int16_t* block, uint32_t startGain, int32_t step);
    // count consecutive blocks, each at gain / count (count at least 1; 0 counts as 1).
    void MixSendSplit(const int16_t* blocks, uint32_t count, uint32_t gain);
    void MixSendSplitRamp(const int16_t* blocks, uint32_t count, uint32_t startGain, int32_t step);
    // The device clears the send at the start of every block.
    void ClearSend();

    bool IsEnabled() const { return m_Enabled; }
    bool HasInput() const { return m_HasInput; }
    const int32_t* GetSend() const { return m_Send; }

protected:
    bool m_Enabled = false;
    bool m_HasInput = false;
    alignas(16) int32_t m_Send[kBlock] = {};
};
