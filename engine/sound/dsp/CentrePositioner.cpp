/*
 * Mixes one block of samples into the used channels at a shared gain. A volume change goes through
 * Apply, which either replaces the current setting at once or leaves a pending one for the next
 * MixBlock to fade to. m_Lock keeps the settings from changing in the middle of a block.
 */
#include "engine/sound/dsp/CentrePositioner.h"

#include <mutex>

void CentrePositioner::Apply(bool soft)
{
    std::lock_guard<ZefLock> hold(m_Lock);
    m_Soft = soft;
    Setting& s = soft ? m_Next : m_Current;
    s.gain = uint16_t(MakeGain(1.0f, m_Volume) >> 1);
    // A 128th of the gain, so 128 samples ramp across it: 16384 gives 128, and a gain below 128
    // gives 0.
    s.step = uint16_t(s.gain >> 7);
}

void CentrePositioner::SetVolume(float volume, const float*, bool soft)
{
    volume = SaneVolume(volume);
    if (volume == m_Volume)
        return;
    m_Volume = volume;
    Apply(soft);
}

void CentrePositioner::SetPosition(float, float, float, float volume, const float*, bool soft, bool force)
{
    volume = SaneVolume(volume);
    if (!force && volume == m_Volume)
        return;
    m_Volume = volume;
    Apply(soft);
}

void CentrePositioner::MixBlock(const int16_t* block, int32_t* const buffers[4])
{
    std::lock_guard<ZefLock> hold(m_Lock);
    const int used = UsedChannels();
    if (m_Soft) {
        m_Soft = false;
        for (int c = 0; c < used; ++c)
            if (buffers[c] && m_Current.gain)
                AddRamp(block, buffers[c], m_Current.gain, -int32_t(m_Current.step));
        // Swapped between the two ramps: the old gain has faded out, the new one fades in over the
        // same samples, and later blocks mix it steadily.
        m_Current = m_Next;
        for (int c = 0; c < used; ++c)
            if (buffers[c] && m_Current.step)
                AddRamp(block, buffers[c], 0, m_Current.step);
        return;
    }
    for (int c = 0; c < used; ++c)
        if (buffers[c] && m_Current.gain)
            AddSteady(block, buffers[c], m_Current.gain);
}
