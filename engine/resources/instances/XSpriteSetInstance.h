#pragma once
// XSpriteSetInstance: a private sprite set, drawn with a private copy of its resource's texture
// font, whose per-sprite and per-frame arrays the caller fills in place (HUD gauges, debris,
// marks). Every writable array handed out is the set's own and marks the set changed.
#include "engine/resources/instances/XGraphicalInstance.h"
#include "engine/scene/base/ZefSceneValues.h"

class XShape;
class XSpriteSet;
class XTexFont;

class XSpriteSetInstance : public XGraphicalInstance
{
public:
    uint32_t GetKind() override { return kResourceKindSpriteSet; }
    const char* GetClassName() override { return "XSpriteSetInstance"; }
    // An empty sprite set of the template's class and a copy of its font, with its frames.
    ZefResult Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime) override;
    ZefResult Update(float) override { return S_OK; }
    ZefResult OnFinalRelease() override;

    // Another count resets FrameNumber, Position and Enable to n entries (frame 0, origin,
    // enabled) and empties Rotation, Size and Color.
    virtual ZefResult SetSpriteCount(uint32_t count);
    virtual ZefResult SetFrameCount(uint32_t count);
    virtual uint32_t GetFrameCount();
    // The writable arrays; the optional ones (rotations, sizes, colours) are created at the
    // sprite count when empty. Null without sprites (or frames for the frame tables).
    virtual XVector3* GetPositions();
    virtual float* GetRotations();
    virtual ZefVec2f* GetSizes();
    virtual uint8_t* GetEnables();
    virtual ZefColor4ub* GetColors();
    virtual uint8_t* GetFrames();
    virtual ZefVec2f* GetFrameCoords();
    virtual ZefVec2f* GetFrameSizes();
    // The plane of an XPlaneAlignedSpriteSet; E_FAIL for another class of set.
    virtual ZefResult SetPlaneAxes(const XVector3& xAxis, const XVector3& yAxis);

    uint32_t GetSpriteCount() const;
    XShape* GetShape() const { return m_Shape.Get(); }
    XSpriteSet* GetSprites() const;
    XTexFont* GetFont() const;

private:
    ZefPtr<XShape> m_Shape;
};
