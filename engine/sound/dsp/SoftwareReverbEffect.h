#pragma once
// SoftwareReverbEffect: the reverb unit the sound device owns when no hardware reverb exists. It
// takes the listener environment's record as its properties (only changed values pass on),
// collects the voices' sends, runs the software reverb at 44100 Hz with four output channels and
// adds them into the software mixer.
#include "engine/sound/dsp/ReverbEffect.h"
#include "engine/sound/dsp/SoftwareReverb.h"

class SoftwareMixerBase;

// The listener environment record, 27 words in order.
struct ReverbEnvironmentRecord
{
    ReverbVector reflectionsPan; // words 0-2
    ReverbVector reverbPan;      // words 3-5
    int32_t room;                // 6
    int32_t roomHF;              // 7
    int32_t roomLF;              // 8
    float decayTime;             // 9
    float decayHFRatio;          // 10
    float decayLFRatio;          // 11
    int32_t reflections;         // 12, millibels
    float reflectionsDelay;      // 13
    int32_t reverb;              // 14, millibels
    float reverbDelay;           // 15
    float environmentSize;       // 16
    float diffusion;             // 17
    float levelFactor;           // 18
    float echoTime;              // 19
    float echoDepth;             // 20
    float modulationTime;        // 21
    float modulationDepth;       // 22
    float hfReference;           // 23
    int32_t lfReference;         // 24, hertz
    float roomRolloffFactor;     // 25
    float airAbsorptionHF;       // 26
};

// The record's values before any environment arrives.
ReverbEnvironmentRecord DefaultReverbEnvironment();

class SoftwareReverbEffect : public ReverbEffect
{
public:
    // Configures the reverb for 4 channels at 44100 Hz and adds into the mixer (not owned).
    // -9 when the engine cannot be made, else 0.
    int Init(SoftwareMixerBase* mixer);
    void Reset();
    bool IsSoftware() const override { return true; }
    void SetProperties(ReverbProperties& properties) override;
    void SetEnvironment(const ReverbEnvironmentRecord& environment);
    void Process() override;

    const ReverbProperties& GetProperties() const { return m_Properties; }
    SoftwareReverb& GetReverb() { return m_Reverb; }
    // Whether the last block added reverb output into the mixer.
    bool AddedOutput() const { return m_Added; }

private:
    SoftwareMixerBase* m_Mixer = nullptr;
    ReverbEnvironmentRecord m_Shadow = DefaultReverbEnvironment();
    ReverbProperties m_Properties;
    SoftwareReverb m_Reverb;
    bool m_Added = false;
    alignas(16) float m_Input[kBlock] = {};
    alignas(16) float m_Planes[4][kBlock] = {};
};
