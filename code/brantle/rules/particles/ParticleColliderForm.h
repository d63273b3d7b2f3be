#pragma once
// An emitter record of the collider class carries its Grib touches in a form of its own (every
// n-th particle, immunity, least alpha, sphere, damage, impulse, poison, kind). The emitters read
// the plain emitter's touch fields, so a collider record is given its own form there before it is
// used. Plain emitter records are left as they are. Main thread only.
class ParticleEmitterContainer;

void ParticleTakeColliderForm(ParticleEmitterContainer* record);
