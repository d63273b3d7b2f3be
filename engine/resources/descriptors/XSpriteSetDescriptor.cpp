/*
 * Builds a template from an image: a texture font with its frame table, joined in one shape with
 * an empty sprite set, under a root group. Load makes it from the image file; otherwise Read
 * restores the group and Adopt adds the settings of a registered descriptor and checks the stored
 * shape. Either way the flags reach the font through a ZefSpriteAttributes object that the
 * constructor acquires and the destructor releases. The requested frame numbers are kept apart
 * from the computed ones, so Load can run again after Unload with the same input.
 */
#include "engine/resources/descriptors/XSpriteSetDescriptor.h"

#include "engine/resources/ZefSpriteFrames.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefSpriteAttributes.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

namespace {
// Bounding radius for the template group and shape, whose sprite set is empty and gives no useful
// extent.
constexpr float kSpriteSetDescriptorNeverCulled = 5e10f;
}

ZEF_IMPLEMENT_CLASS(XSpriteSetDescriptor, XBaseResourceDescriptor, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XSpriteSetDescriptor)
ZEF_INTERFACE_ENTRY(XSpriteSetDescriptor, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XSpriteSetDescriptor, XContainer)
ZEF_INTERFACE_ENTRY(XSpriteSetDescriptor, XResourceDescriptor)
ZEF_INTERFACE_ENTRY(XSpriteSetDescriptor, XSpriteSetResource)
ZEF_END_INTERFACE_MAP()

XSpriteSetDescriptor::XSpriteSetDescriptor() : m_pShared(ZefSpriteAttributes::Acquire(ZefSpriteAttributes::kSpriteSets))
{
}

XSpriteSetDescriptor::~XSpriteSetDescriptor()
{
    // The shape and group go first, while the shared attributes their font may refer to are still
    // held.
    m_Shape.Reset();
    m_Root.Reset();
    // Release pairs with a successful Acquire, so it is skipped when the constructor got nothing.
    if (m_pShared != nullptr)
        ZefSpriteAttributes::Release(ZefSpriteAttributes::kSpriteSets);
}

ZefInstancePool& XSpriteSetDescriptor::Pool()
{
    static ZefInstancePoolOf<XSpriteSetInstance> pool;
    return pool;
}

ZefInstancePool* XSpriteSetDescriptor::GetPool()
{
    return &Pool();
}

void XSpriteSetDescriptor::SetImage(const char* file, uint16_t first, uint16_t second, uint16_t flags)
{
    m_ImageFile = file != nullptr ? file : "";
    m_First = first;
    m_Second = second;
    m_Flags = flags;
}

XTexFont* XSpriteSetDescriptor::GetFont() const
{
    // The font is looked up through the shape on each call, so there is no second pointer to keep
    // in step. The result is null before loading, and it is borrowed: no reference is added for
    // the caller.
    if (!m_Shape || m_Shape->m_Shader == nullptr || !m_Shape->m_Shader->GetClass()->IsDerivedFrom(&XTexFont::sClass))
        return nullptr;
    return static_cast<XTexFont*>(m_Shape->m_Shader);
}

ZefResult XSpriteSetDescriptor::Write(XObjectOutputStream* stream)
{
    ZefResult r = XBaseResourceDescriptor::Write(stream);
    // The settings and computed frame fields are not stored with the group; Adopt brings them in
    // after a read.
    if (ZefSucceeded(r))
        r = stream->WriteReference(m_Root.Get(), "SpriteSetGroup");
    return r;
}

ZefResult XSpriteSetDescriptor::Read(XObjectInputStream* stream)
{
    const ZefResult r = XBaseResourceDescriptor::Read(stream);
    if (ZefFailed(r))
        return r;
    return ReadOwned(stream, "SpriteSetGroup", false, "sprite set", "group", &m_Root);
}

ZefResult XSpriteSetDescriptor::Adopt(XResourceDescriptor* registered)
{
    XSpriteSetResource* answer = nullptr;
    if (registered == nullptr ||
        ZefFailed(registered->QueryInterface(XSpriteSetResource::kIid, reinterpret_cast<void**>(&answer))))
        return E_INVALIDARG;
    // The cast relies on XSpriteSetDescriptor being the class that answers to XSpriteSetResource.
    const auto* source = static_cast<XSpriteSetDescriptor*>(answer);
    m_DefaultBin = source->m_DefaultBin;
    m_ImageFile = source->m_ImageFile;
    m_First = source->m_First;
    m_Second = source->m_Second;
    m_FramesAcross = source->m_FramesAcross;
    m_FramesDown = source->m_FramesDown;
    m_FrameWidth = source->m_FrameWidth;
    m_FrameHeight = source->m_FrameHeight;
    m_FrameCount = source->m_FrameCount;
    m_Flags = source->m_Flags;
    // Ends the reference from QueryInterface once source is no longer needed.
    answer->Release();
    // The font is that of the stored shape, whose geometry must be a sprite set.
    m_Shape = FirstShapeChild(m_Root.Get());
    if (!m_Shape || GetFont() == nullptr || m_Shape->m_Geometry == nullptr ||
        !m_Shape->m_Geometry->GetClass()->IsDerivedFrom(&XSpriteSet::sClass)) {
        ZefReportErrorF("The sprite set %s holds no sprite shape with a texture font\n", m_Name.c_str());
        // Drops the rejected shape, so that GetTemplateShape and GetFont do not hand it out after
        // the failure.
        m_Shape.Reset();
        return E_FAIL;
    }
    m_Loaded = true;
    // The stored font may carry attributes for other flags than the registered ones, so they are
    // applied afresh, after m_Flags has been copied.
    if (m_pShared != nullptr)
        m_pShared->ApplyFlags(GetFont(), m_Flags);
    return S_OK;
}

ZefResult XSpriteSetDescriptor::Load()
{
    if (m_Loaded)
        return E_FAIL;
    // Adopt can do without the shared attributes, but the font is built from them here.
    if (m_pShared == nullptr)
        return E_OUTOFMEMORY;
    ZefPtr<XTexFont> font;
    uint32_t width = 0, height = 0;
    ZefResult r = ZefMakeSpriteFont(m_ImageFile.c_str(), m_Name.c_str(), 3, *m_pShared, &font, &width, &height);
    if (ZefFailed(r))
        return r;
    ZefSpriteFrames frames;
    // Needs the image size that ZefMakeSpriteFont has just returned. On failure no member has
    // changed yet.
    if (!ZefCompleteSpriteFrames(m_Name.c_str(), width, height, m_First, m_Second, m_Flags, &frames))
        return E_FAIL;
    ZefVec2f* coords = font->m_CharCoords.Edit(frames.Count);
    ZefVec2f* sizes = font->m_CharSizes.Edit(frames.Count);
    ZefPtr<XShape> shape(ZefNewSceneObject<XShape>());
    ZefPtr<XGroup> root(ZefNewSceneObject<XGroup>());
    ZefPtr<XSpriteSet> sprites(ZefNewSpriteGeometry(m_Flags));
    // One check covers both table arrays and the three new objects, before any of them is used or
    // any member is written.
    if (coords == nullptr || sizes == nullptr || !shape || !root || !sprites)
        return E_OUTOFMEMORY;
    ZefFillSpriteFrameTable(frames, width, height, &coords->x, &sizes->x);
    m_FramesAcross = frames.Across;
    m_FramesDown = frames.Down;
    m_FrameWidth = frames.Width;
    m_FrameHeight = frames.Height;
    m_FrameCount = frames.Count;
    if (m_Flags & kBitmapRenderHint)
        sprites->m_RenderHints = 1;
    shape->m_Name = m_ImageFile;
    shape->SetGeometry(sprites.Get());
    shape->SetShader(font.Get());
    root->m_Name = m_Name;
    // Cannot fail below an array's limit.
    (void)root->AddChild(shape.Get());
    m_Root = root;
    m_Shape = shape;
    // The flags are applied first, so the transparency step gets the shape with the font's depth
    // and blending attributes already chosen.
    m_pShared->ApplyFlags(font.Get(), m_Flags);
    m_pShared->ApplyTransparency(shape.Get());
    m_Loaded = true;
    root->m_Bounds.Radius = kSpriteSetDescriptorNeverCulled;
    shape->m_Bounds.Radius = kSpriteSetDescriptorNeverCulled;
    return S_OK;
}

ZefResult XSpriteSetDescriptor::PostLoad()
{
    if (m_Loaded)
        return S_OK;
    // Load may have failed earlier without stopping the caller; this turns the unset flag into an
    // error that names the image.
    ZefReportErrorF("Failed to load image '%s'\n", m_ImageFile.c_str());
    return E_FAIL;
}

ZefResult XSpriteSetDescriptor::Unload()
{
    // The settings stay behind for a later Load.
    m_Shape.Reset();
    m_Root.Reset();
    m_Loaded = false;
    return S_OK;
}

ZefResult XSpriteSetDescriptor::CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime)
{
    return CreatePooled("sprite set", out, bin, realTime);
}

ZefResult XSpriteSetDescriptor::SetFlag(uint16_t flag, bool on)
{
    // Turning on kBitmapAdditive, bit 4, makes 0x03 into 0x13; turning it off again restores 0x03.
    m_Flags = uint16_t(on ? (m_Flags | flag) : (m_Flags & ~flag));
    // Without a font the new bit is merely recorded, and Load applies it when it builds one.
    if (XTexFont* font = GetFont(); font != nullptr && m_pShared != nullptr)
        m_pShared->ApplyFlags(font, m_Flags);
    return S_OK;
}

ZefResult XSpriteSetDescriptor::SetDepthWrites(bool on)
{
    return SetFlag(kBitmapDepthWrites, on);
}

ZefResult XSpriteSetDescriptor::SetDepthTest(bool on)
{
    return SetFlag(kBitmapDepthTest, on);
}

ZefResult XSpriteSetDescriptor::SetAdditiveBlending(bool on)
{
    return SetFlag(kBitmapAdditive, on);
}

bool XSpriteSetDescriptor::GetDepthWrites()
{
    // Read from the flags, so the answer does not depend on a font being there.
    return (m_Flags & kBitmapDepthWrites) != 0;
}

bool XSpriteSetDescriptor::GetDepthTest()
{
    return (m_Flags & kBitmapDepthTest) != 0;
}

bool XSpriteSetDescriptor::GetAdditiveBlending()
{
    return (m_Flags & kBitmapAdditive) != 0;
}
