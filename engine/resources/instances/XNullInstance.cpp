#include "engine/resources/instances/XNullInstance.h"

#include "engine/scene/graph/XTransform.h"

#include <string>

ZefResult XNullInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    // The base keeps the bin and flags; its E_NOTIMPL only says it builds nothing.
    (void)XGraphicalInstance::Init(descriptor, bin, realTime);
    const std::string name = std::string("Instance-") + (descriptor != nullptr ? descriptor->GetName() : "");
    return BuildRoot(descriptor, name.c_str(), nullptr);
}

ZefResult XNullInstance::Update(float)
{
    return E_NOTIMPL;
}

ZefResult XNullInstance::OnFinalRelease()
{
    const ZefResult result = ReleaseSubgraph();
    // Handing the instance back to its descriptor cannot fail.
    if (m_pDescriptor != nullptr)
        (void)m_pDescriptor->ReleaseInstance(this);
    return result;
}

ZefResult XNullInstance::ReleaseTransform()
{
    XTransform* transform = GetTransform();
    if (transform == nullptr)
        return E_FAIL;
    ZefClearModified(transform);
    return S_OK;
}
