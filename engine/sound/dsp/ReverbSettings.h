#pragma once
// The software reverb's records: the property record in the style of EAX 3.0 listener
// properties (one dirty bit per property, clamping setters), the format it is sized for, and the
// derived settings every reverb component reads (delays in samples, gains, coefficient sets).
#include "engine/sound/dsp/ReverbFilter.h"

#include <cstdint>

struct ReverbVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

enum : uint32_t
{
    kReverbDirtyEnvironmentSize = 0x1,
    kReverbDirtyDensity = 0x2,
    kReverbDirtyDiffusion = 0x4,
    kReverbDirtyLFReference = 0x8,
    kReverbDirtyHFReference = 0x10,
    kReverbDirtyRoom = 0x20,
    kReverbDirtyRoomLF = 0x40,
    kReverbDirtyRoomHF = 0x80,
    kReverbDirtyDecayTime = 0x100,
    kReverbDirtyDecayLFRatio = 0x200,
    kReverbDirtyDecayHFRatio = 0x400,
    kReverbDirtyReflectionsPan = 0x800,
    kReverbDirtyReflections = 0x1000,
    kReverbDirtyReflectionsDelay = 0x2000,
    kReverbDirtyReverbPan = 0x4000,
    kReverbDirtyReverb = 0x8000,
    kReverbDirtyReverbDelay = 0x10000,
    kReverbDirtyEchoTime = 0x20000,
    kReverbDirtyEchoDepth = 0x40000,
    kReverbDirtyModulationTime = 0x80000,
    kReverbDirtyModulationDepth = 0x100000,
    kReverbDirtyAll = 0x1fffff,
};

// Every setter clamps to its range (not-a-number takes the lower bound) and raises its bit.
struct ReverbProperties
{
    uint32_t dirty = kReverbDirtyAll;
    int32_t room = -10000;
    int32_t roomLF = 0;
    int32_t roomHF = 0;
    float decayTime = 1.0f;
    float decayLFRatio = 1.0f;
    float decayHFRatio = 0.5f;
    float lfReference = 200.0f;
    float hfReference = 5000.0f;
    float reflections = 0.0498f;
    float reflectionsDelay = 0.011f;
    float reverb = 1.259f;
    float reverbDelay = 0.04f;
    float diffusion = 1.0f;
    float density = 1.0f;
    float echoTime = 0.075f;
    float echoDepth = 0.0f;
    float modulationTime = 0.04f;
    float modulationDepth = 0.0f;
    ReverbVector reflectionsPan;
    ReverbVector reverbPan;
    float environmentSize = 7.5f;

    void SetRoom(int32_t v);
    void SetRoomLF(int32_t v);
    void SetRoomHF(int32_t v);
    void SetDecayTime(float v);
    void SetDecayLFRatio(float v);
    void SetDecayHFRatio(float v);
    void SetLFReference(float v);
    void SetHFReference(float v);
    void SetReflections(float v);
    void SetReflectionsDelay(float v);
    void SetReverb(float v);
    void SetReverbDelay(float v);
    void SetDiffusion(float v);
    void SetDensity(float v);
    void SetEchoTime(float v);
    void SetEchoDepth(float v);
    void SetModulationTime(float v);
    void SetModulationDepth(float v);
    void SetReflectionsPan(const ReverbVector& v);
    void SetReverbPan(const ReverbVector& v);
    void SetEnvironmentSize(float v);
};

// The defaults with every dirty bit set.
void DefaultReverbProperties(ReverbProperties& properties);

// Channel count, rate, input ring length A, late-input lengths B and C, length D, the late-line
// lengths E1..E4 (samples).
struct ReverbFormat
{
    uint32_t channels = 2;
    uint32_t rate = 48000;
    uint32_t inputLength = 0;
    uint32_t lateLengthB = 0;
    uint32_t lateLengthC = 0;
    uint32_t lengthD = 0;
    uint32_t lineLengths[4] = {};
};

struct EarlyTapSettings
{
    uint32_t tapA, tapB, combDelay;
    float combFeedback, outputGain;
};

struct LateLineSettings
{
    uint32_t tapA, tapB;
    float tapGainA, tapGainB;
    ReverbCoefficientSet decay;
    float outputGain;
};

struct ReflectionLineSettings
{
    uint32_t taps[4];
    float inputGain, feedGain;
    ReverbCoefficientSet decay;
    uint32_t length;
    float outputGain;
};

struct ReverbSettings
{
    ReverbCoefficientSet inputHighCut;
    ReverbCoefficientSet inputLowCut;
    EarlyTapSettings earlyTaps[4];
    LateLineSettings lateLines[4];
    uint32_t segmentTaps[3];
    ReverbCoefficientSet segmentSets[3];
    ReflectionLineSettings reflectionLines[2];
    float modulationPeriod;
    float modulationDepth;
    uint32_t echoDelay;
    float echoFeedback;
    float echoGain;
};

// Millibels to a linear gain: 0 below -9999, else 10^(level / 2000).
float DspMillibelsToGain(int32_t level);
