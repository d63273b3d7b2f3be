#pragma once
// ParticlePool: the fixed array of one emitter's particles, all of one kind (plain, colliding,
// colliding and attaching), made once from the emitter's data and never grown: particles are
// reused slot by slot. The pools of the process share one budget of particles, so that hostile
// effect data (huge counts in many effects at once) cannot take memory without bound: a pool past
// the budget is not made. Main thread only.
#include "code/brantle/rules/particles/Particle.h"
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <memory>

class ParticlePool
{
public:
    // At most this many particles in one pool, and in all pools of the process together.
    static constexpr uint32_t kMaxPoolParticles = 4096;
    static constexpr uint32_t kMaxPooledParticles = 65536;

    ~ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    // A pool of count particles of the kind, constructed dead, drawing from the logic generator
    // when asked: E_INVALIDARG for an unknown kind (logged), E_OUTOFMEMORY past the limits.
    static ZefResult Create(uint32_t kind, uint32_t count, bool useLogicRandom, std::unique_ptr<ParticlePool>* pool);

    // The particle of a slot, null outside the pool.
    Particle* GetParticle(uint32_t index) const;
    uint32_t GetCount() const { return m_Count; }
    Particle::Kind GetKind() const { return m_Kind; }
    // Particles of all pools of the process.
    static uint32_t GetPooledParticleCount();

private:
    ParticlePool() = default;

    Particle::Kind m_Kind = Particle::kPlain;
    uint32_t m_Count = 0;
    std::unique_ptr<Particle[]> m_Plain;
    std::unique_ptr<ColliderParticle[]> m_Colliding;
    std::unique_ptr<AttachingParticle[]> m_Attaching;
};
