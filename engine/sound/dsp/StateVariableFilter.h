#pragma once
// StateVariableFilter: a voice's low-pass or high-frequency shelving filter over 16-bit blocks.
// A changed setting glides linearly to its target over one glide length (the block length), so a
// moving cut-off never clicks.
#include <cstdint>

struct LowpassParams
{
    uint32_t frequency; // hertz
    float resonance;    // Q
};

struct ShelfParams
{
    uint32_t frequency; // hertz
    float gain;         // linear
    float resonance;    // Q
};

class StateVariableFilter
{
public:
    static constexpr uint32_t kGlideLength = 128;

    void Clear();
    void Snap();
    // Set the targets; a filter at rest (both states 0) takes them at once.
    void SetLowpass(const LowpassParams& params, float scale);
    void SetShelf(const ShelfParams& params, float scale);
    void ProcessLowpass(int16_t* samples, uint32_t count);
    void ProcessShelf(int16_t* samples, uint32_t count);

    float GetFrequencyCoefficient() const { return m_F; }
    float GetDamping() const { return m_Q; }
    float GetShelfGain() const { return m_G; }
    float GetTargetFrequencyCoefficient() const { return m_TargetF; }

private:
    void SetTargets(uint32_t frequency, float scale, float resonance);
    void Process(int16_t* samples, uint32_t count, bool shelf);

    float m_F = 0.0f;
    float m_Q = 0.0f;
    float m_G = 0.0f;
    float m_TargetF = 0.0f;
    float m_TargetQ = 0.0f;
    float m_TargetG = 0.0f;
    float m_Band = 0.0f;
    float m_Low = 0.0f;
    uint32_t m_Glide = 0;
};
