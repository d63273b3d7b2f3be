#pragma once
// ReverbParameterMapper: turns the dirty properties of a ReverbProperties record into the
// ReverbSettings the components read, recomputing only what a dirty bit touches.
#include "engine/sound/dsp/ReverbSettings.h"

class ReverbParameterMapper
{
public:
    void SetFormat(const ReverbFormat* format) { m_Format = format; }
    void Clear() { m_Format = nullptr; }
    // Does nothing without a format or dirty bits; clears the dirty bits.
    void Apply(ReverbSettings& settings, ReverbProperties& properties);

    const float* GetReflectionsPanWeights() const { return m_ReflectionsPanWeights; }
    const float* GetReverbPanWeights() const { return m_ReverbPanWeights; }
    const float* GetReverbPanPair() const { return m_ReverbPanPair; }

private:
    float m_ReflectionsPanWeights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    float m_ReverbPanWeights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    float m_ReverbPanPair[2] = {0.5f, 0.5f};
    const ReverbFormat* m_Format = nullptr;
};

void ComputePanWeights(const ReverbVector& pan, float* weights, int count, int channels);
