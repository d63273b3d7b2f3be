/*
 * Keeps one ray-cast request in use and fills the sight table from its answers. While a cast is
 * pending, m_A and m_B name the pair it belongs to, so Step stores the answer before AdvancePair
 * moves them on. An answer tells how the two stood when the cast was queued.
 */
#include "code/brantle/graphics/GribLineOfSightSweep.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/grib/ZNGribManagerService.h"

void GribLineOfSightSweep::Step(const Gribs& gribs)
{
    const bool answered = m_Request.IsReady();
    if (answered) {
        SetGribsSeeEachOther(uint32_t(m_A), uint32_t(m_B), m_Request.HitTime > kSweepTime);
        // Taken: the same answer must not be read again for a later pair.
        m_Request.Flags = uint8_t(m_Request.Flags & ~DistributedRaycastRequest::kReady);
    }
    // Neither answered nor queued is the state before the first cast and after a step that found
    // no pair.
    if (!answered && m_Request.IsQueued())
        return;
    if (!AdvancePair(gribs))
        return;
    const XVector3& from = gribs.Position[m_A];
    const XVector3 velocity = (gribs.Position[m_B] - from) * (1.0f / float(kSweepTime));
    m_Request.Queue(from, velocity, {0.0f, 0.0f, 0.0f}, kSweepTime);
}

bool GribLineOfSightSweep::AdvancePair(const Gribs& gribs)
{
    auto firstPresentAbove = [&gribs](int slot) {
        int next = slot + 1;
        while (next < kSlots && !gribs.Present[size_t(next)])
            ++next;
        return next;
    };
    // With slots 0, 3 and 5 present the pairs run (0,3), (0,5), (3,5) and then (0,3) again.
    if (gribs.Present[size_t(m_A)]) {
        const int next = firstPresentAbove(m_B > m_A ? m_B : m_A);
        if (next < kSlots) {
            m_B = next;
            return true;
        }
    }
    // The last of the kSlots tries is m_A itself, so two lone Gribs get their one pair again.
    for (int tries = 0; tries < kSlots; ++tries) {
        m_A = (m_A + 1) % kSlots;
        if (!gribs.Present[size_t(m_A)])
            continue;
        const int next = firstPresentAbove(m_A);
        if (next < kSlots) {
            m_B = next;
            return true;
        }
    }
    return false;
}

GribLineOfSightSweep::Gribs GribLineOfSightSweep::CurrentGribs()
{
    Gribs gribs;
    for (int slot = 0; slot < kSlots; ++slot) {
        const GribDataContainer* data = GetGrib(slot) != nullptr ? ZNGetGribData(slot) : nullptr;
        gribs.Present[size_t(slot)] = data != nullptr;
        if (data != nullptr)
            gribs.Position[size_t(slot)] = data->GetPosition();
    }
    return gribs;
}
