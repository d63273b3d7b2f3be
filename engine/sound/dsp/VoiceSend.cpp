/*
 * Turns a room level into a send gain and adds the voice's block to the reverb at that gain. The
 * setters only record a target; Send carries the change out over one block and then makes the
 * target current, so several changes between two sends merge into one ramp.
 */
#include "engine/sound/dsp/VoiceSend.h"

#include "engine/sound/dsp/DspConvert.h"
#include "engine/sound/dsp/ReverbEffect.h"
#include "engine/sound/dsp/ReverbSettings.h"

#include <cmath>

void VoiceSend::Set(float gain, bool firstPass)
{
    const float g = DspClamp(gain * 32767.0f, 0.0f, 32767.0f);
    const uint32_t q = uint32_t(std::nearbyint(g));
    if (firstPass) {
        m_Current = m_Target = q;
        m_Ramp = false;
    } else if (q != m_Target || q != m_Current) {
        m_Target = q;
        // Going back to the current gain before the next Send cancels the ramp.
        m_Ramp = q != m_Current;
    }
}

void VoiceSend::SetRoomLevel(int32_t level, bool firstPass)
{
    if (!firstPass && level == m_Level)
        return;
    m_Level = level;
    Set(DspMillibelsToGain(level), firstPass);
}

void VoiceSend::SetRoom3D(int32_t level, float volumeFactor, float sourceGain, bool firstPass)
{
    m_Level = level;
    Set(DspMillibelsToGain(level) * DspFinite(volumeFactor, 0.0f) * DspFinite(sourceGain, 0.0f), firstPass);
}

void VoiceSend::Send(ReverbEffect& reverb, const int16_t* planes, uint32_t count)
{
    if (count == 0)
        count = 1;
    if (!m_Ramp) {
        if (count == 1)
            reverb.MixSend(planes, m_Current);
        else
            reverb.MixSendSplit(planes, count, m_Current);
        return;
    }
    const int32_t step = (int32_t(m_Target) - int32_t(m_Current)) / 128;
    if (count == 1)
        reverb.MixSendRamp(planes, m_Current, step);
    else
        reverb.MixSendSplitRamp(planes, count, m_Current, step);
    // The division drops the remainder: 0 to 1000 ramps by 7 a sample and reaches 896, so the
    // exact target is stored here.
    m_Current = m_Target;
    m_Ramp = false;
}
