#pragma once
// Reverb filters: every filter of the software reverb is one second-order (or first-order)
// section described by a ReverbCoefficientSet and run by a ReverbFilter with offset state words
// (true value + 1.0, so decaying state never turns denormal). The designs fill the sets: a
// Butterworth high cut and a first-order low cut for the room's levels, and the low/high decay
// shelves of the delay lines. A set change cross-fades over one 512-sample stage.
#include "engine/sound/dsp/DspKernel.h"

#include <cstdint>

struct ReverbCoefficientSet
{
    float gain = 1.0f;
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
};

constexpr uint32_t kReverbStageLength = 512;
constexpr uint32_t kReverbMaxBlock = 128;

// One section over n samples (src and dst may be the same); without input x is 0 and src unread.
void RunFilterSection(const ReverbCoefficientSet& set, float state[2], const float* src, float* dst, bool hasInput,
                      uint32_t n);

class ReverbFilter : public DspKernelUser
{
public:
    ReverbFilter() { ResetState(); }

    void Run(const ReverbCoefficientSet& set, const float* src, float* dst, bool hasInput, uint32_t n);
    // remaining: samples left in the stage (512 at its start). When the stage ends in this block
    // the new set is copied over the old one and state A takes state B.
    void RunCrossfade(ReverbCoefficientSet& oldSet, const ReverbCoefficientSet& newSet, const float* src, float* dst,
                      bool hasInput, uint32_t n, uint32_t remaining);
    void ResetState();
    const float* GetStateA() const { return m_A; }
    float* StateA() { return m_A; }

private:
    float m_A[2];
    float m_B[2];
};

void DesignDecayShelves(ReverbCoefficientSet& set, float gLF, float fLF, float gHF, float fHF, float rate);
void DesignHighCut(ReverbCoefficientSet& set, int32_t level, float fRef, float rate);
void DesignLowCut(ReverbCoefficientSet& set, int32_t level, float fRef, float rate);
// Four second-order sections at once over four blocks 128 floats apart, each followed by its gain.
void RunFourSections(float* blocks, float* const states[4], const ReverbCoefficientSet* const sets[4], uint32_t n);
