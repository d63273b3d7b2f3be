#pragma once
// XParticleSetInstance: an empty XParticleSet that the particle effects fill, drawn with a
// private copy of its resource's texture font (frame tables included).
#include "engine/resources/instances/XGraphicalInstance.h"

class XShape;

class XParticleSetInstance : public XGraphicalInstance
{
public:
    uint32_t GetKind() override { return kResourceKindParticleSet; }
    const char* GetClassName() override { return "XParticleSetInstance"; }
    ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime) override;
    ZefResult Update(float) override { return S_OK; }
    ZefResult OnFinalRelease() override;

    // The instance's own shape: its geometry is the particle set to fill.
    XShape* GetShape() const { return m_Shape.Get(); }

private:
    ZefPtr<XShape> m_Shape;
};
