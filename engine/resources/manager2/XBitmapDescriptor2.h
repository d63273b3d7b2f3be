#pragma once
// The sprite records of the second resource manager.
//
// XBitmapDescriptor2: a texture font ("Shader") whose instances are sprites. Per scene that
// holds any of its instances it keeps one shared sprite set and a shape drawing it with the
// font (entry i of "SpriteSets", "Shapes" and the slot bitmaps belong together); the shape hangs
// in the scene while any of its sprites is in use.
//
// XSpriteSetDescriptor2: a sprite set ("Geometry") that every instance copies, with the font.
// XTextDescriptor2 creates no instances.
#include "engine/resources/instances/SlotBitmap.h"
#include "engine/resources/manager2/XBaseResourceDescriptor2.h"
#include "engine/runtime/described/MField.h"

#include <vector>

class XShape;
class XSpriteSet;
class XTexFont;

class XBitmapDescriptor2 : public XBaseResourceDescriptor2
{
    ZEF_DECLARE_CLASS(XBitmapDescriptor2, XBaseResourceDescriptor2, "{5F179A65-57C3-4DD0-803C-BE4C2ED019F6}")
public:
    // Sprites added to a scene's set each time it is full.
    static constexpr uint32_t kGrowBy = 10;
    // A scene's set never holds more sprites than this.
    static constexpr uint32_t kMaxSprites = 0xFFF0;

    ~XBitmapDescriptor2() override;

    ZefResult CreateInstance(XGraphicalInstance2** holder, uint8_t scene) override;

    // The entry of the scene, made on first use; -1 when it cannot be made.
    int32_t EntryOf(uint8_t scene);
    // The lowest free sprite of entry i (the set grown when full), marked in use; -1 when none.
    int32_t TakeSlot(uint32_t entry);
    // Disables the sprite and frees its slot; the shape leaves its scene once none is in use.
    void FreeSlot(XSpriteSet* set, uint32_t slot);
    uint32_t GetEntryCount() const { return uint32_t(m_Scenes.size()); }

    XTexFont* m_Shader = nullptr;
    MFieldRefArray<XSpriteSet> m_SpriteSets;
    MFieldRefArray<XShape> m_Shapes;

private:
    std::vector<uint8_t> m_Scenes;
    std::vector<SlotBitmap> m_Slots;
};

class XSpriteSetDescriptor2 : public XBitmapDescriptor2
{
    ZEF_DECLARE_CLASS(XSpriteSetDescriptor2, XBitmapDescriptor2, "{061DDB10-16DD-451F-B29F-995FBB4A7A9F}")
public:
    ~XSpriteSetDescriptor2() override;

    ZefResult CreateInstance(XGraphicalInstance2** holder, uint8_t scene) override;

    XSpriteSet* m_Geometry = nullptr;
};

class XTextDescriptor2 : public XSpriteSetDescriptor2
{
    ZEF_DECLARE_CLASS(XTextDescriptor2, XSpriteSetDescriptor2, "{9C8C598C-F035-4B31-84F0-052BEF19AA41}")
public:
    ZefResult CreateInstance(XGraphicalInstance2** holder, uint8_t scene) override;
};
