#pragma once
// The meshes an emitter record's particles are drawn with: its own "MeshSet", or, when that names
// none, the "MeshNames" of the data value "Particle.MeshNames" (a ParticleMeshNamesContainer).
#include "engine/runtime/described/MField.h"
#include "engine/runtime/text/XString.h"

class ParticleEmitterContainer;

// Null when neither names a mesh (the value missing, of another class or empty).
const MFieldArray<XString>* ZNParticleMeshNames(const ParticleEmitterContainer& emitter);
