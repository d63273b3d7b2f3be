/*
 * Keeps a volume as an integer between two limits, changed only once a control was found.
 */
#include "engine/sound/support/SoundWaveVolume.h"

void SoundWaveVolume::Init()
{
    m_open = false;
    m_found = false;
    m_saved = 0;
}

bool SoundWaveVolume::Open(const char*)
{
    return false;
}

void SoundWaveVolume::SetVolume(float g)
{
    if (!m_found)
        return;
    // With limits 0 and 100, 0.255 gives 25.
    m_value = m_minimum + int32_t(g * float(m_maximum - m_minimum));
}

void SoundWaveVolume::Close()
{
    if (!m_open)
        return;
    if (m_found)
        m_value = m_saved;
    m_open = false;
}
