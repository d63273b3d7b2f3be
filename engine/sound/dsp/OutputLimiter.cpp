/*
 * Delays one channel through a ring and lowers the gain when input passes the 16-bit range. An
 * overload in the pass state starts an attack, in which the envelope builds while output is merely
 * clamped; limiting then scales by the envelope until it decays to 32767.
 */
#include "engine/sound/dsp/OutputLimiter.h"

#include <cmath>
#include <cstring>

namespace {
int16_t LimiterClamp16(double v)
{
    if (v > 32767.0)
        return 32767;
    if (v < -32768.0)
        return -32768;
    return static_cast<int16_t>(v);
}
} // namespace

void OutputLimiter::Reset()
{
    std::memset(m_Ring, 0, sizeof(m_Ring));
    m_Write = 0;
    m_State = kPass;
}

void OutputLimiter::TrackEnvelope()
{
    const int32_t v = m_Ring[(m_Write - kHalf + kRing) % kRing];
    // -1 - v keeps the most negative value's magnitude representable.
    const float a = static_cast<float>(v >= 0 ? v : -1 - v);
    // A peak is held until a louder sample comes or the hold count reaches kHalf.
    if (a > m_HeldPeak || m_Hold >= kHalf) {
        m_HeldPeak = a;
        m_Hold = 0;
    } else {
        ++m_Hold;
    }
    if (m_HeldPeak >= m_Envelope) {
        // The added 100 carries the envelope past the peak instead of creeping up to it: from 0
        // towards 40000 the first step gives 2444.
        m_Envelope = m_Envelope + (m_HeldPeak - m_Envelope) * 0.0586f + 100.0f;
    } else {
        m_Envelope = m_Envelope * 0.9999476f;
        if (m_Envelope <= 32767.0f && m_State == kLimiting)
            m_State = kPass;
    }
}

void OutputLimiter::LimitBlock(const int32_t* in, int16_t* out, int stride, int count)
{
    for (int n = 0; n < count; ++n) {
        const int32_t x = in[n];
        m_Ring[m_Write] = x;
        // After the advance the write position holds the oldest sample, so output lags input by
        // kRing - 1.
        m_Write = (m_Write + 1) % kRing;
        const int32_t y = m_Ring[m_Write];
        int16_t o;
        switch (m_State) {
        case kPass:
            o = LimiterClamp16(y);
            if (x > 32767 || x < -32768) {
                m_State = kAttack;
                m_Attack = 0;
                m_HeldPeak = 0.0f;
                m_Envelope = 0.0f;
                m_Hold = 0;
            }
            break;
        case kAttack:
            TrackEnvelope();
            o = LimiterClamp16(y);
            if (++m_Attack > kHalf)
                m_State = kLimiting;
            break;
        default:
            TrackEnvelope();
            // An envelope of 65534 halves the sample; at or below 32767 scaling is skipped, as it
            // would amplify.
            if (m_Envelope <= 32767.0f)
                o = LimiterClamp16(y);
            else
                o = LimiterClamp16(std::nearbyint(double(32767.0f / m_Envelope * float(y))));
            break;
        }
        out[n * stride] = o;
    }
}
