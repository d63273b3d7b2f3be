#include "engine/resources/instances/XCustomInstance.h"

#include "engine/resources/instances/XCustomResource.h"
#include "engine/scene/actions/XCloneAction.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/graph/XGroup.h"

#include <string>

ZefResult XCustomInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    // The base keeps the bin and flags; its E_NOTIMPL only says it builds nothing.
    (void)XGraphicalInstance::Init(descriptor, bin, realTime);
    if (descriptor == nullptr)
        return E_INVALIDARG;
    XNode* node = nullptr;
    uint16_t flags = 0;
    XCustomResource* custom = nullptr;
    if (ZefSucceeded(descriptor->QueryInterface(XCustomResource::kIid, reinterpret_cast<void**>(&custom)))) {
        node = custom->GetRootNode();
        flags = custom->GetFlags();
        custom->Release();
    }
    m_IsCopy = 0;
    ZefPtr<XNode> shown(node);
    if (node != nullptr && custom != nullptr && (flags & XCustomResource::kFlagCopyPerInstance)) {
        // A copy of everything but the shaders, which all instances share.
        ZefPtr<XCloneAction> clone(static_cast<XCloneAction*>(XCloneAction::sClass.CreateInstance()));
        if (!clone)
            return E_OUTOFMEMORY;
        // Configuring an action cannot fail.
        (void)clone->SetCloneMode(XCloneAction::kCloneAll);
        (void)clone->AddSharedClass(&XShader::sClass);
        const ZefResult r = clone->Apply(node);
        if (ZefFailed(r))
            return r;
        shown = static_cast<XNode*>(clone->GetResult());
        m_IsCopy = 1;
    }
    const std::string name = std::string("Instance-") + descriptor->GetName();
    return BuildRoot(descriptor, name.c_str(), shown.Get());
}

ZefResult XCustomInstance::OnFinalRelease()
{
    const ZefResult result = ReleaseSubgraph();
    m_IsCopy = 0;
    // Handing the instance back to its descriptor cannot fail.
    if (m_pDescriptor != nullptr)
        (void)m_pDescriptor->ReleaseInstance(this);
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
    // Emptying an array cannot fail.
    (void)root->m_Children.Remove(0, root->GetChildCount());
    // Cannot fail below an array's limit.
    if (node != nullptr)
        (void)root->AddChild(node);
    return S_OK;
}
