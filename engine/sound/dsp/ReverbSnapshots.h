#pragma once
// ReverbSnapshots: the reverb engine's settings in three copies (current, next, pending) and the
// staged cross-fade from one to the next: each component owns a stage number, and only the
// component whose stage is current runs both settings, blended over 512 samples, so a property
// change never clicks and costs at most one doubled component per block.
#include "engine/sound/dsp/DspKernel.h"
#include "engine/sound/dsp/ReverbSettings.h"

class ReverbSnapshots : public DspKernelUser
{
public:
    ReverbSnapshots() = default;
    ~ReverbSnapshots() override;

    // Frees an existing block, then takes three copies; false when out of memory.
    bool Allocate();
    void Free();
    // Immediate: straight into current. Otherwise into pending, faded in by the next fade.
    void SetSettings(const ReverbSettings& settings, bool immediate);
    // The block entry: starts a pending fade, runs Process, counts the stage down.
    bool ProcessBlock(const float* input, bool inputActive, float* const outputs[4], uint32_t n);

    virtual void Reset() {}
    virtual bool Process(const float* input, bool inputActive, float* const outputs[4], uint32_t n) = 0;

    bool IsFading() const { return m_Fading; }
    int GetStage() const { return m_Stage; }
    int32_t GetCountdown() const { return m_Countdown; }
    const ReverbSettings* GetCurrent() const { return m_Current; }
    const ReverbSettings* GetNext() const { return m_Next; }

protected:
    ReverbSettings* m_Current = nullptr;
    ReverbSettings* m_Next = nullptr;
    ReverbSettings* m_Pending = nullptr;
    bool m_Fading = false;
    int m_Stage = -1;
    int32_t m_Countdown = -1;
    uint32_t m_StageCount = 0;
    bool m_HasPending = false;

private:
    void* m_Block = nullptr;
};
