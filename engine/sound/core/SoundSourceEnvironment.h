#pragma once
// A source's room-effect record: the buffer properties it is heard with (as its room-effect
// source last handed them out) and that source itself. What the record holds becomes the levels
// the source's voice mixes: obstruction and occlusion lower the direct path, occlusion and
// exclusion the reverb send, each by its low-frequency share across the band and by the rest of
// it above the reference frequency, where the voice's high-frequency filters take it away.
#include "engine/sound/core/SoundEaxSource.h"

#include <cstdint>

struct SoundSource;

class SoundSourceEnvironment
{
public:
    SoundSourceEnvironment(SoundEaxContext& context, SoundSource& source);

    SoundEaxSource& Eax() { return m_eax; }
    const SoundEaxSource& Eax() const { return m_eax; }
    const SoundBufferProperties& Values() const { return m_values; }
    SoundSource& Source() { return m_source; }

    // Takes the changes the room-effect source handed out last and gives the source's voice the
    // levels they make.
    void TakeChanges();
    // Millibels: the direct path (-10000..1000) and the reverb send (-10000..0).
    int32_t DirectLevel() const;
    int32_t RoomLevel() const;
    // Millibels lost above the reference frequency beyond those levels (-10000..0).
    int32_t DirectHF() const;
    int32_t RoomHF() const;
    // The four levels into the source's voice.
    void GiveLevels();

private:
    SoundBufferProperties m_values;
    SoundEaxSource m_eax;
    SoundSource& m_source;
};
