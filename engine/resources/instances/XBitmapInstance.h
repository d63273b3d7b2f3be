#pragma once
// XBitmapInstance: a flat image that owns no scene graph, only one sprite of the sprite set its
// bitmap resource shares among all its instances in the same scene bin. Position is the
// sprite's position, the third rotation component its turn about the view axis, and the first
// two scale components its half width and half height.
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/base/ZefSceneValues.h"

class XShape;
class XContainer;
class XSpriteSet;

class XBitmapInstance : public XGraphicalInstanceCore
{
public:
    XBitmapInstance();
    ~XBitmapInstance() override;

    uint32_t GetKind() override { return kResourceKindBitmap; }
    const char* GetClassName() override { return "XBitmapInstance"; }
    // Takes the lowest free sprite of the bin's shared set (a new one when none is free).
    ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime) override;
    ZefResult Update(float) override { return S_OK; }
    // Disables and frees the sprite, then hands the instance back to its resource.
    ZefResult OnFinalRelease() override;
    ZefResult ApplyPosition(const XVector3& position) override;
    ZefResult ApplyRotation(const XVector3& rotation) override;
    // The 2-D placement a parent's 3-D matrix gives the sprite: turn, position, half extents
    // (the y extent negative for a mirroring matrix).
    ZefResult ApplyMatrix(const XMatrix43& matrix) override;
    ZefResult ApplyScale(const XVector3& scale) override;
    ZefResult ApplyVisible(bool visible) override;

    virtual ZefResult SetColor(const ZefColor4ub& colour);
    virtual ZefResult SetFrame(uint8_t frame);
    // The first texture stage of the shared shape's shader, or null. No reference added.
    virtual XContainer* GetTexture();

    uint32_t GetSlot() const { return m_Slot; }
    XShape* GetShape() const { return m_Shape.Get(); }
    ZefColor4ub GetColor() const { return m_Colour; }
    uint8_t GetFrame() const { return m_Frame; }

private:
    // The shared sprite set while the instance holds a sprite, else null.
    XSpriteSet* Sprites() const;

    ZefColor4ub m_Colour = {255, 255, 255, 255};
    uint32_t m_Slot = 0;
    ZefPtr<XShape> m_Shape;
    uint8_t m_Frame = 0;
};
