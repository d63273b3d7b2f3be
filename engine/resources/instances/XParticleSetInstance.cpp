#include "engine/resources/instances/XParticleSetInstance.h"

#include "engine/resources/instances/XParticleSetResource.h"
#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/graph/XShape.h"

#include <vector>

namespace {

// Gives the array a block of its own holding the same values.
void MakePrivate(MFieldArray<ZefVec2f>& array)
{
    const uint32_t count = array.GetCount();
    if (count == 0)
        return;
    const std::vector<ZefVec2f> values(array.GetData(), array.GetData() + count);
    ZefVec2f* own = array.Edit(count);
    for (uint32_t i = 0; i < count; ++i)
        own[i] = values[i];
}

} // namespace

ZefResult XParticleSetInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    XGraphicalInstance::Init(descriptor, bin, realTime);
    if (descriptor == nullptr)
        return E_INVALIDARG;
    XShape* shape = nullptr;
    XParticleSetResource* resource = nullptr;
    if (ZefSucceeded(descriptor->QueryInterface(XParticleSetResource::kIid, reinterpret_cast<void**>(&resource)))) {
        shape = resource->GetTemplateShape();
        resource->Release();
    }
    if (shape == nullptr)
        return E_FAIL;
    m_Shape = static_cast<XShape*>(XContainer::Clone(shape));
    ZefPtr<XParticleSet> particles(ZefNewSceneObject<XParticleSet>());
    if (!m_Shape || !particles)
        return E_OUTOFMEMORY;
    m_Shape->SetGeometry(particles.Get());
    if (shape->m_Shader != nullptr && shape->m_Shader->GetClass()->IsDerivedFrom(&XTexFont::sClass)) {
        ZefPtr<XTexFont> font(static_cast<XTexFont*>(XContainer::Clone(shape->m_Shader)));
        if (!font)
            return E_OUTOFMEMORY;
        MakePrivate(font->m_CharCoords);
        MakePrivate(font->m_CharSizes);
        m_Shape->SetShader(font.Get());
    }
    return BuildRoot(descriptor, nullptr, m_Shape.Get());
}

ZefResult XParticleSetInstance::OnFinalRelease()
{
    const ZefResult result = ReleaseSubgraph();
    m_Shape.Reset();
    if (m_pDescriptor != nullptr)
        m_pDescriptor->ReleaseInstance(this);
    return result;
}
