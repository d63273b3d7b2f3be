#pragma once
// XSpriteSetDescriptor: a framed picture for instances that each draw their own set of sprites.
// Loading builds the texture font with its frame tables and a root group (named after the
// resource) holding one shape (named after the image) with an empty sprite set of the class the
// flags choose; each instance copies that shape. Stored form: the base fields and the root group
// ("SpriteSetGroup").
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"
#include "engine/resources/instances/XSpriteSetResource.h"
#include "engine/runtime/object/ZefPtr.h"

class XGroup;
class XShape;
class XTexFont;
class ZefSpriteAttributes;

class XSpriteSetDescriptor : public XBaseResourceDescriptor, public XSpriteSetResource
{
    ZEF_DECLARE_CLASS(XSpriteSetDescriptor, XBaseResourceDescriptor, "{28257394-F08F-43AA-AB26-D253D6707BCC}")
    ZEF_DECLARE_INTERFACES()
public:
    XSpriteSetDescriptor();
    ~XSpriteSetDescriptor() override;

    ZefResult Write(XObjectOutputStream* stream) override;
    ZefResult Read(XObjectInputStream* stream) override;
    // Takes the registered settings and the font of the root group read.
    ZefResult Adopt(XResourceDescriptor* registered) override;
    uint32_t GetKind() override { return kResourceKindSpriteSet; }
    const char* GetKindName() override { return "SpriteSet"; }
    ZefResult Load() override;
    ZefResult PostLoad() override;
    ZefResult Unload() override;
    ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override;
    ZefInstancePool* GetPool() override;
    XShape* GetTemplateShape() override { return m_Shape.Get(); }

    // The attribute choices of flags bits 0, 1 and 4; each setter also updates its flag bit.
    virtual ZefResult SetDepthWrites(bool on);
    virtual ZefResult SetDepthTest(bool on);
    virtual ZefResult SetAdditiveBlending(bool on);
    virtual bool GetDepthWrites();
    virtual bool GetDepthTest();
    virtual bool GetAdditiveBlending();

    // The settings of a registration row.
    void SetImage(const char* file, uint16_t first, uint16_t second, uint16_t flags);
    uint16_t GetFlags() const { return m_Flags; }
    uint16_t GetFrameWidth() const { return m_FrameWidth; }
    uint16_t GetFrameHeight() const { return m_FrameHeight; }
    uint16_t GetFrameCount() const { return m_FrameCount; }
    XGroup* GetRootGroup() const { return m_Root.Get(); }
    XTexFont* GetFont() const;

    static ZefInstancePool& Pool();

private:
    ZefResult SetFlag(uint16_t flag, bool on);

    XString m_ImageFile;
    uint16_t m_First = 0;
    uint16_t m_Second = 0;
    uint16_t m_FramesAcross = 0;
    uint16_t m_FramesDown = 0;
    uint16_t m_FrameWidth = 0;
    uint16_t m_FrameHeight = 0;
    uint16_t m_FrameCount = 0;
    uint16_t m_Flags = 0;
    ZefPtr<XGroup> m_Root;
    ZefPtr<XShape> m_Shape;
    ZefSpriteAttributes* m_pShared = nullptr;
};
