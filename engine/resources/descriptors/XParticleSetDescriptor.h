#pragma once
// XParticleSetDescriptor: a framed picture drawn as an XParticleSet. Loading builds a texture
// font from the image with its frame tables and a root group (named after the resource) holding
// one shape; each instance draws its own particle set with a copy of that font. Only the root
// group is stored ("ParticleSetGroup"); no registration table creates one.
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XParticleSetResource.h"
#include "engine/runtime/object/ZefPtr.h"

class XGroup;
class XShape;

class XParticleSetDescriptor : public XBaseResourceDescriptor, public XParticleSetResource
{
    ZEF_DECLARE_CLASS(XParticleSetDescriptor, XBaseResourceDescriptor, "{20D07634-0190-4211-B9B0-430067F95A3C}")
    ZEF_DECLARE_INTERFACES()
public:
    // Flags, as the bitmap flags: bit 0 depth writes, bit 1 depth test, bit 4 additive blending,
    // bit 5 the frame numbers are counts.
    static constexpr uint16_t kFlagDepthWrites = kBitmapDepthWrites;
    static constexpr uint16_t kFlagDepthTest = kBitmapDepthTest;
    static constexpr uint16_t kFlagAdditive = kBitmapAdditive;
    static constexpr uint16_t kFlagFrameCounts = kBitmapFrameCounts;

    ~XParticleSetDescriptor() override;

    ZefResult Write(XObjectOutputStream* stream) override;
    ZefResult Read(XObjectInputStream* stream) override;
    // Takes the registered settings and the shape of the root group read.
    ZefResult Adopt(XResourceDescriptor* registered) override;
    uint32_t GetKind() override { return kResourceKindParticleSet; }
    const char* GetKindName() override { return "ParticleSet"; }
    ZefResult Load() override;
    ZefResult Unload() override;
    ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override;
    ZefInstancePool* GetPool() override;
    XShape* GetTemplateShape() override { return m_Shape.Get(); }

    virtual ZefResult SetDepthWrites(bool on);
    virtual ZefResult SetDepthTest(bool on);
    virtual ZefResult SetAdditiveBlending(bool on);
    virtual bool GetDepthWrites();
    virtual bool GetDepthTest();
    virtual bool GetAdditiveBlending();

    // The settings a registration row would give.
    void SetImage(const char* file, uint16_t first, uint16_t second, uint16_t flags);
    uint16_t GetFlags() const { return m_Flags; }
    uint16_t GetFrameWidth() const { return m_First; }
    uint16_t GetFrameHeight() const { return m_Second; }
    uint8_t GetFrameCount() const { return m_FrameCount; }
    XGroup* GetRootGroup() const { return m_Root.Get(); }

    static ZefInstancePool& Pool();

private:
    // Puts the depth and blending attributes the flags choose on the texture font.
    void ApplyFlagAttributes();
    // Sets or clears one flag bit and puts the attributes it now chooses on the font.
    ZefResult SetFlag(uint16_t flag, bool on);

    XString m_ImageFile;
    uint16_t m_First = 0;
    uint16_t m_Second = 0;
    uint8_t m_FrameCount = 0;
    ZefPtr<XGroup> m_Root;
    ZefPtr<XShape> m_Shape;
    uint16_t m_Flags = 0;
};
