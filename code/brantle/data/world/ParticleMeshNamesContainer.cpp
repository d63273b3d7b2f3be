#include "code/brantle/data/world/ParticleMeshNamesContainer.h"

ZN_IMPLEMENT_RECORD(ParticleMeshNamesContainer, XContainer, "{84C3D356-4D18-4E18-BCD7-603BB119B182}",
                    ZN_PARTICLE_MESH_NAMES_CONTAINER_FIELDS)
