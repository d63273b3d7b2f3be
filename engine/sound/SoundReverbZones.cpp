/*
 * Finds the reverb zone around a position and carries its record into one environment taken from
 * the store. The search only reads the caller's table; the update compares its answer with the
 * zone and offset applied last, so a position that changes neither writes nothing. The environment
 * is taken at the first hit and kept, even outside the zones, until release.
 */
#include "engine/sound/SoundReverbZones.h"

#include "engine/sound/core/SoundCore.h"
#include "engine/sound/support/SoundResult.h"

#include <cmath>

namespace {
int32_t SoundZoneClampRoom(int32_t room)
{
    return room < -10000 ? -10000 : room > 0 ? 0 : room;
}
} // namespace

void SoundReverbZoneSet::SetZones(const SoundReverbZone* zones, int32_t count)
{
    m_zones = count > 0 ? zones : nullptr;
    m_count = zones ? (count > 0 ? count : 0) : 0;
}

int32_t SoundReverbZoneSet::FindZone(const SoundVector& position, int32_t* offset) const
{
    const float p[3] = {position.X, position.Y, position.Z};
    *offset = 0;
    for (int32_t z = 0; z < m_count; ++z) {
        const SoundReverbZone& zone = m_zones[z];
        // The comparisons are strict: a position exactly on a face is not inside, but the second
        // pass can still take it, at distance 0 and so with offset 0.
        if (zone.Min[0] < p[0] && p[0] < zone.Max[0] && zone.Min[1] < p[1] && p[1] < zone.Max[1] &&
            zone.Min[2] < p[2] && p[2] < zone.Max[2])
            return z;
    }
    for (int32_t z = 0; z < m_count; ++z) {
        const SoundReverbZone& zone = m_zones[z];
        float w = zone.FadeWidth;
        // Negated so that a NaN width is skipped along with the small ones.
        if (!(w >= 0.1f))
            continue;
        bool inside = true;
        for (int32_t k = 0; k < 3; ++k)
            inside = inside && zone.Min[k] - w < p[k] && p[k] < zone.Max[k] + w;
        if (!inside)
            continue;
        int32_t result = 0;
        for (int32_t k = 0; k < 3; ++k) {
            float d = p[k] <= zone.Min[k] ? zone.Min[k] - p[k] : p[k] >= zone.Max[k] ? p[k] - zone.Max[k] : 0.0f;
            if (d <= 0.0f || d >= w)
                continue;
            // With Room 0, width 4 and distance 1 this is 0.75 * 10000 - 0.5 = 7499.5, which
            // rounds to 7500 and gives the offset -2500.
            float faded = (1.0f - d / w) * float(zone.Environment.Room + 10000) - 0.5f;
            int32_t r = int32_t(std::lrint(faded));
            result = r >= 0 ? r - 10000 : r - 9999;
        }
        *offset = result;
        return z;
    }
    return -1;
}

void SoundReverbZoneSet::Update(SoundCore& core, SoundEnvironmentStore& store, const SoundVector& position)
{
    if (!m_zones)
        return;
    int32_t offset = 0;
    int32_t zone = FindZone(position, &offset);
    if (zone >= 0) {
        if (!m_environment) {
            // If the store has none to give, the current zone stays -1 and the next update tries
            // again.
            m_environment = store.TakeEnvironment(core);
            SoundCheckResult();
            if (!m_environment)
                return;
        }
        if (zone == m_current) {
            if (offset == m_offset)
                return;
            m_environment->SetRoom(SoundZoneClampRoom(m_zones[zone].Environment.Room + offset));
            m_offset = offset;
            return;
        }
        SoundEnvironmentRecord record = m_zones[zone].Environment;
        record.Room = SoundZoneClampRoom(record.Room + offset);
        m_environment->Apply(record);
        SoundCheckResult();
        m_current = zone;
        m_offset = offset;
        return;
    }
    // Runs once on leaving: with the current zone at -1, later calls outside pass it by.
    if (m_current >= 0 && m_environment) {
        m_environment->Apply(SoundNoZoneEnvironment());
        m_current = -1;
        m_offset = 0;
    }
}

void SoundReverbZoneSet::Release()
{
    m_environment = nullptr;
    m_current = -1;
    m_offset = 0;
}
