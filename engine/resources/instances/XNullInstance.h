#pragma once
// XNullInstance: a named transform with nothing below it, an attachment point and a carrier of
// placement. It draws nothing and never updates.
#include "engine/resources/instances/XGraphicalInstance.h"

class XNullInstance : public XGraphicalInstance
{
public:
    uint32_t GetKind() override { return kResourceKindNull; }
    const char* GetClassName() override { return "XNullInstance"; }
    // Root "Instance-" + resource name in the scene bin.
    ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime) override;
    ZefResult Update(float seconds) override;
    ZefResult OnFinalRelease() override;
    // Leaves the transform's matrix as last written until Translate, Rotate or Scale is set again.
    virtual ZefResult ReleaseTransform();
};
