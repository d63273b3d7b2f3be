/*
 * Allocates emitter particle arrays and keeps one process-wide count of the particles in them.
 * Create checks the limits, fills the one array that fits the kind and hands the pool over last;
 * the destructor gives its share of the count back.
 */
#include "code/brantle/rules/particles/ParticlePool.h"

#include "engine/runtime/log/ZefLog.h"

#include <new>

namespace {

uint32_t s_PooledParticles = 0;

} // namespace

ParticlePool::~ParticlePool()
{
    // Destroyed in reverse order; a living particle lowers the live count as it goes.
    for (uint32_t i = m_Count; i-- > 0;)
        if (Particle* particle = GetParticle(i))
            particle->SetAlive(false);
    s_PooledParticles -= m_Count;
}

uint32_t ParticlePool::GetPooledParticleCount()
{
    return s_PooledParticles;
}

ZefResult ParticlePool::Create(uint32_t kind, uint32_t count, bool useLogicRandom, std::unique_ptr<ParticlePool>* pool)
{
    pool->reset();
    if (kind > Particle::kAttaching) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Invalid particle type given to the particle allocator"
                                                       << "\r\n";
        return E_INVALIDARG;
    }
    // Compared with what is left, so no sum can overflow: with 65000 pooled, 536 remain and a
    // request for 600 is refused.
    if (count > kMaxPoolParticles || count > kMaxPooledParticles - s_PooledParticles)
        return E_OUTOFMEMORY;
    std::unique_ptr<ParticlePool> made(new (std::nothrow) ParticlePool());
    if (!made)
        return E_OUTOFMEMORY;
    made->m_Kind = Particle::Kind(kind);
    if (kind == Particle::kPlain)
        made->m_Plain.reset(new (std::nothrow) Particle[count]);
    else if (kind == Particle::kColliding)
        made->m_Colliding.reset(new (std::nothrow) ColliderParticle[count]);
    else
        made->m_Attaching.reset(new (std::nothrow) AttachingParticle[count]);
    if (count != 0 && !made->m_Plain && !made->m_Colliding && !made->m_Attaching)
        return E_OUTOFMEMORY;
    // Counted only once the array exists: a pool dropped on an earlier return has m_Count 0, so
    // its destructor takes nothing off the total.
    made->m_Count = count;
    s_PooledParticles += count;
    for (uint32_t i = 0; i < count; ++i)
        made->GetParticle(i)->m_UseLogicRandom = useLogicRandom ? 1 : 0;
    *pool = std::move(made);
    return S_OK;
}

Particle* ParticlePool::GetParticle(uint32_t index) const
{
    if (index >= m_Count)
        return nullptr;
    // Indexed through the array's own type, because the element size may differ between kinds.
    if (m_Plain)
        return &m_Plain[index];
    if (m_Colliding)
        return &m_Colliding[index];
    return &m_Attaching[index];
}
