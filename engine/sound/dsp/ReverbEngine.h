#pragma once
// ReverbEngine: the software reverb's signal path. Per block: the input through two room filters
// into the input ring (faded in and out where input starts and stops), four tap combs for the
// early reflections, a modulated delay, an echo and two all-passes into the late-input ring, then
// the late reverb and the reflection network into up to four output channels. All rings lie in
// one block laid out at format time; processing allocates nothing.
#include "engine/sound/dsp/ReverbLines.h"
#include "engine/sound/dsp/ReverbNetworks.h"
#include "engine/sound/dsp/ReverbSnapshots.h"

class ReverbEngine : public ReverbSnapshots
{
public:
    static constexpr int kStageCount = 14;

    ReverbEngine() = default;
    ~ReverbEngine() override;

    // Lays out the memory for a format; the same format again does nothing. False on a bad
    // format or when out of memory (the engine is then not ready).
    bool SetFormat(const ReverbFormat& format);
    void Clear();
    void Free();
    bool IsReady() const { return m_Ready; }
    const ReverbFormat& GetFormat() const { return m_Format; }
    uint32_t GetInputRingSize() const { return m_Input.size; }
    uint32_t GetLateRingSize() const { return m_Late.size; }

    void Reset() override { Clear(); }
    bool Process(const float* input, bool inputActive, float* const outputs[4], uint32_t n) override;

private:
    void Layout(DspCarver& carver);
    bool Fades(int stage) const { return m_Fading && m_Stage == stage; }

    ReverbFormat m_Format;
    DspRing m_Input;
    DspRing m_Late;
    float* m_LateFeed = nullptr;
    ReverbFilter m_InputFilters[2];
    LateReverb m_LateReverb;
    ReflectionNetwork m_Reflections;
    ModulatedDelay m_Modulation;
    TapComb m_Combs[4];
    EchoLine m_Echo;
    AllpassPair m_Allpass;
    void* m_Memory = nullptr;
    bool m_PreviousActive = false;
    bool m_Ready = false;
};
