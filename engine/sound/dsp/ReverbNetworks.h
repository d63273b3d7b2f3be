#pragma once
// The reverb's networks over its two long rings (the filtered input and the late input): four tap
// combs for the early reflections and the late path's tap sum; a reflection network of three
// segment filters and two comb lines for the later reflections and the late feed; a late reverb
// of four filtered delay lines mixed through a 4 x 4 Householder matrix for the tail. Each
// component has a stage number and a cross-fading form for its stage.
#include "engine/sound/dsp/DspCarver.h"
#include "engine/sound/dsp/ReverbFilter.h"
#include "engine/sound/dsp/ReverbSettings.h"

class TapComb : public DspKernelUser
{
public:
    void Setup(uint32_t size, DspCarver& carver, int stage);
    // s: where the current block starts in the input ring.
    void Process(const EarlyTapSettings& settings, const DspRing& input, uint32_t s, float* tapSum, float* output,
                 uint32_t n);
    void ProcessCrossfade(EarlyTapSettings& oldSettings, const EarlyTapSettings& newSettings, const DspRing& input,
                          uint32_t s, float* tapSum, float* output, uint32_t n, uint32_t remaining);
    void Clear();
    int GetStage() const { return m_Stage; }

private:
    DspRing m_Ring;
    int m_Stage = 0;
};

class LateReverb : public DspKernelUser
{
public:
    void Setup(uint32_t channels, const uint32_t lengths[4], DspCarver& carver, int& stage);
    void Reset();
    void Process(ReverbSettings& settings, const DspRing& late, uint32_t s, const float* lateFeed,
                 float* const outputs[4], uint32_t n);
    // stage: the current stage, within this component's range.
    void ProcessCrossfade(ReverbSettings& oldSettings, const ReverbSettings& newSettings, const DspRing& late,
                          uint32_t s, const float* lateFeed, float* const outputs[4], int stage, uint32_t n,
                          uint32_t remaining);
    int GetFirstStage() const { return m_FirstStage; }
    bool OwnsStage(int stage) const { return stage >= m_FirstStage && stage < m_FirstStage + 4; }

private:
    void Run(ReverbSettings& oldSettings, const ReverbSettings* newSettings, const DspRing& late, uint32_t s,
             const float* lateFeed, float* const outputs[4], int fadingLine, uint32_t n, uint32_t remaining);

    struct Line
    {
        ReverbFilter filter;
        DspRing ring;
    };
    Line m_Lines[4];
    uint32_t m_Channels = 1;
    int m_FirstStage = 0;
};

class ReflectionNetwork : public DspKernelUser
{
public:
    void Setup(const ReverbFormat& format, DspCarver& carver, int& stage);
    void Reset();
    void Process(ReverbSettings& settings, DspRing& late, uint32_t s, float* lateFeed, float* const outputs[4],
                 uint32_t n);
    void ProcessCrossfade(ReverbSettings& oldSettings, const ReverbSettings& newSettings, DspRing& late, uint32_t s,
                          float* lateFeed, float* const outputs[4], int stage, uint32_t n, uint32_t remaining);
    bool OwnsStage(int stage) const { return stage >= m_SegmentStage && stage <= m_SegmentStage + 2; }

private:
    void Run(ReverbSettings& oldSettings, const ReverbSettings* newSettings, DspRing& late, uint32_t s, float* lateFeed,
             float* const outputs[4], int fadingPart, uint32_t n, uint32_t remaining);

    ReverbFilter m_Segments[3];
    struct Line
    {
        ReverbFilter filter;
        DspRing ring;
    };
    Line m_Lines[2];
    uint32_t m_B = 0;
    uint32_t m_C = 0;
    uint32_t m_Channels = 1;
    int m_SegmentStage = 0;
};
