#pragma once
// OutputLimiter: one output channel's look-ahead peak limiter. The output is delayed by 87 samples
// so that the envelope, tracked on the middle of that window, is already down when a peak leaves;
// every sample it writes lies within the 16-bit range.
#include <cstdint>

class OutputLimiter
{
public:
    static constexpr int kRing = 88;
    static constexpr int kHalf = 44;

    enum State : int32_t
    {
        kPass = 0,
        kAttack = 1,
        kLimiting = 2,
    };

    // Zeroes the ring, the write index and the state.
    void Reset();
    // Limits count values (already shifted) into every stride-th 16-bit sample of out.
    void LimitBlock(const int32_t* in, int16_t* out, int stride, int count);
    int32_t GetState() const { return m_State; }
    float GetEnvelope() const { return m_Envelope; }

private:
    void TrackEnvelope();

    int32_t m_Ring[kRing] = {};
    int32_t m_Write = 0;
    float m_HeldPeak = 0.0f;
    float m_Envelope = 0.0f;
    int32_t m_Hold = 0;
    int32_t m_State = kPass;
    int32_t m_Attack = 0;
};
