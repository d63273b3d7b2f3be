/*
 * Copies a collider record's own collide settings over the touch settings it inherits from the
 * plain emitter record, so code that holds only a base pointer reads the collider's values. The
 * copy is plain assignment, so repeating it on an unchanged record changes nothing.
 */
#include "code/brantle/rules/particles/ParticleColliderForm.h"

#include "code/brantle/data/world/ParticleColliderEmitterContainer.h"

void ParticleTakeColliderForm(ParticleEmitterContainer* record)
{
    // The cast gives null for a null record as well as for one of another class, so a caller can
    // pass a lookup result before checking it.
    auto* collider = dynamic_cast<ParticleColliderEmitterContainer*>(record);
    if (collider == nullptr)
        return;
    // The collider's sphere fields share the emitter's names: the collider's own hide them.
    ParticleEmitterContainer& touch = *record;
    touch.m_ParticleCollisionFreq = collider->m_ParticleCollideFreq;
    touch.m_ParticleCollisionImmuneTime = collider->m_ParticleCollideImmuneTime;
    touch.m_ParticleCollisionMinAlpha = collider->m_ParticleCollideMinAlpha;
    touch.m_ParticleCollisonRadius = collider->m_ParticleCollisonRadius;
    touch.m_ParticleCollisonRadiusOffset = collider->m_ParticleCollisonRadiusOffset;
    touch.m_ParticleCollisonRadiusVelocity = collider->m_ParticleCollideRadiusVelocity;
    touch.m_ParticleCollisionShowDebug = collider->m_ParticleCollideShowDebug;
    touch.m_ParticleCollisionGribDamageMagnitude = collider->m_ParticleCollideGribDamageMagnitude;
    touch.m_ParticleCollisionGribImpulseMagnitude = collider->m_ParticleCollideGribImpulseMagnitude;
    touch.m_ParticleCollisionGribImpulseYMagnitude = collider->m_ParticleCollideGribImpulseYMagnitude;
    touch.m_ParticleCollisionGribPoisonMagnitude = collider->m_ParticleCollideGribPoisonMagnitude;
    touch.m_ParticleCollisionGribType = collider->m_ParticleCollideGribType;
}
