#pragma once
// XCustomInstance: shows the scene node that the game built for a custom resource.
#include "engine/resources/instances/XGraphicalInstance.h"

class XCustomInstance : public XGraphicalInstance
{
public:
    uint32_t GetKind() override { return kResourceKindCustom; }
    const char* GetClassName() override { return "XCustomInstance"; }
    // Root "Instance-" + resource name holding the resource's node, in the scene bin.
    ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime) override;
    ZefResult Update(float) override { return S_OK; }
    ZefResult OnFinalRelease() override;

    // The node shown (the root's first child), or null.
    XNode* GetNode();
    // Replaces whatever the root holds by node.
    ZefResult SetNode(XNode* node);
    bool IsCopy() const { return m_IsCopy != 0; }

private:
    uint8_t m_IsCopy = 0;
};
