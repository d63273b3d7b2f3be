/*
 * Starts particle effects on a mesh object and repeats them by the clock. Initialise starts the
 * effects without a delay at once and puts delayed and repeating ones in m_Schedule; Update works
 * through that list after the mesh object's own update. StartEffect records the live ids in
 * m_Live, which Shutdown hands to s_Remover before the mesh goes.
 */
#include "code/brantle/frontend/ZNFE_MeshObjectParticleEntity.h"

#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

ParticleEffectId MeshParticleStart(XGraphicalInstanceCore* mesh, const char* locator, const char* effect,
                                   uint32_t flags)
{
    return CreateParticleEffectAtLocator(mesh, locator, effect, kNoTask, flags, -1);
}

void MeshParticleRemove(ParticleEffectId id)
{
    DeleteParticleEffect(id, true);
}

// Shared by all items. The remover is looked up at the time of removal, so a change made while
// effects live sends their ids to the new one.
ZNFE_MeshObjectParticleEntity::Starter s_Starter = &MeshParticleStart;
ZNFE_MeshObjectParticleEntity::Remover s_Remover = &MeshParticleRemove;

// Whether the task time has come to the due time (compared as a distance, so the clock may wrap).
bool MeshParticleDue(uint32_t now, uint32_t due)
{
    // Due 16 and now 0xFFFFFFF0 give -32, not yet due although now is the larger number; at 32 the
    // distance is 16 and the entry is due.
    return int32_t(now - due) >= 0;
}

// Delays and periods from menu data, kept within the half of the clock the distance can tell.
uint32_t MeshParticleSpan(uint32_t ms)
{
    // Without the limit a span of 0xFFFFFFFF would put the due time at now - 1, which counts as
    // already past.
    return std::min(ms, uint32_t(INT32_MAX));
}

} // namespace

void ZNFE_MeshObjectParticleEntity::SetEffectCalls(Starter starter, Remover remover)
{
    s_Starter = starter != nullptr ? starter : &MeshParticleStart;
    s_Remover = remover != nullptr ? remover : &MeshParticleRemove;
}

ZNFE_MeshObjectParticleEntity::ZNFE_MeshObjectParticleEntity() = default;

ZNFE_MeshObjectParticleEntity::~ZNFE_MeshObjectParticleEntity()
{
    Shutdown();
}

void ZNFE_MeshObjectParticleEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    m_ParticleDesc =
        descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_MeshObjectParticleDesc::sClass)
            ? static_cast<ZNFE_MeshObjectParticleDesc*>(descriptor)
            : nullptr;
    ZNFE_MeshObjectEntity::SetDescription(descriptor);
}

bool ZNFE_MeshObjectParticleEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_MeshObjectParticleEntity") == 0) ||
           ZNFE_MeshObjectEntity::IsA(className);
}

void ZNFE_MeshObjectParticleEntity::Initialise(uint32_t now)
{
    // The mesh object goes first, because an effect without a delay needs the mesh in the loop
    // below.
    ZNFE_MeshObjectEntity::Initialise(now);
    if (m_ParticleDesc == nullptr || m_Scheduled != 0)
        return;
    m_Scheduled = 1;
    const ZNFE_MeshObjectParticleDesc& desc = *m_ParticleDesc;
    const uint32_t effects = std::min(desc.m_EffectNames.GetCount(), kMostEffects);
    if (desc.m_EffectNames.GetCount() > kMostEffects)
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "Mesh object " << GetItemName() << " starts only its first " << kMostEffects << " effects\n";
    for (uint32_t i = 0; i < effects; ++i) {
        const bool looping = i < desc.m_SpawnLoopTime.GetCount();
        const uint32_t period = looping ? MeshParticleSpan(desc.m_SpawnLoopTime[i]) : 0;
        // The arrays are matched by index and may be shorter than the names. At time 1000, with
        // delays {500} and loop times {0, 2000}, effect 0 is due once at 1500, effect 1 starts now
        // and again at 3000, and effect 2 starts now, once. A listed delay of 0 still waits for an
        // Update.
        if (i < desc.m_SpawnDelay.GetCount()) {
            m_Schedule.push_back(Scheduled{i, now + MeshParticleSpan(desc.m_SpawnDelay[i]), period, 0});
            continue;
        }
        const ParticleEffectId started = StartEffect(i);
        // A period of 0 is no repetition: nothing to schedule.
        if (period != 0)
            m_Schedule.push_back(Scheduled{i, now + period, period, started});
    }
}

void ZNFE_MeshObjectParticleEntity::Shutdown()
{
    m_Schedule.clear();
    // m_Live also holds the ids that schedule entries had started, so the schedule can be cleared
    // without removing them itself.
    for (const ParticleEffectId id : m_Live)
        s_Remover(id);
    m_Live.clear();
    m_Scheduled = 0;
    ZNFE_MeshObjectEntity::Shutdown();
}

ParticleEffectId ZNFE_MeshObjectParticleEntity::StartEffect(uint32_t index)
{
    const ZNFE_MeshObjectParticleDesc& desc = *m_ParticleDesc;
    const char* effect = desc.m_EffectNames[index].c_str();
    const char* locator = index < desc.m_LocatorNames.GetCount() ? desc.m_LocatorNames[index].c_str() : nullptr;
    // A layer offset of 2 gives 0x02002030; the shift keeps the low eight bits of the offset.
    const uint32_t flags = (uint32_t(desc.m_ParticleLayerOffset) << 24) | kEffectFlags;
    // Without a mesh (no display, or none made) there is nothing to start the effect on.
    XGraphicalInstanceCore* mesh = GetMesh();
    const ParticleEffectId id = mesh != nullptr ? s_Starter(mesh, locator, effect, flags) : 0;
    if (id == 0)
        return 0;
    m_Live.push_back(id);
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Mesh object " << GetItemName() << " starts " << effect
                                                         << " at " << (locator != nullptr ? locator : "") << "\n";
    return id;
}

void ZNFE_MeshObjectParticleEntity::DropLive(ParticleEffectId id)
{
    const auto at = std::find(m_Live.begin(), m_Live.end(), id);
    if (at != m_Live.end())
        m_Live.erase(at);
}

void ZNFE_MeshObjectParticleEntity::Update(uint32_t time)
{
    ZNFE_MeshObjectEntity::Update(time);
    if (m_ParticleDesc == nullptr)
        return;
    for (size_t i = 0; i < m_Schedule.size();) {
        Scheduled& entry = m_Schedule[i];
        if (!MeshParticleDue(time, entry.Due)) {
            ++i;
            continue;
        }
        if (entry.Started != 0) {
            s_Remover(entry.Started);
            DropLive(entry.Started);
        }
        // StartEffect changes m_Live but not m_Schedule, so the reference in entry stays good.
        entry.Started = StartEffect(entry.Effect);
        if (entry.Period == 0) {
            // Started once: the effect stays until the clean-up.
            m_Schedule.erase(m_Schedule.begin() + std::ptrdiff_t(i));
            continue;
        }
        // Counted from this Update, not from the old due time: due 3000, run at 3015 with a period
        // of 2000 gives 5015, and missed periods are not made up.
        entry.Due = time + entry.Period;
        ++i;
    }
}
