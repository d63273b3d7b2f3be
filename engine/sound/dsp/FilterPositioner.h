#pragma once
// FilterPositioner: places a voice through one ear filter per side (EarFilter, chosen for the
// direction from the output's direction set), splitting each ear between its front and rear
// channel by how far behind the source is. Filter changes cross-fade over one block.
#include "engine/sound/dsp/EarFilter.h"
#include "engine/sound/dsp/VoicePositioner.h"

class FilterPositioner : public VoicePositioner
{
public:
    static constexpr int kHistory = 96;
    // The longest ear delay the history serves (its rounded value may be at most 32).
    static constexpr int kMaxDelay = 35;

    FilterPositioner(int channels, int speakerMode);

    void ResetHistory() override;
    void MixBlock(const int16_t* block, int32_t* const buffers[4]) override;
    void SetVolume(float volume, const float earVolumes[2], bool soft) override;
    void SetPosition(float azimuth, float elevation, float distance, float volume, const float earVolumes[2], bool soft,
                     bool force) override;

    float GetFrontWeight() const { return m_FrontWeight; }
    bool IsRearLouder(int ear) const { return m_Current[ear].rearLouder; }
    int16_t GetRatio(int ear) const { return m_Current[ear].ratio; }

private:
    struct Ear
    {
        EarCoefficientBlock coefficients;
        int32_t delay = 0;
        int32_t rounded = 0;
        int32_t phase = 0;
        bool silent = true;
        bool rearLouder = false;
        int16_t ratio = 0;
    };
    void UpdateFilters(bool soft);
    void PrepareEar(Ear& ear, float earVolume, const EarFilter& record, bool rearLouder);
    void MixEar(const Ear& ear, int side, int32_t* const buffers[4], int ramp);

    int m_SpeakerMode;
    float m_EarVolume[2] = {0.0f, 0.0f};
    float m_FrontWeight = 0.0f;
    float m_RearWeight = 0.0f;
    EarFilter m_Records[2] = {};
    bool m_HaveRecords = false;
    Ear m_Current[2];
    Ear m_Next[2];
    alignas(16) int16_t m_Buffer[kHistory + kBlock] = {};
};
