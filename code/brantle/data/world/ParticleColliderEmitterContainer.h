#pragma once
// ParticleColliderEmitterContainer: an emitter whose particles also collide with Gribs. Two of its
// fields, ParticleCollisonRadius and ParticleCollisonRadiusOffset, have the names of the emitter's
// fields 48 and 49: a lookup by name finds the emitter's. The stored forms keep both apart by order:
// fields are written from this class to the root, and the XML reader hands the n-th element of a
// name to the n-th field of that name in the same order (this class's first). In code, the
// accessors of those two names reach this class's members; ParticleEmitterContainer::Get... the
// emitter's.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"

#define ZN_PARTICLE_COLLIDER_EMITTER_CONTAINER_FIELDS(FIELD, ARRAY)                                                    \
    FIELD(98, ParticleCollideFreq, uint16_t, 0, 0)                                                                     \
    FIELD(99, ParticleCollideImmuneTime, uint16_t, 0, 0)                                                               \
    FIELD(100, ParticleCollideMinAlpha, float, 0.0f, 0.0f)                                                             \
    FIELD(101, ParticleCollisonRadius, float, 0.0f, 0.0f)                                                              \
    FIELD(102, ParticleCollisonRadiusOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))     \
    FIELD(103, ParticleCollideRadiusVelocity, float, 0.0f, 0.0f)                                                       \
    FIELD(104, ParticleCollideShowDebug, bool, false, false)                                                           \
    FIELD(105, ParticleCollideGribDamageMagnitude, uint8_t, 0, 0)                                                      \
    FIELD(106, ParticleCollideGribImpulseMagnitude, float, 0.0f, 0.0f)                                                 \
    FIELD(107, ParticleCollideGribImpulseYMagnitude, float, 0.0f, 0.0f)                                                \
    FIELD(108, ParticleCollideGribPoisonMagnitude, uint8_t, 0, 0)                                                      \
    FIELD(109, ParticleCollideGribType, GribCollideEnum, kGCL_Standard, kGCL_Standard)

class ParticleColliderEmitterContainer : public ParticleEmitterContainer
{
    ZN_DECLARE_RECORD(ParticleColliderEmitterContainer, ParticleEmitterContainer,
                      "{ECB7F289-CF41-4498-A6FF-2C23A61D1407}", ZN_PARTICLE_COLLIDER_EMITTER_CONTAINER_FIELDS)
};
