#pragma once
// XBitmapDescriptor: a picture cut into equal frames whose instances are flat sprites. All
// instances of one bitmap in one scene bin are sprites of one sprite set that the descriptor
// keeps for that bin: a shape named after the resource (the sprite set drawn with the texture
// font) in a group hung under the bin node, hidden while none of its sprites is in use.
//
// Stored form: the base fields, the texture font (written as "SpriteShader", read as
// "SpriteScene": only the position counts), "ImageWidth" and "ImageHeight".
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/SlotBitmap.h"
#include "engine/resources/instances/XBitmapResource.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/base/ZefSceneValues.h"

#include <memory>
#include <vector>

class XGroup;
class XImage;
class XSpriteSet;
class XShape;
class XTexFont;
class ZefSpriteAttributes;
struct ZefSpriteFrames;

// A row of the game's bitmap table; flags bit 3 makes the row a sprite set.
struct ZefBitmapResourceRow
{
    const char* Name;
    SectionId Section;
    SceneBinIndex DefaultBin;
    const char* ImageFile;
    uint16_t First; // frames across (flags bit 5) or frame width in pixels
    uint16_t Second;
    uint16_t Flags;
};

// A new sprite set of the class the flags choose: billboard (bit 2), else plane-aligned (bit 11),
// else plain; it starts empty and marked so.
XSpriteSet* ZefNewSpriteGeometry(uint16_t flags);
// A texture font named after the file holding the image (through the resource manager) in a
// texture map with the given filter, and the family's fixed attributes, with the image's size;
// E_FAIL (logged with the resource name) when the image cannot be loaded. A program that draws
// no textures reads only the image's size, and the map has no texture.
ZefResult ZefMakeSpriteFont(const char* file, const char* resourceName, uint32_t filter,
                            const ZefSpriteAttributes& shared, ZefPtr<XTexFont>* font, uint32_t* imageWidth,
                            uint32_t* imageHeight);
// The frames of a picture from a row's two numbers; false (logged) when they leave no frame.
bool ZefCompleteSpriteFrames(const char* resourceName, uint32_t imageWidth, uint32_t imageHeight, uint16_t first,
                             uint16_t second, uint16_t flags, ZefSpriteFrames* frames);

class XBitmapDescriptor : public XBaseResourceDescriptor, public XBitmapResource
{
    ZEF_DECLARE_CLASS(XBitmapDescriptor, XBaseResourceDescriptor, "{87CF794F-A2AA-4C44-A9DB-7C9091245CB3}")
    ZEF_DECLARE_INTERFACES()
public:
    XBitmapDescriptor();
    ~XBitmapDescriptor() override;

    ZefResult Write(XObjectOutputStream* stream) override;
    ZefResult Read(XObjectInputStream* stream) override;
    // Takes the registered settings and rebuilds the default bin around the font read.
    ZefResult Adopt(XResourceDescriptor* registered) override;
    uint32_t GetKind() override { return kResourceKindBitmap; }
    const char* GetKindName() override { return "Bitmap"; }
    ZefResult Load() override;
    ZefResult PostLoad() override;
    ZefResult Unload() override;
    // From the pool; the bin's shared group is shown.
    ZefResult CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override;
    // Hides the bin's group once none of its sprites is in use.
    ZefResult ReleaseInstance(XGraphicalInstanceCore* instance) override;
    ZefInstancePool* GetPool() override;

    XShape* GetShape(SceneBinIndex bin) override;
    SlotBitmap* GetSlots(XShape* binShape) override;
    uint16_t GetSpriteWidth() override { return m_FrameWidth; }
    uint16_t GetSpriteHeight() override { return m_FrameHeight; }

    // Loads another image into the loaded resource's texture font.
    virtual ZefResult ReplaceImage(const char* file);
    // Puts an image made in memory into the loaded resource's texture font (a picture the program
    // draws itself); every instance shows it.
    ZefResult ReplaceImageWith(XImage* image);
    // The font's frame coordinate and size tables resized to count entries.
    virtual ZefResult SetFrameCount(uint32_t count);
    virtual uint32_t GetFrameCount();
    // Two floats per frame (left, bottom); null without frames.
    virtual ZefVec2f* GetFrameCoords();
    virtual ZefVec2f* GetFrameSizes();

    // The settings of a registration row.
    void SetImage(const char* file, uint16_t first, uint16_t second, uint16_t flags);
    uint16_t GetFlags() const { return m_Flags; }
    uint16_t GetFramesAcross() const { return m_FramesAcross; }
    uint16_t GetFramesDown() const { return m_FramesDown; }
    uint16_t GetFrameWidth() const { return m_FrameWidth; }
    uint16_t GetFrameHeight() const { return m_FrameHeight; }
    uint16_t GetImageWidth() const { return m_ImageWidth; }
    uint16_t GetImageHeight() const { return m_ImageHeight; }
    const char* GetImageFile() const { return m_ImageFile.c_str(); }
    XTexFont* GetFont() const { return m_Font.Get(); }
    // The bin's hidden group, or null when the bin has no entry.
    XGroup* GetBinGroup(SceneBinIndex bin) const;
    uint32_t GetBinEntryCount() const { return uint32_t(m_Bins.size()); }

    static ZefInstancePool& Pool();

private:
    struct BinEntry
    {
        SceneBinIndex Bin = 0;
        ZefPtr<XShape> Shape;
        ZefPtr<XGroup> Group;
        SlotBitmap Slots;
    };

    BinEntry* FindBin(SceneBinIndex bin) const;
    // The bin's entry, made on first use; null when the bin does not exist or nothing is loaded.
    BinEntry* EntryOf(SceneBinIndex bin);
    // Takes the frames into the frame fields.
    void KeepFrames(const ZefSpriteFrames& frames, uint32_t imageWidth, uint32_t imageHeight);
    void ApplyFlagAttributes();
    void DropBins();

    XString m_ImageFile;
    uint16_t m_First = 0;
    uint16_t m_Second = 0;
    uint16_t m_FramesAcross = 0;
    uint16_t m_FramesDown = 0;
    uint16_t m_FrameWidth = 0;
    uint16_t m_FrameHeight = 0;
    uint16_t m_ImageWidth = 1;
    uint16_t m_ImageHeight = 1;
    uint16_t m_FrameCount = 0;
    uint16_t m_Flags = 0;
    ZefPtr<XTexFont> m_Font;
    std::vector<std::unique_ptr<BinEntry>> m_Bins;
    ZefSpriteAttributes* m_pShared = nullptr;
};
