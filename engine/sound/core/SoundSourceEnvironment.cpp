/*
 * Keeps a copy of one source's room-effect values and turns it into the four levels its voice
 * mixes with. TakeChanges copies the changed words into m_values, then GiveLevels works out the
 * levels and marks the source dirty. The level methods read nothing but m_values, so the copying
 * must come first.
 */
#include "engine/sound/core/SoundSourceEnvironment.h"

#include "engine/sound/core/SoundSource.h"

#include <algorithm>
#include <cstring>

namespace {
// The words of the buffer record a change carries: (first word, count).
bool SourceEnvironmentWords(uint32_t property, uint32_t* first, uint32_t* count)
{
    // The single-property branch uses the distance from kSoundSourceDirect as the word index, so
    // those constants must run in the record's word order. An unknown property returns false and
    // leaves both outputs alone.
    if (property == kSoundSourceAll) {
        *first = 0;
        *count = 18;
    } else if (property == kSoundSourceObstructionParameters) {
        *first = 4;
        *count = 2;
    } else if (property == kSoundSourceOcclusionParameters) {
        *first = 6;
        *count = 4;
    } else if (property == kSoundSourceExclusionParameters) {
        *first = 10;
        *count = 2;
    } else if (property >= kSoundSourceDirect && property <= kSoundSourceFlags) {
        *first = property - kSoundSourceDirect;
        *count = 1;
    } else {
        return false;
    }
    return true;
}

int32_t SourceEnvironmentClamp(float level, int32_t high)
{
    // Truncated toward zero, as the levels are whole millibels.
    const float held = std::clamp(level, -10000.0f, float(high));
    return int32_t(held);
}
} // namespace

SoundSourceEnvironment::SoundSourceEnvironment(SoundEaxContext& context, SoundSource& source)
    : m_eax(context), m_source(source)
{
    // Assigned in the body because m_values is declared, and so built, before m_eax, which
    // supplies the starting values.
    m_values = m_eax.Heard();
    m_eax.SetOwner(this);
}

void SoundSourceEnvironment::TakeChanges()
{
    const uint32_t changes = m_eax.ChangeCount();
    for (uint32_t i = 0; i < changes; ++i) {
        const SoundBufferChange& change = m_eax.Change(i);
        uint32_t first = 0;
        uint32_t count = 0;
        if (!SourceEnvironmentWords(change.Property, &first, &count))
            continue;
        // Changes are applied in order, so a later one wins where two touch the same word. Both
        // sides use the same offset, so they must share one layout.
        std::memcpy(reinterpret_cast<uint8_t*>(&m_values) + 4 * first,
                    reinterpret_cast<const uint8_t*>(&change.Block) + 4 * first, 4 * count);
    }
    if (changes == 0)
        return;
    GiveLevels();
}

void SoundSourceEnvironment::GiveLevels()
{
    m_source.Voicing.DirectLevel = DirectLevel();
    m_source.Voicing.RoomLevel = RoomLevel();
    m_source.Voicing.DirectHF = DirectHF();
    m_source.Voicing.RoomHF = RoomHF();
    m_source.Dirty |= kSoundSourceDirtyRoomSend | kSoundSourceDirtyDirectLevels;
}

int32_t SoundSourceEnvironment::DirectLevel() const
{
    // With Obstruction -1000 at ratio 0.25 and Occlusion -2000 at 0.5 the loss is -1250; DirectHF
    // works out the remaining -1750 from the same values.
    const float loss = float(m_values.Obstruction) * m_values.ObstructionLFRatio +
                       float(m_values.Occlusion) * m_values.OcclusionLFRatio;
    return SourceEnvironmentClamp(float(m_values.Direct) + float(int32_t(loss)), 1000);
}

int32_t SoundSourceEnvironment::RoomLevel() const
{
    const float loss =
        float(m_values.Occlusion) * m_values.OcclusionLFRatio + float(m_values.Exclusion) * m_values.ExclusionLFRatio;
    return SourceEnvironmentClamp(float(m_values.Room) + float(int32_t(loss)), 0);
}

int32_t SoundSourceEnvironment::DirectHF() const
{
    // The high band loses the whole attenuation; the low-frequency share is already in the level.
    const float loss = float(m_values.Obstruction) * (1.0f - m_values.ObstructionLFRatio) +
                       float(m_values.Occlusion) * (1.0f - m_values.OcclusionLFRatio);
    return SourceEnvironmentClamp(float(m_values.DirectHF) + float(int32_t(loss)), 0);
}

int32_t SoundSourceEnvironment::RoomHF() const
{
    const float loss = float(m_values.Occlusion) * (1.0f - m_values.OcclusionLFRatio) +
                       float(m_values.Exclusion) * (1.0f - m_values.ExclusionLFRatio);
    return SourceEnvironmentClamp(float(m_values.RoomHF) + float(int32_t(loss)), 0);
}
