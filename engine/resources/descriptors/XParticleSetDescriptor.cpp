/*
 * Turns an image into a drawable template: a texture font holding a table of frame coordinates and
 * sizes, used by one shape under a root group. The loaded state is reached in two ways. Load
 * builds the template from the image file, while Read restores the root group from a stream and
 * Adopt then copies the settings of a registered descriptor and finds the shape in that group. The
 * flag setters record their bit in m_Flags and put fresh depth and blending attributes on the font
 * if there is one.
 */
#include "engine/resources/descriptors/XParticleSetDescriptor.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/ZefSpriteFrames.h"
#include "engine/resources/instances/XParticleSetInstance.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/actions/XTransparencyActions.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

namespace {

// Bounding radius for the template group and shape. The particles belong to the instances, so the
// template has no extent of its own to measure.
constexpr float kNeverCulled = 5e10f;

// An attribute shared with every equal one the program holds.
template <class T> ZefPtr<XAttribute> Shared(ZefPtr<T> attribute)
{
    // Fill in the attribute before calling this. The result may be an object that other fonts use
    // as well, so a later change to it would show up there too.
    return ZefPtr<XAttribute>(ZefShareAttribute(attribute.Get()));
}

// Replaces the font's attribute of the same class, or appends it.
void PutAttribute(XTexFont* font, const ZefPtr<XAttribute>& attribute)
{
    // The match is on the exact class, not on a base class. Replacing in place keeps the list from
    // growing when the flags are changed again and again.
    for (uint32_t i = 0; i < font->m_Attributes.GetCount(); ++i)
        if (font->m_Attributes[i] != nullptr && font->m_Attributes[i]->GetClass() == attribute->GetClass()) {
            // Cannot fail below an array's limit.
            (void)font->m_Attributes.Set(i, attribute.Get());
            return;
        }
    (void)font->m_Attributes.Append(attribute.Get());
}

} // namespace

ZEF_IMPLEMENT_CLASS(XParticleSetDescriptor, XBaseResourceDescriptor, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XParticleSetDescriptor)
ZEF_INTERFACE_ENTRY(XParticleSetDescriptor, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XParticleSetDescriptor, XContainer)
ZEF_INTERFACE_ENTRY(XParticleSetDescriptor, XResourceDescriptor)
ZEF_INTERFACE_ENTRY(XParticleSetDescriptor, XParticleSetResource)
ZEF_END_INTERFACE_MAP()

XParticleSetDescriptor::~XParticleSetDescriptor() = default;

ZefInstancePool& XParticleSetDescriptor::Pool()
{
    static ZefInstancePoolOf<XParticleSetInstance> pool;
    return pool;
}

ZefInstancePool* XParticleSetDescriptor::GetPool()
{
    return &Pool();
}

void XParticleSetDescriptor::SetImage(const char* file, uint16_t first, uint16_t second, uint16_t flags)
{
    m_ImageFile = file != nullptr ? file : "";
    // What these two numbers mean depends on kFlagFrameCounts: frame counts when it is set, frame
    // sizes in pixels when it is not. Load settles them as pixel sizes.
    m_First = first;
    m_Second = second;
    m_Flags = flags;
}

ZefResult XParticleSetDescriptor::Write(XObjectOutputStream* stream)
{
    ZefResult r = XBaseResourceDescriptor::Write(stream);
    // The image name, frame numbers and flags of this class are not stored. After a read they come
    // from the registered descriptor through Adopt.
    if (ZefSucceeded(r))
        r = stream->WriteReference(m_Root.Get(), "ParticleSetGroup");
    return r;
}

ZefResult XParticleSetDescriptor::Read(XObjectInputStream* stream)
{
    const ZefResult r = XBaseResourceDescriptor::Read(stream);
    if (ZefFailed(r))
        return r;
    // This fills in the group alone. Adopt has to follow, to find the shape in it and set
    // m_Loaded.
    return ReadOwned(stream, "ParticleSetGroup", true, "particle set", "group", &m_Root);
}

ZefResult XParticleSetDescriptor::Adopt(XResourceDescriptor* registered)
{
    XParticleSetResource* answer = nullptr;
    if (registered == nullptr ||
        ZefFailed(registered->QueryInterface(XParticleSetResource::kIid, reinterpret_cast<void**>(&answer))))
        return E_INVALIDARG;
    // The cast relies on XParticleSetDescriptor being the class behind the interface. A second
    // class answering to XParticleSetResource would break it.
    const auto* source = static_cast<XParticleSetDescriptor*>(answer);
    m_DefaultBin = source->m_DefaultBin;
    m_ImageFile = source->m_ImageFile;
    m_First = source->m_First;
    m_Second = source->m_Second;
    m_FrameCount = source->m_FrameCount;
    m_Flags = source->m_Flags;
    // Gives back the reference QueryInterface added. It comes after the last use of source, which
    // points into the same object.
    answer->Release();
    // The shape comes from this descriptor's own group, so Read must have run before. If there is
    // none, the settings above have been copied but m_Loaded is not set.
    m_Shape = FirstShapeChild(m_Root.Get());
    if (!m_Shape)
        return E_FAIL;
    m_Loaded = true;
    return S_OK;
}

ZefResult XParticleSetDescriptor::Load()
{
    // A loaded descriptor is not rebuilt in place; call Unload first.
    if (m_Loaded)
        return E_FAIL;
    ZefPtr<XImage> image;
    // Checked below.
    if (XResourceManager* files = ZefGetResourceManager())
        (void)files->GetImage(m_ImageFile.c_str(), image.Put());
    ZefSpriteFrames frames;
    // A missing resource manager, a missing image and numbers that yield no frames all end here
    // with the same message.
    if (!image || ZefFailed(ZefComputeSpriteFrames(image->m_Width, image->m_Height, m_First, m_Second,
                                                   (m_Flags & kFlagFrameCounts) != 0, &frames))) {
        ZefReportErrorF("Failed to load image : %s(RES=%s\n", m_ImageFile.c_str(), m_Name.c_str());
        return E_FAIL;
    }
    ZefPtr<XTexFont> font(ZefNewSceneObject<XTexFont>());
    ZefPtr<XOglTextureMap> map(ZefNewSceneObject<XOglTextureMap>());
    ZefPtr<XShape> shape(ZefNewSceneObject<XShape>());
    ZefPtr<XParticleSet> particles(ZefNewSceneObject<XParticleSet>());
    ZefPtr<XGroup> root(ZefNewSceneObject<XGroup>());
    ZefPtr<XLightingEnable> lighting(ZefNewSceneObject<XLightingEnable>());
    ZefPtr<XAlphaTest> alpha(ZefNewSceneObject<XAlphaTest>());
    ZefPtr<XCullFace> cull(ZefNewSceneObject<XCullFace>());
    // No member has been changed up to this point, so running out of memory leaves the descriptor
    // as it was and the local pointers free what was made.
    if (!font || !map || !shape || !particles || !root || !lighting || !alpha || !cull)
        return E_OUTOFMEMORY;
    font->m_Name = m_ImageFile;
    map->SetTexture(image.Get());
    map->m_Enable = true;
    map->m_Blend = 1;
    map->m_MagFilter = 3;
    map->m_MinFilter = 3;
    // Cannot fail below an array's limit.
    (void)font->m_TextureStages.Append(map.Get());
    // Lighting, alpha test and culling are the same whatever the flags say, so they are set once
    // here. Depth and blending follow the flags and are left to ApplyFlagAttributes.
    lighting->m_Enable = false;
    alpha->m_CompareFunction = 4;
    alpha->m_Enable = true;
    alpha->m_RefValue = 0.0f;
    cull->m_CullMode = 0;
    PutAttribute(font.Get(), Shared(lighting));
    PutAttribute(font.Get(), Shared(alpha));
    PutAttribute(font.Get(), Shared(cull));
    shape->m_Name = m_ImageFile;
    shape->SetGeometry(particles.Get());
    shape->SetShader(font.Get());

    // From here on the numbers are frame sizes in pixels.
    m_First = frames.Width;
    m_Second = frames.Height;
    // The bit must go together with the change to pixel sizes: flags 0x33 become 0x13. If it
    // stayed, a Load after Unload would read the stored pixel sizes as frame counts.
    m_Flags = uint16_t(m_Flags & ~kFlagFrameCounts);
    m_FrameCount = uint8_t(frames.Count);
    ZefVec2f* coords = font->m_CharCoords.Edit(frames.Count);
    ZefVec2f* sizes = font->m_CharSizes.Edit(frames.Count);
    // The table is filled through plain float pointers, which relies on the vectors lying in
    // memory as consecutive x, y pairs.
    ZefFillSpriteFrameTable(frames, image->m_Width, image->m_Height, &coords->x, &sizes->x);

    ZefPtr<XUpdateTransparencyAction> update(
        static_cast<XUpdateTransparencyAction*>(XUpdateTransparencyAction::sClass.CreateInstance()));
    ZefPtr<XInitTransparencyAction> init(
        static_cast<XInitTransparencyAction*>(XInitTransparencyAction::sClass.CreateInstance()));
    // A transparency mark it cannot set leaves the shape as it was.
    if (update)
        (void)update->Apply(shape.Get());
    if (init)
        (void)init->Apply(shape.Get());

    root->m_Name = m_Name;
    // Cannot fail below an array's limit.
    (void)root->AddChild(shape.Get());
    m_Root = root;
    m_Shape = shape;
    m_Loaded = true;
    // Must come after m_Shape is set, because it reaches the font through the shape and does
    // nothing without one.
    ApplyFlagAttributes();
    root->m_Bounds.Radius = kNeverCulled;
    shape->m_Bounds.Radius = kNeverCulled;
    return S_OK;
}

ZefResult XParticleSetDescriptor::Unload()
{
    // The image name, frame sizes and flags are kept, so Load can build the template again.
    m_Shape.Reset();
    m_Root.Reset();
    m_Loaded = false;
    return S_OK;
}

ZefResult XParticleSetDescriptor::CreateInstance(XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime)
{
    return CreatePooled("particle set", out, bin, realTime);
}

void XParticleSetDescriptor::ApplyFlagAttributes()
{
    // Before loading there is no font to change. The choice waits in m_Flags until Load calls this
    // again.
    if (!m_Shape || m_Shape->m_Shader == nullptr || !m_Shape->m_Shader->GetClass()->IsDerivedFrom(&XTexFont::sClass))
        return;
    auto* font = static_cast<XTexFont*>(m_Shape->m_Shader);
    // New objects are made for each change instead of editing those on the font, since the ones
    // there may be shared with other fonts.
    ZefPtr<XDepthTest> depth(ZefNewSceneObject<XDepthTest>());
    ZefPtr<XZBufferWriteEnable> writes(ZefNewSceneObject<XZBufferWriteEnable>());
    ZefPtr<XBlendModeGL> blend(ZefNewSceneObject<XBlendModeGL>());
    if (!depth || !writes || !blend)
        return;
    // The test stays enabled either way and the flag just picks the comparison. Flags 0x12, for
    // example, give comparison 3, depth writes off and destination factor 1.
    depth->m_CompareFunction = (m_Flags & kFlagDepthTest) ? 3 : 7;
    depth->m_Enable = true;
    writes->m_Enable = (m_Flags & kFlagDepthWrites) != 0;
    blend->m_SourceFactor = 6;
    blend->m_DestFactor = (m_Flags & kFlagAdditive) ? 1 : 7;
    PutAttribute(font, Shared(depth));
    PutAttribute(font, Shared(writes));
    PutAttribute(font, Shared(blend));
}

ZefResult XParticleSetDescriptor::SetFlag(uint16_t flag, bool on)
{
    // Clearing kFlagDepthTest in 0x03 leaves 0x01. The cast is there because the operators work on
    // int.
    m_Flags = uint16_t(on ? (m_Flags | flag) : (m_Flags & ~flag));
    ApplyFlagAttributes();
    return S_OK;
}

ZefResult XParticleSetDescriptor::SetDepthWrites(bool on)
{
    return SetFlag(kFlagDepthWrites, on);
}

ZefResult XParticleSetDescriptor::SetDepthTest(bool on)
{
    return SetFlag(kFlagDepthTest, on);
}

ZefResult XParticleSetDescriptor::SetAdditiveBlending(bool on)
{
    return SetFlag(kFlagAdditive, on);
}

bool XParticleSetDescriptor::GetDepthWrites()
{
    // The getters answer from the stored flags, not from the font, so they also work before
    // loading.
    return (m_Flags & kFlagDepthWrites) != 0;
}

bool XParticleSetDescriptor::GetDepthTest()
{
    return (m_Flags & kFlagDepthTest) != 0;
}

bool XParticleSetDescriptor::GetAdditiveBlending()
{
    return (m_Flags & kFlagAdditive) != 0;
}
