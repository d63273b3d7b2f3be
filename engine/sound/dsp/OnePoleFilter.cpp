/*
 * Derives a pole from an attenuation at one frequency, then smooths blocks with it in integer
 * arithmetic. The state carries over between blocks, and a pole of 0 makes processing a plain
 * copy.
 */
#include "engine/sound/dsp/OnePoleFilter.h"

#include "engine/sound/dsp/DspConvert.h"

#include <cmath>
#include <cstring>

int32_t OnePoleFilter::Set(int32_t attenuation, uint32_t frequency)
{
    if (attenuation == 0) {
        m_Pole = 0;
        m_State = 0;
        return 0;
    }
    const int32_t a = attenuation < -10000 ? -10000 : (attenuation > 0 ? 0 : attenuation);
    const uint32_t hz = frequency < 1 ? 1 : (frequency > 22050 ? 22050 : frequency);
    // Positive values arrive here as 0; going on would divide by 1 - g = 0.
    if (a == 0) {
        m_Pole = 0;
        m_State = 0;
        return 0;
    }
    const float c = std::cos(float(hz) * 0.00014247587f);
    // g is a power ratio, 10^(a / 1000): -1000 gives 0.1. The pole below is the smaller, stable
    // root of the equation setting the filter's power at hz to g.
    const float g = std::exp2(float(a) * 2.0f * 0.0005f * 3.321928f);
    float radicand = g * (2.0f * (1.0f - c) - g * (1.0f - c * c));
    if (!(radicand > 0.0f))
        radicand = 0.0f;
    const float p = (1.0f - c * g - std::sqrt(radicand)) * 32768.0f / (1.0f - g);
    int32_t pole = DspFastToInt(p);
    pole = pole < 0 ? 0 : (pole > 32767 ? 32767 : pole);
    m_Pole = pole;
    m_Input = 32767 - pole;
    // At 1 Hz the cosine rounds to 1 and the pole clamps to 32767, which mutes the output.
    if (m_Input == 0)
        m_State = 0;
    return m_Pole;
}

void OnePoleFilter::ProcessCopy(int16_t* destination, const int16_t* source)
{
    if (m_Pole == 0) {
        if (destination != source)
            std::memmove(destination, source, sizeof(int16_t) * kBlock);
        return;
    }
    if (m_Input == 0) {
        std::memset(destination, 0, sizeof(int16_t) * kBlock);
        return;
    }
    int32_t y = m_State;
    for (int n = 0; n < kBlock; ++n) {
        // Truncation toward zero lets a negative tail die out; a right shift would stick at -1.
        y = static_cast<int32_t>((int64_t(source[n]) * m_Input + int64_t(y) * m_Pole) / 32768);
        destination[n] = static_cast<int16_t>(y > 32767 ? 32767 : (y < -32768 ? -32768 : y));
    }
    m_State = y;
}

void OnePoleFilter::Process(int16_t* block)
{
    ProcessCopy(block, block);
}
