/*
 * Keeps stop and release times, each valid while its flag is set; a later stop time replaces the
 * earlier, a later release time is ignored.
 */
#include "engine/sound/output/DeviceVoice.h"

bool DeviceVoice::SetStopTime(uint64_t time)
{
    if (time == 0) {
        m_playFlags = (m_playFlags & ~uint32_t(kStopTimeSet)) | kEnded;
        return true;
    }
    m_stop = time;
    m_playFlags |= kStopTimeSet;
    return false;
}

void DeviceVoice::SetReleaseTime(uint64_t time)
{
    if (m_playFlags & kReleaseTimeSet)
        return;
    m_release = time;
    m_playFlags |= kReleaseTimeSet;
}
