#pragma once
// SoftwareReverb: the reverb processor. It sizes its engine for a format, maps property records
// to engine settings (at once, or cross-faded stage by stage), runs one block at a time and
// answers false once the input has stayed silent for more than twice the tail (the decay time of
// its slowest band plus the reflections' and the late reverb's delays, to the sample): the reverb
// has died out and need not be added, or even run, until input returns.
#include "engine/sound/dsp/ReverbEngine.h"
#include "engine/sound/dsp/ReverbParameterMapper.h"

class SoftwareReverb
{
public:
    SoftwareReverb() = default;
    SoftwareReverb(const SoftwareReverb&) = delete;
    SoftwareReverb& operator=(const SoftwareReverb&) = delete;

    // Zero lengths are filled from the rate; loads the default properties at once.
    bool Configure(const ReverbFormat& format);
    void SetProperties(ReverbProperties& properties, bool immediate);
    // n: 1 to 128 samples; input may be null when not active.
    bool Process(const float* input, bool inputActive, float* const outputs[4], uint32_t n);

    uint32_t GetTailLength() const { return m_TailLength; }
    const ReverbFormat& GetFormat() const { return m_Format; }
    ReverbEngine& GetEngine() { return m_Engine; }
    const ReverbSettings& GetSettings() const { return m_Settings; }

private:
    void SetTail(const ReverbProperties& properties);

    ReverbFormat m_Format;
    ReverbParameterMapper m_Mapper;
    ReverbSettings m_Settings = {};
    ReverbEngine m_Engine;
    uint32_t m_TailLength = 0;
    uint32_t m_Silent = 0;
    bool m_DiedOut = false;
};
