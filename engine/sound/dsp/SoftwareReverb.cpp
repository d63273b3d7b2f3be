#include "engine/sound/dsp/SoftwareReverb.h"

#include "engine/sound/dsp/DspConvert.h"

#include <algorithm>
#include <cmath>

namespace {
uint32_t ReverbLengthOf(uint32_t rate, float factor)
{
    const int32_t v = DspFastToInt(float(rate) * factor);
    return v < 0 ? 0u : uint32_t(v);
}
} // namespace

bool SoftwareReverb::Configure(const ReverbFormat& format)
{
    m_Format = format;
    const uint32_t R = format.rate;
    if (!m_Format.inputLength)
        m_Format.inputLength = ReverbLengthOf(R, 0.5404f);
    if (!m_Format.lateLengthB)
        m_Format.lateLengthB = ReverbLengthOf(R, 0.1f);
    if (!m_Format.lateLengthC)
        m_Format.lateLengthC = R;
    if (!m_Format.lengthD)
        m_Format.lengthD = ReverbLengthOf(R, 0.5f);
    const float kLines[4] = {0.048649f, 0.058005f, 0.070295f, 0.085238f};
    for (int k = 0; k < 4; ++k)
        m_Format.lineLengths[k] = ReverbLengthOf(R, kLines[k]);
    if (!m_Engine.SetFormat(m_Format))
        return false;
    m_Mapper.SetFormat(&m_Format);
    ReverbProperties defaults;
    DefaultReverbProperties(defaults);
    m_Mapper.Apply(m_Settings, defaults);
    m_Engine.SetSettings(m_Settings, true);
    SetTail(defaults);
    m_Silent = 0;
    m_DiedOut = false;
    return true;
}

void SoftwareReverb::SetTail(const ReverbProperties& properties)
{
    // The tail rings for the decay time of its slowest band, after the reflections and the late
    // reverb have arrived, and the engine's own lines (the early taps reach back 0.2 s) ring on
    // for about a quarter second whatever the room; whole seconds would lose every small room.
    const float ratio =
        DspClamp(std::max({1.0f, DspFinite(properties.decayHFRatio, 1.0f), DspFinite(properties.decayLFRatio, 1.0f)}),
                 1.0f, 2.0f);
    const float decay = DspClamp(DspFinite(properties.decayTime, 1.0f), 0.0f, 20.0f) * ratio;
    const float delays = DspClamp(DspFinite(properties.reflectionsDelay, 0.0f), 0.0f, 0.3f) +
                         DspClamp(DspFinite(properties.reverbDelay, 0.0f), 0.0f, 0.1f);
    constexpr float kEngineRing = 0.25f;
    m_TailLength = uint32_t(std::ceil(double(decay + delays + kEngineRing) * m_Format.rate));
}

void SoftwareReverb::SetProperties(ReverbProperties& properties, bool immediate)
{
    m_Mapper.Apply(m_Settings, properties);
    m_Engine.SetSettings(m_Settings, immediate);
    SetTail(properties);
}

bool SoftwareReverb::Process(const float* input, bool inputActive, float* const outputs[4], uint32_t n)
{
    if (!input)
        inputActive = false;
    // Died out and still silent: the rings were cleared when it died, so there is nothing to run.
    if (m_DiedOut && !inputActive)
        return false;
    m_DiedOut = false;
    const bool result = m_Engine.ProcessBlock(input, inputActive, outputs, n);
    if (!result || inputActive) {
        m_Silent = 0;
        return result;
    }
    m_Silent += n;
    if (m_Silent > 2 * m_TailLength) {
        m_DiedOut = true;
        m_Engine.Clear();
        return false;
    }
    return true;
}
