#pragma once
// The single-channel stages between the reverb's early taps and its late-input ring: a slowly
// swept, interpolated delay (modulation time and depth), a feedback echo (echo time and depth)
// and two Schroeder all-passes in series. Each has a cross-fading form for its fade stage.
#include "engine/sound/dsp/DspCarver.h"
#include "engine/sound/dsp/DspKernel.h"

struct ModulationSettings
{
    float period; // samples
    float depth;  // samples
};

struct EchoSettings
{
    uint32_t delay;
    float feedback;
    float gain;
};

class ModulatedDelay : public DspKernelUser
{
public:
    void Setup(uint32_t rate, DspCarver& carver, int stage);
    void Process(const ModulationSettings& settings, const float* src, float* dst, uint32_t n);
    void ProcessCrossfade(ModulationSettings& oldSettings, const ModulationSettings& newSettings, const float* src,
                          float* dst, uint32_t n, uint32_t remaining);
    void Clear();
    int GetStage() const { return m_Stage; }
    float GetPhase() const { return m_Phase; }

private:
    void Write(const float* src, uint32_t n);
    float Read(uint32_t written, float delay) const;
    float Sweep() const;

    DspRing m_Ring;
    float m_Phase = 0.0f;
    int m_Stage = 0;
};

class EchoLine : public DspKernelUser
{
public:
    void Setup(uint32_t rate, DspCarver& carver, int stage);
    void Process(const EchoSettings& settings, const float* src, float* dst, uint32_t n);
    void ProcessCrossfade(EchoSettings& oldSettings, const EchoSettings& newSettings, const float* src, float* dst,
                          uint32_t n, uint32_t remaining);
    void Clear();
    int GetStage() const { return m_Stage; }

private:
    DspRing m_Ring;
    int m_Stage = 0;
};

class AllpassPair : public DspKernelUser
{
public:
    void Setup(uint32_t rate, DspCarver& carver);
    void Process(float* buffer, uint32_t n);
    void Detach();
    void Clear();
    uint32_t GetLength(int line) const { return m_Lines[line].length; }

    // The smallest odd prime at or above the odd value of k (3 and below count as prime).
    static uint32_t OddPrimeAtLeast(uint32_t k);

private:
    struct Line
    {
        float* data = nullptr;
        uint32_t length = 0;
        uint32_t position = 0;
    };
    Line m_Lines[2];
};
