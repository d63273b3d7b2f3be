/*
 * Attaches documentation to some of the collider emitter's own fields and implements its record on
 * top of ParticleEmitterContainer. The emitter's fields are documented and implemented with that
 * class and are not repeated here.
 */
#include "code/brantle/data/world/ParticleColliderEmitterContainer.h"

// The documentation each field carries in its metadata, as stored.
#define ZN_PARTICLE_COLLIDER_EMITTER_CONTAINER_COMMENTS(COMMENT)                                                       \
    COMMENT(ParticleCollideFreq,                                                                                       \
            "Which particles collide with the gribs ie Every n particle will do collision detection")                  \
    COMMENT(ParticleCollideImmuneTime, "Time (in MS) until the particle can re-collide with a grib.")                  \
    COMMENT(ParticleCollideMinAlpha,                                                                                   \
            "If the alpha of the particles is below this value then don't collide with a grib")                        \
    COMMENT(ParticleCollisonRadius, "Size of the collision sphere of the particle")                                    \
    COMMENT(ParticleCollideRadiusVelocity, "How the collision sphere radius changes over time")
// Five of the twelve fields have an entry; the others, ParticleCollideShowDebug among them, have
// none. The ParticleCollisonRadius entry is listed under this class, while the emitter's field of
// the same name has its own entry in the emitter's table.
ZN_IMPLEMENT_RECORD_COMMENTS(ParticleColliderEmitterContainer, ZN_PARTICLE_COLLIDER_EMITTER_CONTAINER_COMMENTS)
ZN_IMPLEMENT_RECORD(ParticleColliderEmitterContainer, ParticleEmitterContainer,
                    ZN_PARTICLE_COLLIDER_EMITTER_CONTAINER_FIELDS)
