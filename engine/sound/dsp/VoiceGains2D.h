#pragma once
// The six output gains of a 2-D software voice (accumulator order: front left, front right, rear
// left, rear right, centre, low frequency), set by whichever rule the source used last: a level
// table in millibels, a level table of linear gains, or a pan. New gains become ramp targets, so
// the next block glides to them through the mixer's ramped routing.
#include "engine/sound/dsp/SoftwareMixer.h"

#include <cstdint>

struct SpeakerLevel
{
    uint32_t speakerBit; // the standard channel-mask bit
    float level;         // millibels (table A) or a linear gain (table B)
};

class VoiceGains2D
{
public:
    enum class Rule
    {
        None,
        TableA,
        TableB,
        Pan,
    };

    // The steps of one update by the source's dirty flags (0x400, 0x800, 0x202, with 0x48 repeating
    // the last rule): entries with unknown speaker bits are passed over.
    void Update(uint32_t flags, const SpeakerLevel* tableA, uint32_t countA, const SpeakerLevel* tableB,
                uint32_t countB, float pan, float sourceGain, bool monoSpeakers);
    // On flags 0xe4a: Q15 gains from the volume factor; the first pass takes them at once.
    void Commit(uint32_t flags, float volumeFactor, bool firstPass);
    // Adds the voice's block (planes back to back) with the current gains, or ramps to the targets.
    void Mix(SoftwareMixerBase& mixer, const int16_t* planes, int sourceChannels);

    Rule GetLastRule() const { return m_Last; }
    float GetGain(int slot) const { return m_Gain[slot]; }
    uint32_t GetCurrent(int slot) const { return m_Current[slot]; }
    uint32_t GetTarget(int slot) const { return m_Target[slot]; }
    bool IsRamping() const { return m_Ramp; }

private:
    float m_Gain[6] = {1, 1, 1, 1, 1, 1};
    uint32_t m_Current[6] = {};
    uint32_t m_Target[6] = {};
    bool m_Ramp = false;
    Rule m_Last = Rule::None;
};
