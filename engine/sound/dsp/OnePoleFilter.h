#pragma once
// OnePoleFilter: a fixed-point one-pole low-pass that realises a millibel attenuation at a
// reference frequency (the direct, room, occlusion and obstruction high-frequency levels).
#include <cstdint>

class OnePoleFilter
{
public:
    static constexpr int kBlock = 128;

    void Clear()
    {
        m_Pole = 0;
        m_State = 0;
    }
    // Attenuation in millibels (clamped to -10000..0), frequency in hertz (clamped to 1..22050);
    // answers the pole coefficient (0: bypass).
    int32_t Set(int32_t attenuation, uint32_t frequency);
    void Process(int16_t* block);
    void ProcessCopy(int16_t* destination, const int16_t* source);

    int32_t GetPole() const { return m_Pole; }
    int32_t GetInput() const { return m_Input; }
    int32_t GetState() const { return m_State; }

private:
    int32_t m_Pole = 0;
    int32_t m_Input = 0;
    int32_t m_State = 0;
};
