/*
 * Picks the mesh list for an emitter, returning a pointer into either the emitter or the shared
 * data record, so the caller owns nothing and must not outlive the holder.
 */
#include "code/brantle/data/access/ZNParticleMeshNames.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/data/world/ParticleMeshNamesContainer.h"

const MFieldArray<XString>* ZNParticleMeshNames(const ParticleEmitterContainer& emitter)
{
    if (emitter.m_MeshSet.GetCount() != 0)
        return &emitter.m_MeshSet;
    XContainer* record = nullptr;
    // A bank without the list has no fallback meshes.
    if (ZefFailed(ZNGetDataContainer("Particle.MeshNames", &record)))
        return nullptr;
    const auto* list = dynamic_cast<const ParticleMeshNamesContainer*>(record);
    // A failed cast and an empty list both become null, so a non-null result has at least one
    // name.
    return list != nullptr && list->m_MeshNames.GetCount() != 0 ? &list->m_MeshNames : nullptr;
}
