/*
 * Holds the settings copies in one block and steps a fade through the derived class's stages.
 * SetSettings parks a change in pending; ProcessBlock moves it to next, runs Process and then
 * advances the stage. Allocate must succeed before settings are accepted.
 */
#include "engine/sound/dsp/ReverbSnapshots.h"

#include "engine/sound/dsp/DspMemory.h"

#include <cstring>

ReverbSnapshots::~ReverbSnapshots()
{
    Free();
}

bool ReverbSnapshots::Allocate()
{
    // Freeing first means that a failed allocation leaves the pointers null, and SetSettings then
    // does nothing.
    Free();
    void* block = DspAlloc(3 * sizeof(ReverbSettings));
    if (!block)
        return false;
    std::memset(block, 0, 3 * sizeof(ReverbSettings));
    m_Block = block;
    ReverbSettings* s = static_cast<ReverbSettings*>(block);
    m_Current = s;
    m_Next = s + 1;
    m_Pending = s + 2;
    return true;
}

void ReverbSnapshots::Free()
{
    DspFree(m_Block);
    m_Block = nullptr;
    m_Current = m_Next = m_Pending = nullptr;
    m_Fading = false;
    m_HasPending = false;
    m_Stage = -1;
    m_Countdown = -1;
}

void ReverbSnapshots::SetSettings(const ReverbSettings& settings, bool immediate)
{
    if (!m_Current)
        return;
    // An immediate change leaves a running fade and a waiting pending copy as they are.
    if (immediate) {
        *m_Current = settings;
        return;
    }
    *m_Pending = settings;
    // A second call before the fade starts overwrites the first, so only the latest settings fade
    // in.
    m_HasPending = true;
}

bool ReverbSnapshots::ProcessBlock(const float* input, bool inputActive, float* const outputs[4], uint32_t n)
{
    // A change that arrives during a fade waits here, so next stays fixed until the last stage is
    // done.
    if (m_HasPending && !m_Fading && m_StageCount > 0) {
        *m_Next = *m_Pending;
        m_HasPending = false;
        m_Stage = 0;
        m_Fading = true;
        m_Countdown = int32_t(kReverbStageLength);
    }
    const bool result = Process(input, inputActive, outputs, n);
    if (m_Fading) {
        // Counted after Process, so the first block of a stage sees the full length. With 512
        // samples and n = 128 a stage lasts four blocks; any overshoot is dropped, not carried
        // into the next stage.
        m_Countdown -= int32_t(n);
        if (m_Countdown < 1) {
            if (uint32_t(++m_Stage) == m_StageCount) {
                m_Stage = -1;
                m_Fading = false;
                m_Countdown = -1;
            } else {
                m_Countdown = int32_t(kReverbStageLength);
            }
        }
    }
    return result;
}
