#pragma once
// ParticleMeshNamesContainer: the meshes ("Particle.MeshNames") an emitter draws from when it names
// neither a sprite set nor meshes of its own.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_PARTICLE_MESH_NAMES_CONTAINER_FIELDS(FIELD, ARRAY) ARRAY(0, MeshNames, XString)

class ParticleMeshNamesContainer : public XContainer
{
    ZN_DECLARE_RECORD(ParticleMeshNamesContainer, XContainer, "{84C3D356-4D18-4E18-BCD7-603BB119B182}",
                      ZN_PARTICLE_MESH_NAMES_CONTAINER_FIELDS)
};
