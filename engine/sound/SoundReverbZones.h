#pragma once
// Reverb zones: boxes of the world, each with a listener environment record, that the listener's
// position selects (the first box holding it, else the first whose soft edge does, with the room
// faded by the distance into the edge). The table is given by the caller; without one nothing
// happens.
#include "engine/sound/core/SoundEnvironment.h"
#include "engine/sound/core/SoundEnvironmentStore.h"
#include "engine/sound/core/SoundListenerRecord.h"

#include <cstdint>

class SoundCore;

struct SoundReverbZone
{
    float Min[3];
    float Max[3];
    SoundEnvironmentRecord Environment;
    float FadeWidth; // 0.1 or more enables the soft edge
};

class SoundReverbZoneSet
{
public:
    // The table stays the caller's and must outlive its use; none removes it.
    void SetZones(const SoundReverbZone* zones, int32_t count);
    // Selects and applies the zone of the position (see the header's comment) to the store's
    // listener environment.
    void Update(SoundCore& core, SoundEnvironmentStore& store, const SoundVector& position);
    // Lets go of the environment (the store gives it back; current zone none).
    void Release();

    int32_t CurrentZone() const { return m_current; }
    int32_t CurrentOffset() const { return m_offset; }
    SoundEnvironment* Environment() const { return m_environment; }

    // The zone holding position and its room offset; -1 when none does.
    int32_t FindZone(const SoundVector& position, int32_t* offset) const;

private:
    const SoundReverbZone* m_zones = nullptr;
    int32_t m_count = 0;
    SoundEnvironment* m_environment = nullptr;
    int32_t m_current = -1;
    int32_t m_offset = 0;
};
