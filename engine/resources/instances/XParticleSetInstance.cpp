/*
 * Builds a particle shape by cloning the resource's template shape and giving the clone a new
 * particle set and a private font, and on final release takes down the subgraph, drops the shape
 * and hands the instance back to its descriptor.
 */
#include "engine/resources/instances/XParticleSetInstance.h"

#include "engine/resources/instances/XParticleSetResource.h"
#include "engine/resources/instances/ZefTemplateShapes.h"
#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/graph/XShape.h"

ZefResult XParticleSetInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    // The base keeps the bin and flags; its E_NOTIMPL only says it builds nothing.
    (void)XGraphicalInstance::Init(descriptor, bin, realTime);
    if (descriptor == nullptr)
        return E_INVALIDARG;
    XShape* shape = ZefTemplateShapeOf<XParticleSetResource>(descriptor);
    if (shape == nullptr)
        return E_FAIL;
    m_Shape = static_cast<XShape*>(XContainer::Clone(shape));
    ZefPtr<XParticleSet> particles(ZefNewSceneObject<XParticleSet>());
    // One check covers a failed clone and a failed particle set, before either is used.
    if (!m_Shape || !particles)
        return E_OUTOFMEMORY;
    m_Shape->SetGeometry(particles.Get());
    if (const ZefResult r = ZefGivePrivateFont(m_Shape.Get(), shape); ZefFailed(r))
        return r;
    return BuildRoot(descriptor, nullptr, m_Shape.Get());
}

ZefResult XParticleSetInstance::OnFinalRelease()
{
    // The result is kept for the return, and the remaining steps run even if this one failed.
    const ZefResult result = ReleaseSubgraph();
    m_Shape.Reset();
    // Handing the instance back to its descriptor cannot fail.
    if (m_pDescriptor != nullptr)
        (void)m_pDescriptor->ReleaseInstance(this);
    return result;
}
