/*
 * Supplies the out-of-line half of the record declared in the header.
 */
#include "code/brantle/data/world/ParticleMeshNamesContainer.h"

ZN_IMPLEMENT_RECORD(ParticleMeshNamesContainer, XContainer, ZN_PARTICLE_MESH_NAMES_CONTAINER_FIELDS)
