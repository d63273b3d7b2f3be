#pragma once
// The wave-output volume control that an OpenAL output sets while it runs and puts back when it
// closes. This platform has no system mixer line of that kind to find by the device's name, so
// Open always fails and the output runs without it, as it does wherever the control is missing.
#include <cstdint>

class SoundWaveVolume
{
public:
    void Init();
    // False: no mixer device of that name.
    bool Open(const char* deviceName);
    // g from 0 to 1; nothing without an open control.
    void SetVolume(float g);
    // Puts the saved value back when a control was found.
    void Close();
    bool IsOpen() const { return m_open; }

private:
    bool m_open = false;
    bool m_found = false;
    int32_t m_minimum = 0;
    int32_t m_maximum = 0;
    int32_t m_saved = 0;
    int32_t m_value = 0;
};
