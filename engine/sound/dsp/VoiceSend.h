#pragma once
// A voice's reverb send gain: Q15, changed at block boundaries by a ramp from the current to the
// target value over the next block, so a moving room level never clicks.
#include <cstdint>

class ReverbEffect;

class VoiceSend
{
public:
    // 2-D: a changed room level (millibels) sets the send; the first pass takes it at once.
    void SetRoomLevel(int32_t level, bool firstPass);
    // 3-D: room level with the volume factor and source gain folded in.
    void SetRoom3D(int32_t level, float volumeFactor, float sourceGain, bool firstPass);
    // Adds the block (count planes of 128 samples) into the reverb input, ramping when due.
    void Send(ReverbEffect& reverb, const int16_t* planes, uint32_t count);

    uint32_t GetCurrent() const { return m_Current; }
    uint32_t GetTarget() const { return m_Target; }

private:
    void Set(float gain, bool firstPass);

    int32_t m_Level = INT32_MIN;
    uint32_t m_Current = 0;
    uint32_t m_Target = 0;
    bool m_Ramp = false;
};
