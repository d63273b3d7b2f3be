/*
 * Turns an image file into a texture font with one table entry per frame, and draws the instances
 * of a bitmap as sprites of one shared sprite set per scene bin. Load builds the font from the
 * file, while Read followed by Adopt takes a stored font and the registered settings; both then
 * have EntryOf build the default bin's entry. Other bins get theirs on first use through GetShape.
 * Each entry's slot bitmap tells whether its group is shown, which CreateInstance and
 * ReleaseInstance check. ReplaceImageWith swaps the picture inside the font, so the shapes and
 * bins stay as they are.
 */
#include "engine/resources/descriptors/XBitmapDescriptor.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/ZefResourceTextures.h"
#include "engine/resources/ZefSpriteFrames.h"
#include "engine/resources/descriptors/ZefSpriteAttributes.h"
#include "engine/resources/image/ZefImageSize.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/ZefGraphicalSceneBins.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/resources/instances/ZefSpriteArrays.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>

namespace {

// A bounding radius this large keeps the view test from dropping the group or shape, wherever the
// sprites in the shared set are placed.
constexpr float kBitmapDescriptorNeverCulled = 5e10f;
// Internal flag of a group that keeps it and everything below it out of drawing.
constexpr uint8_t kGroupHidden = 0x04;

// Changes the one bit and leaves the group's other internal flags alone: 0x05 becomes 0x01 when
// shown, and 0x01 becomes 0x05 when hidden.
void SetHidden(XGroup* group, bool hidden)
{
    const uint8_t flags = group->GetInternalFlags();
    group->SetInternalFlags(uint8_t(hidden ? (flags | kGroupHidden) : (flags & ~kGroupHidden)));
}

// Runs from the last child to the first, so a removal does not shift the indices still to be
// visited. A child listed twice is removed twice.
void RemoveChild(XInteriorNode* parent, XNode* child)
{
    // The index was found above.
    for (uint32_t i = parent->GetChildCount(); i-- > 0;)
        if (parent->GetChild(i) == child)
            (void)parent->m_Children.Remove(i);
}

} // namespace

XSpriteSet* ZefNewSpriteGeometry(uint16_t flags)
{
    XSpriteSet* set = nullptr;
    // The billboard flag is tested first and wins when both flags are set.
    if (flags & kBitmapBillboard)
        set = ZefNewSceneObject<XBillboardSpriteSet>();
    else if (flags & kBitmapPlaneAligned)
        set = ZefNewSceneObject<XPlaneAlignedSpriteSet>();
    else
        set = ZefNewSceneObject<XSpriteSet>();
    if (set != nullptr)
        ZefSetSpritesEmpty(set, true);
    return set;
}

// The three results are written only at the very end, so a failed call leaves the caller's font
// and sizes as they were.
ZefResult ZefMakeSpriteFont(const char* file, const char* resourceName, uint32_t filter,
                            const ZefSpriteAttributes& shared, ZefPtr<XTexFont>* font, uint32_t* imageWidth,
                            uint32_t* imageHeight)
{
    ZefPtr<XImage> loaded;
    uint32_t width = 0, height = 0;
    if (ZefResourceTexturesDrawn()) {
        // Checked below.
        if (XResourceManager* files = ZefGetResourceManager())
            (void)files->GetImage(file, loaded.Put());
        if (loaded) {
            width = loaded->m_Width;
            height = loaded->m_Height;
        }
    } else {
        // A program that draws nothing needs the picture's size for the frames, not its texels:
        // the texture map stays without a texture. A failure leaves the size 0 (checked below).
        (void)ZefReadImageSize(file, &width, &height);
    }
    // A size of 0 stands for every way the image can fail to arrive: no resource manager, a file
    // that did not load, or a header that gave no size.
    if (width == 0 || height == 0) {
        ZefReportErrorF("Failed to load image : %s(RES=%s\n", file, resourceName);
        return E_FAIL;
    }
    ZefPtr<XTexFont> made(ZefNewSceneObject<XTexFont>());
    ZefPtr<XOglTextureMap> map(ZefNewSceneObject<XOglTextureMap>());
    if (!made || !map)
        return E_OUTOFMEMORY;
    made->m_Name = file;
    // In a program that draws nothing, loaded is null here and the map is still added, so the font
    // has its texture stage either way.
    if (loaded)
        map->SetTexture(loaded.Get());
    map->m_Enable = true;
    map->m_Blend = 1;
    map->m_MagFilter = filter;
    map->m_MinFilter = filter;
    // Cannot fail below an array's limit.
    (void)made->m_TextureStages.Append(map.Get());
    shared.AddFixedAttributes(made.Get());
    *font = made;
    *imageWidth = width;
    *imageHeight = height;
    return S_OK;
}

// The same two numbers mean frames across and down when kBitmapFrameCounts is set, and a frame's
// pixel size otherwise. The message names the reading used, so that a bad registration row can be
// recognised.
bool ZefCompleteSpriteFrames(const char* resourceName, uint32_t imageWidth, uint32_t imageHeight, uint16_t first,
                             uint16_t second, uint16_t flags, ZefSpriteFrames* frames)
{
    if (ZefSucceeded(
            ZefComputeSpriteFrames(imageWidth, imageHeight, first, second, (flags & kBitmapFrameCounts) != 0, frames)))
        return true;
    ZefReportErrorF("The frames %u x %u %s leave no frame of the %u x %u image (RES=%s\n", unsigned(first),
                    unsigned(second), (flags & kBitmapFrameCounts) ? "(across x down)" : "(pixels)",
                    unsigned(imageWidth), unsigned(imageHeight), resourceName);
    return false;
}

ZEF_IMPLEMENT_CLASS(XBitmapDescriptor, XBaseResourceDescriptor, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XBitmapDescriptor)
ZEF_INTERFACE_ENTRY(XBitmapDescriptor, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XBitmapDescriptor, XContainer)
ZEF_INTERFACE_ENTRY(XBitmapDescriptor, XResourceDescriptor)
ZEF_INTERFACE_ENTRY(XBitmapDescriptor, XBitmapResource)
ZEF_END_INTERFACE_MAP()

XBitmapDescriptor::XBitmapDescriptor() : m_pShared(ZefSpriteAttributes::Acquire(ZefSpriteAttributes::kBitmaps)) {}

XBitmapDescriptor::~XBitmapDescriptor()
{
    // The groups and the font, which carries attributes of the shared set, go before this
    // descriptor's hold on that set is given back. Release is called only if the constructor's
    // Acquire gave a set, which keeps the two calls paired.
    DropBins();
    m_Font.Reset();
    if (m_pShared != nullptr)
        ZefSpriteAttributes::Release(ZefSpriteAttributes::kBitmaps);
}

// One pool, built on the first call, serves all bitmap descriptors; an entry is told apart by the
// descriptor its instance points to.
ZefInstancePool& XBitmapDescriptor::Pool()
{
    // The bitmap pool is rebuilt even when sized again to the same count.
    static ZefInstancePoolOf<XBitmapInstance> pool(true);
    return pool;
}

ZefInstancePool* XBitmapDescriptor::GetPool()
{
    return &Pool();
}

// Only records the settings. The file, numbers and flags are used when Load or Adopt runs, and a
// sprite set already built for a bin keeps the class its earlier flags chose.
void XBitmapDescriptor::SetImage(const char* file, uint16_t first, uint16_t second, uint16_t flags)
{
    m_ImageFile = file != nullptr ? file : "";
    m_First = first;
    m_Second = second;
    m_Flags = flags;
}

ZefResult XBitmapDescriptor::Write(XObjectOutputStream* stream)
{
    ZefResult r = XBaseResourceDescriptor::Write(stream);
    if (ZefSucceeded(r))
        r = stream->WriteReference(m_Font.Get(), "SpriteShader");
    // The image size is stored because Adopt works out the frames from it without opening the
    // image file.
    if (ZefSucceeded(r))
        r = stream->WriteUint16(m_ImageWidth, "ImageWidth", false);
    if (ZefSucceeded(r))
        r = stream->WriteUint16(m_ImageHeight, "ImageHeight", false);
    return r;
}

ZefResult XBitmapDescriptor::Read(XObjectInputStream* stream)
{
    ZefResult r = XBaseResourceDescriptor::Read(stream);
    // A missing font is refused here, so a successful read leaves m_Font set. The descriptor still
    // does not count as loaded until Adopt has run.
    if (ZefFailed(r) || ZefFailed(r = ReadOwned(stream, "SpriteScene", false, "bitmap", "texture font", &m_Font)))
        return r;
    if (ZefFailed(r = stream->ReadUint16(&m_ImageWidth, "ImageWidth")) ||
        ZefFailed(r = stream->ReadUint16(&m_ImageHeight, "ImageHeight")))
        return r;
    return S_OK;
}

ZefResult XBitmapDescriptor::Adopt(XResourceDescriptor* registered)
{
    // QueryInterface serves as the kind check: a descriptor that does not answer as a bitmap
    // resource is turned away before the cast below. The answer is released only after its
    // settings have been copied.
    XBitmapResource* answer = nullptr;
    if (registered == nullptr ||
        ZefFailed(registered->QueryInterface(XBitmapResource::kIid, reinterpret_cast<void**>(&answer))))
        return E_INVALIDARG;
    const auto* source = static_cast<XBitmapDescriptor*>(answer);
    m_DefaultBin = source->m_DefaultBin;
    m_ImageFile = source->m_ImageFile;
    m_First = source->m_First;
    m_Second = source->m_Second;
    m_FrameCount = source->m_FrameCount;
    m_Flags = source->m_Flags;
    answer->Release();
    ZefSpriteFrames frames;
    // The name and image size come from the stored data, while the two frame numbers and the flags
    // are the registered ones just copied.
    if (!m_Font || m_pShared == nullptr ||
        !ZefCompleteSpriteFrames(m_Name.c_str(), m_ImageWidth, m_ImageHeight, m_First, m_Second, m_Flags, &frames))
        return E_FAIL;
    KeepFrames(frames, m_ImageWidth, m_ImageHeight);
    // The stored font keeps its own tables unless they do not hold the frames.
    if (m_Font->m_CharCoords.GetCount() != frames.Count || m_Font->m_CharSizes.GetCount() != frames.Count) {
        ZefVec2f* coords = m_Font->m_CharCoords.Edit(frames.Count, kMFieldDiscard);
        ZefVec2f* sizes = m_Font->m_CharSizes.Edit(frames.Count, kMFieldDiscard);
        if (coords == nullptr || sizes == nullptr)
            return E_OUTOFMEMORY;
        ZefFillSpriteFrameTable(frames, m_ImageWidth, m_ImageHeight, &coords->x, &sizes->x);
    }
    // EntryOf refuses to build anything while m_Loaded is false, so the flag is raised first and
    // taken back if the entry cannot be made. Old entries are dropped before that, since EntryOf
    // would otherwise return one whose shape was built with the earlier font and flags.
    m_Loaded = true;
    DropBins();
    BinEntry* entry = EntryOf(m_DefaultBin);
    if (entry == nullptr) {
        m_Loaded = false;
        return E_FAIL;
    }
    if (m_Flags & kBitmapRenderHint)
        static_cast<XSpriteSet*>(entry->Shape->m_Geometry)->m_RenderHints = 1;
    ApplyFlagAttributes();
    return S_OK;
}

// The frame size kept here is what GetSpriteWidth and GetSpriteHeight report.
void XBitmapDescriptor::KeepFrames(const ZefSpriteFrames& frames, uint32_t imageWidth, uint32_t imageHeight)
{
    m_ImageWidth = uint16_t(imageWidth);
    m_ImageHeight = uint16_t(imageHeight);
    m_FramesAcross = frames.Across;
    m_FramesDown = frames.Down;
    m_FrameWidth = frames.Width;
    m_FrameHeight = frames.Height;
    m_FrameCount = frames.Count;
}

ZefResult XBitmapDescriptor::Load()
{
    // Loading twice is an error, not a reload: Unload has to come first.
    if (m_Loaded)
        return E_FAIL;
    if (m_pShared == nullptr)
        return E_OUTOFMEMORY;
    ZefPtr<XTexFont> font;
    uint32_t width = 0, height = 0;
    const uint32_t filter = (m_Flags & kBitmapPointFilter) ? 1 : 3;
    ZefResult r = ZefMakeSpriteFont(m_ImageFile.c_str(), m_Name.c_str(), filter, *m_pShared, &font, &width, &height);
    if (ZefFailed(r))
        return r;
    ZefSpriteFrames frames;
    if (!ZefCompleteSpriteFrames(m_Name.c_str(), width, height, m_First, m_Second, m_Flags, &frames))
        return E_FAIL;
    // The tables are filled while the font is still local, so running out of memory here leaves
    // the descriptor without a half-made font.
    ZefVec2f* coords = font->m_CharCoords.Edit(frames.Count);
    ZefVec2f* sizes = font->m_CharSizes.Edit(frames.Count);
    if (coords == nullptr || sizes == nullptr)
        return E_OUTOFMEMORY;
    ZefFillSpriteFrameTable(frames, width, height, &coords->x, &sizes->x);
    m_Font = font;
    // The default bin's entry exists from the start (hidden until an instance shows it).
    m_Loaded = true;
    // EntryOf needs both m_Loaded and m_Font, which is why they are set before the call and undone
    // together when it fails.
    if (EntryOf(m_DefaultBin) == nullptr) {
        m_Loaded = false;
        m_Font.Reset();
        return E_FAIL;
    }
    // The frame fields change only once nothing further can make the load fail.
    KeepFrames(frames, width, height);
    ApplyFlagAttributes();
    // A texture that cannot be resized or converted is drawn as it is.
    if (!(m_Flags & kBitmapNoCustomize))
        (void)ZefCustomizeResourceTextures(m_Font.Get());
    return S_OK;
}

// Loads nothing itself; it reports whether an earlier Load or Adopt succeeded and logs the image
// file if not.
ZefResult XBitmapDescriptor::PostLoad()
{
    if (m_Loaded)
        return S_OK;
    ZefReportErrorF("Failed to load image '%s'\n", m_ImageFile.c_str());
    return E_FAIL;
}

ZefResult XBitmapDescriptor::Unload()
{
    // Clearing the flag first means EntryOf can build no new entry from here on. Unloading a
    // bitmap that is not loaded also succeeds.
    m_Loaded = false;
    DropBins();
    m_Font.Reset();
    return S_OK;
}

void XBitmapDescriptor::DropBins()
{
    // EntryOf hung each group under its bin node, so the groups are taken out of the scene before
    // the entries go. A bin whose node no longer exists is skipped. Pointers earlier obtained from
    // GetSlots are invalid afterwards, as the slots live inside the entries.
    for (const std::unique_ptr<BinEntry>& entry : m_Bins)
        if (XInteriorNode* binNode = ZefGetGraphicalBinNode(entry->Bin))
            RemoveChild(binNode, entry->Group.Get());
    m_Bins.clear();
}

// Never builds an entry and does not translate kDefaultSceneBin; a caller that may hold that value
// replaces it with m_DefaultBin first.
XBitmapDescriptor::BinEntry* XBitmapDescriptor::FindBin(SceneBinIndex bin) const
{
    for (const std::unique_ptr<BinEntry>& entry : m_Bins)
        if (entry->Bin == bin)
            return entry.get();
    return nullptr;
}

XBitmapDescriptor::BinEntry* XBitmapDescriptor::EntryOf(SceneBinIndex bin)
{
    if (bin == kDefaultSceneBin)
        bin = m_DefaultBin;
    if (BinEntry* entry = FindBin(bin))
        return entry;
    XInteriorNode* binNode = ZefGetGraphicalBinNode(bin);
    // An existing entry has already been returned above, so these conditions matter only when a
    // new one has to be built.
    if (!m_Loaded || !m_Font || binNode == nullptr || m_pShared == nullptr)
        return nullptr;
    // Entries are allocated one by one, so the vector may grow without moving them, and the
    // pointers given out by EntryOf and GetSlots stay valid until DropBins.
    auto entry = std::make_unique<BinEntry>();
    entry->Bin = bin;
    entry->Shape = ZefNewSceneObject<XShape>();
    entry->Group = ZefNewSceneObject<XGroup>();
    ZefPtr<XSpriteSet> sprites(ZefNewSpriteGeometry(m_Flags));
    ZefPtr<XTransform> transform(ZefNewSceneObject<XTransform>());
    // Nothing has been attached to the bin node yet, so giving up here leaves the scene unchanged.
    if (!entry->Shape || !entry->Group || !sprites || !transform)
        return nullptr;
    entry->Shape->m_Name = m_Name;
    entry->Shape->SetGeometry(sprites.Get());
    entry->Shape->SetShader(m_Font.Get());
    m_pShared->ApplyTransparency(entry->Shape.Get());
    if (m_Flags & kBitmapDepthOnly) {
        // The shape keeps the place its picture's transparency gives it among the bin's shapes,
        // but draws with the font itself: a see-through variant of it would have its depth
        // writes turned off, and they are all a depth-only quad is for.
        entry->Shape->SetShader(m_Font.Get());
        ApplyFlagAttributes();
    }
    transform->SetTranslate({0.0f, 0.0f, 0.0f});
    transform->SetRotate({0.0f, 0.0f, 0.0f});
    entry->Group->SetCore(transform.Get());
    // Cannot fail below an array's limit.
    (void)entry->Group->AddChild(entry->Shape.Get());
    entry->Group->m_Bounds.Radius = kBitmapDescriptorNeverCulled;
    entry->Shape->m_Bounds.Radius = kBitmapDescriptorNeverCulled;
    // A new entry has no sprite in use, so its group starts hidden; CreateInstance shows it once a
    // slot is taken.
    SetHidden(entry->Group.Get(), true);
    (void)binNode->AddChild(entry->Group.Get());
    m_Bins.push_back(std::move(entry));
    return m_Bins.back().get();
}

// Asking for a shape may build the bin's entry and add its group to the scene. The result is null
// if the bin does not exist or the bitmap is not loaded.
XShape* XBitmapDescriptor::GetShape(SceneBinIndex bin)
{
    BinEntry* entry = EntryOf(bin);
    return entry != nullptr ? entry->Shape.Get() : nullptr;
}

// Finds the entry by the identity of its shape, so the argument has to be a shape that GetShape
// returned and DropBins has not dropped since.
SlotBitmap* XBitmapDescriptor::GetSlots(XShape* binShape)
{
    for (const std::unique_ptr<BinEntry>& entry : m_Bins)
        if (entry->Shape.Get() == binShape)
            return &entry->Slots;
    return nullptr;
}

// Unlike GetShape this only looks, so it is null for a bin not yet used.
XGroup* XBitmapDescriptor::GetBinGroup(SceneBinIndex bin) const
{
    BinEntry* entry = FindBin(bin);
    return entry != nullptr ? entry->Group.Get() : nullptr;
}

ZefResult XBitmapDescriptor::CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime)
{
    // CreatePooled translates the default bin only in its own copy of the argument, so it is done
    // here as well for the FindBin call below.
    if (bin == kDefaultSceneBin)
        bin = m_DefaultBin;
    const ZefResult r = CreatePooled("bitmap", out, bin, realTime);
    // The slots decide, not the result of the creation: the group is shown whenever a sprite of
    // the bin is in use, which also holds for earlier instances when this one failed.
    if (BinEntry* entry = FindBin(bin); entry != nullptr && entry->Slots.FindFirst(true) >= 0)
        SetHidden(entry->Group.Get(), false);
    return r;
}

ZefResult XBitmapDescriptor::ReleaseInstance(XGraphicalInstanceCore* instance)
{
    if (instance == nullptr)
        return E_POINTER;
    // The bin and the slots are looked at before the base call, because that call ends by
    // releasing the instance's descriptor. This object may be gone by then, so no member may be
    // touched after it.
    if (BinEntry* entry = FindBin(instance->GetBin()); entry != nullptr && entry->Slots.FindFirst(true) < 0)
        SetHidden(entry->Group.Get(), true);
    return XBaseResourceDescriptor::ReleaseInstance(instance);
}

void XBitmapDescriptor::ApplyFlagAttributes()
{
    if (m_Font && m_pShared != nullptr)
        m_pShared->ApplyFlags(m_Font.Get(), m_Flags);
}

ZefResult XBitmapDescriptor::ReplaceImage(const char* file)
{
    if (!m_Loaded || !m_Font) {
        ZefReportError("A resource must already be loaded BEFORE a different image can be placed in it.");
        return E_FAIL;
    }
    if (file == nullptr)
        return E_POINTER;
    ZefPtr<XImage> image;
    // Checked below.
    if (XResourceManager* files = ZefGetResourceManager())
        (void)files->GetImage(file, image.Put());
    if (!image) {
        ZefReportErrorF("Failed to load image : %s(RES=%s\n", file, m_Name.c_str());
        return E_FAIL;
    }
    // The result is kept so that the file cache is purged whether or not the replacement worked.
    const ZefResult replaced = ReplaceImageWith(image.Get());
    // Purging the file cache cannot fail.
    if (XResourceManager* files = ZefGetResourceManager())
        (void)files->Purge(false);
    return replaced;
}

// The frame tables and the stored image size are left alone, so the new picture is cut with the
// frames of the old one.
ZefResult XBitmapDescriptor::ReplaceImageWith(XImage* image)
{
    if (!m_Loaded || !m_Font) {
        ZefReportError("A resource must already be loaded BEFORE a different image can be placed in it.");
        return E_FAIL;
    }
    if (image == nullptr)
        return E_POINTER;
    ZefPtr<XOglTextureMap> map(ZefNewSceneObject<XOglTextureMap>());
    if (!map)
        return E_OUTOFMEMORY;
    XTextureStage* old = m_Font->m_TextureStages.GetCount() != 0 ? m_Font->m_TextureStages[0] : nullptr;
    // Same class: the fields copy over whole.
    if (old != nullptr && old->GetClass()->IsDerivedFrom(&XOglTextureMap::sClass))
        (void)XContainer::CopyFields(map.Get(), old);
    // The old stage's GL texture holds the old picture and is deleted with it: the new stage
    // makes and uploads its own on first draw.
    map->m_ApiHandle = 0;
    // The image is set after the fields were copied, since the copy would otherwise put the old
    // picture back. The filter, blend and enable settings of the old stage carry over that way.
    map->SetTexture(image);
    // Cannot fail below an array's limit.
    if (m_Font->m_TextureStages.GetCount() != 0)
        (void)m_Font->m_TextureStages.Set(0, map.Get());
    else
        (void)m_Font->m_TextureStages.Append(map.Get());
    // A texture that cannot be resized or converted is drawn as it is.
    if (!(m_Flags & kBitmapNoCustomize))
        (void)ZefCustomizeResourceTextures(m_Font.Get());
    return S_OK;
}

ZefResult XBitmapDescriptor::SetFrameCount(uint32_t count)
{
    if (!m_Font)
        return E_FAIL;
    // Frame counts are kept in 16 bits, so 65535 is the largest accepted.
    if (count > 0xFFFF)
        return E_INVALIDARG;
    if ((m_Font->m_CharCoords.Edit(count) == nullptr || m_Font->m_CharSizes.Edit(count) == nullptr) && count != 0)
        return E_OUTOFMEMORY;
    ZefMarkModified(m_Font.Get());
    return S_OK;
}

uint32_t XBitmapDescriptor::GetFrameCount()
{
    return m_Font ? m_Font->m_CharCoords.GetCount() : 0;
}

ZefVec2f* XBitmapDescriptor::GetFrameCoords()
{
    if (!m_Font || m_Font->m_CharCoords.GetCount() == 0)
        return nullptr;
    // The caller may write through the returned pointer, so the font is marked as modified
    // beforehand. Passing the current count to Edit keeps the table's length.
    ZefMarkModified(m_Font.Get());
    return m_Font->m_CharCoords.Edit(m_Font->m_CharCoords.GetCount());
}

ZefVec2f* XBitmapDescriptor::GetFrameSizes()
{
    // Tests the size table's own count, which is separate from the coordinate table's count that
    // GetFrameCount reports.
    if (!m_Font || m_Font->m_CharSizes.GetCount() == 0)
        return nullptr;
    ZefMarkModified(m_Font.Get());
    return m_Font->m_CharSizes.Edit(m_Font->m_CharSizes.GetCount());
}
