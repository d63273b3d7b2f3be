#pragma once
// The sprite instances of the second resource manager.
//
// XBitmapInstance2: one sprite of the scene's shared sprite set of its record; placement and
// visibility are written into the sprite's arrays as well as the transform.
// XSpriteSetInstance2: a copy of its record's sprite set and font in a shape of its own.
#include "engine/resources/manager2/XGraphicalInstance2.h"

class XShape;
class XSpriteSet;
class XContainer;

class XBitmapInstance2 : public XGraphicalInstance2
{
public:
    ~XBitmapInstance2() override;

    ZefResult SetPosition(float x, float y, float z) override;
    // Creates the Rotation array (zero-filled) only for a turn other than 0.
    ZefResult SetRotation(float x, float y, float z) override;
    ZefResult SetScale(float x, float y, float z) override;
    ZefResult SetVisible(bool visible, bool recursive) override;

    // Takes a sprite of the record's set for the scene.
    ZefResult Init(XBaseResourceDescriptor2* record, uint8_t scene);
    uint32_t GetSlot() const { return m_Slot; }
    XSpriteSet* GetSprites() const { return m_Sprites.Get(); }

private:
    // The set while the slot lies inside its arrays, else null.
    XSpriteSet* Sprites() const;

    ZefPtr<XSpriteSet> m_Sprites;
    uint32_t m_Slot = 0;
};

class XSpriteSetInstance2 : public XGraphicalInstance2
{
public:
    ~XSpriteSetInstance2() override;

    ZefResult Init(XBaseResourceDescriptor2* record, uint8_t scene);
    XShape* GetShape() const { return m_Shape.Get(); }

private:
    uint8_t m_Scene = 0;
    ZefPtr<XShape> m_Shape;
    ZefPtr<XContainer> m_Shader;
    ZefPtr<XContainer> m_Geometry;
};
