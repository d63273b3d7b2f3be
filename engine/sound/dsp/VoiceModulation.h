#pragma once
// The per-block maths of a software voice: time in blocks, the volume and pitch envelopes, the
// vibrato and tremolo LFOs, the resampling step, the 2-D gains from a pan or a level table, and
// the direction angles of a 3-D voice. Everything advances once per 128-frame block; gain changes
// inside a block are left to the mixer's ramps.
#include <cstdint>

// Modulator records (times in seconds); a voice has each or not.
struct VolumeEnvelope
{
    float delay, attack, hold, decay, sustain, release;
};

struct PitchEnvelope
{
    float delay, attack, hold, decay, sustain, release;
    float pitchDepth;  // octaves
    float filterDepth; // octaves
};

struct VibratoLfo
{
    float delay, rate, depth; // depth in octaves
};

struct TremoloLfo
{
    float delay, rate, pitchDepth, filterDepth;
    int32_t volumeDepth; // millibels
};

// Whole blocks in t seconds: trunc(t x 44100 / block length); not-a-number and negative times
// give 0 and very long ones are held at a day.
int32_t ModBlocks(float t, uint32_t blockLength = 128);
float ModLinearStep(float a, float b, float t);
float ModDecayFactor(float t);
float ModOctaveStep(float a, float b, float t);

// Phase bits of the voice's modulation state word.
enum : uint32_t
{
    kModFirstPass = 0x1,
    kModVolAttack = 0x2,
    kModVolHold = 0x4,
    kModVolDecay = 0x8,
    kModVolSustain = 0x10,
    kModReleasing = 0x20,
    kModVolFinished = 0x40,
    kModVibRising = 0x80,
    kModVibFalling = 0x100,
    kModPitchAttack = 0x200,
    kModPitchHold = 0x400,
    kModPitchDecay = 0x800,
    kModPitchSustain = 0x1000,
    kModPitchReleasing = 0x2000,
    kModPitchFinished = 0x4000,
    kModTremRising = 0x8000,
    kModTremFalling = 0x10000,
    kModVolumeMask = 0x5e,
    kModPitchMask = 0x7e00,
};

class VoiceModulator
{
public:
    // The records stay the caller's; null means the voice has none.
    void SetRecords(const VolumeEnvelope* volume, const PitchEnvelope* pitch, const VibratoLfo* vibrato,
                    const TremoloLfo* tremolo);
    // A start: every modulator from its beginning, first-pass bit set.
    void Start();
    // The release time has come: both envelopes fall from where they are.
    void Release();
    // One block's steps; answers the flags to add (0x8 volume, 0x10 pitch, 0x20 vibrato, 0x40 tremolo).
    // recomputeFlags: the dirty bits that ask for recomputed steps.
    uint32_t Step(uint32_t recomputeFlags);

    bool StepVolumeEnvelope(bool recompute);
    bool StepPitchEnvelope(bool recompute);
    void SetupVibrato();
    void StepVibrato();
    void SetupTremolo();
    void StepTremolo();

    // V: tremolo volume value x envelope level.
    float VolumeFactor() const { return m_TremVolume * m_Level; }
    // Filter factor: tremolo filter value x pitch envelope filter multiplier.
    float FilterFactor() const { return m_TremFilter * m_FilterMul; }
    // Pitch factor: envelope pitch multiplier x vibrato x tremolo pitch (each when present).
    float PitchFactor() const;
    bool IsFinished() const { return (m_State & kModVolFinished) != 0; }
    uint32_t GetState() const { return m_State; }
    float GetLevel() const { return m_Level; }
    float GetPitchMultiplier() const { return m_PitchMul; }
    float GetVibrato() const { return m_Vibrato; }
    float GetTremoloVolume() const { return m_TremVolume; }

private:
    const VolumeEnvelope* m_Vol = nullptr;
    const PitchEnvelope* m_Pitch = nullptr;
    const VibratoLfo* m_Vib = nullptr;
    const TremoloLfo* m_Trem = nullptr;
    uint32_t m_State = 0;
    float m_Level = 1.0f;
    float m_VolStep = 0.0f;
    int32_t m_VolCounter = 0;
    float m_Vibrato = 1.0f, m_VibUp = 1.0f, m_VibDown = 1.0f;
    int32_t m_VibCounter = 0, m_VibHalf = 0;
    float m_PitchMul = 1.0f, m_PitchStep = 1.0f, m_FilterMul = 1.0f, m_FilterStep = 1.0f;
    int32_t m_PitchCounter = 0;
    float m_TremPitch = 1.0f, m_TremPitchUp = 1.0f, m_TremPitchDown = 1.0f;
    float m_TremVolume = 1.0f, m_TremVolumeUp = 1.0f, m_TremVolumeDown = 1.0f;
    float m_TremFilter = 1.0f, m_TremFilterUp = 1.0f, m_TremFilterDown = 1.0f;
    int32_t m_TremCounter = 0, m_TremHalf = 0;
};

// round(max(ratio x sampleRate / 44100, 0.01) x 4096), at most 61440 (15 times the rate).
int32_t ModResamplingStep(float ratio, uint32_t sampleRate);
// (left, right) for a pan in -1..1; both 1 in mono speaker mode.
void ModPanGains(float pan, bool monoSpeakers, float* left, float* right);
// A level table's speaker bit to its gain slot (accumulator order), or -1.
int ModSpeakerSlot(uint32_t bit);
// min(trunc(V x gain x 32767), 32767), never below 0.
uint32_t ModQ15Gain(float volumeFactor, float gain);
// Per-sample steps of a ramp over one block: (target - current) / 128 toward zero.
void ModRampSteps(const uint32_t target[6], const uint32_t current[6], int32_t steps[6]);
// Azimuth and elevation in degrees of a unit direction (+z ahead, +x right, +y up).
void ModDirectionAngles(float x, float y, float z, bool monoSpeakers, float* azimuth, float* elevation);
// Position of a direction in the head-related table of 121 x 31 entries (azimuth index x 31 +
// elevation index), after the speaker mode's folding; -1 for a mode without a data set.
int32_t ModHrtfPosition(float azimuth, float elevation, int speakerMode);
