#include "engine/resources/instances/XCustomInstance.h"

#include "engine/resources/instances/XCustomResource.h"
#include "engine/scene/graph/XGroup.h"

#include <string>

ZefResult XCustomInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    XGraphicalInstance::Init(descriptor, bin, realTime);
    if (descriptor == nullptr)
        return E_INVALIDARG;
    XNode* node = nullptr;
    XCustomResource* custom = nullptr;
    if (ZefSucceeded(descriptor->QueryInterface(XCustomResource::kIid, reinterpret_cast<void**>(&custom)))) {
        node = custom->GetRootNode();
        custom->Release();
    }
    // Every instance shows the resource's own node: copies per instance need a scene-graph
    // clone, which the graph library does not offer yet.
    m_IsCopy = 0;
    const std::string name = std::string("Instance-") + descriptor->GetName();
    return BuildRoot(descriptor, name.c_str(), node);
}

ZefResult XCustomInstance::OnFinalRelease()
{
    const ZefResult result = ReleaseSubgraph();
    m_IsCopy = 0;
    if (m_pDescriptor != nullptr)
        m_pDescriptor->ReleaseInstance(this);
    return result;
}

XNode* XCustomInstance::GetNode()
{
    XGroup* root = GetRoot();
    return root != nullptr && root->GetChildCount() != 0 ? root->GetChild(0) : nullptr;
}

ZefResult XCustomInstance::SetNode(XNode* node)
{
    XGroup* root = GetRoot();
    if (root == nullptr)
        return E_FAIL;
    root->m_Children.Remove(0, root->GetChildCount());
    if (node != nullptr)
        root->AddChild(node);
    return S_OK;
}
