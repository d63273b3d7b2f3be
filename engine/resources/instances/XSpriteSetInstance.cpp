/*
 * Builds a sprite shape from the resource's template and hands out raw pointers into its sprite
 * and font arrays. Frame numbers, positions and enables are sized together, and the length of the
 * frame numbers serves as the sprite count. Rotations, sizes and colours stay empty until they are
 * first asked for. SetSpriteCount has to give a count before the sprite getters return anything,
 * and pointers taken before a change of count must be fetched again.
 */
#include "engine/resources/instances/XSpriteSetInstance.h"

#include "engine/resources/instances/XSpriteSetResource.h"
#include "engine/resources/instances/ZefSpriteArrays.h"
#include "engine/resources/instances/ZefTemplateShapes.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/graph/XShape.h"

namespace {

// An empty set of the template's class: billboard, plane-aligned or plain.
XSpriteSet* NewSetLike(XContainer* geometry)
{
    // A null geometry, or one derived from neither class tested here, ends in the plain set.
    if (geometry != nullptr && geometry->GetClass()->IsDerivedFrom(&XBillboardSpriteSet::sClass))
        return ZefNewSceneObject<XBillboardSpriteSet>();
    if (geometry != nullptr && geometry->GetClass()->IsDerivedFrom(&XPlaneAlignedSpriteSet::sClass))
        return ZefNewSceneObject<XPlaneAlignedSpriteSet>();
    return ZefNewSceneObject<XSpriteSet>();
}

// The writable optional array, created at the sprite count when empty.
template <class T> T* Optional(XSpriteSet* set, MFieldArray<T>& array, const T& fill)
{
    // The count comes from the frame numbers because an optional array may still be empty.
    const uint32_t sprites = set->m_FrameNumber.GetCount();
    if (sprites == 0)
        return nullptr;
    // The first request fills the whole array: with 8 sprites, GetSizes creates eight entries of
    // {1, 1}. Later requests edit the array at its present length and do not apply the fill again.
    T* data = array.GetCount() == 0 ? ZefFillSprites<T>(array, sprites, fill) : array.Edit(array.GetCount());
    // The mark is set when the pointer is handed out, before the caller writes. A caller that
    // keeps the pointer and writes later has to ask again to have that change marked.
    if (data != nullptr)
        ZefMarkSpritesChanged(set);
    return data;
}

// Unlike Optional, this creates nothing: the arrays it serves get their entries in SetSpriteCount,
// so an empty one gives null.
template <class T> T* Writable(XSpriteSet* set, MFieldArray<T>& array)
{
    if (array.GetCount() == 0)
        return nullptr;
    T* data = array.Edit(array.GetCount());
    if (data != nullptr)
        ZefMarkSpritesChanged(set);
    return data;
}

} // namespace

ZefResult XSpriteSetInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    // The base keeps the bin and flags; its E_NOTIMPL only says it builds nothing.
    (void)XGraphicalInstance::Init(descriptor, bin, realTime);
    if (descriptor == nullptr)
        return E_INVALIDARG;
    XShape* shape = ZefTemplateShapeOf<XSpriteSetResource>(descriptor);
    if (shape == nullptr)
        return E_FAIL;
    m_Shape = static_cast<XShape*>(XContainer::Clone(shape));
    // The template's geometry decides only the class of the new set; its sprites are not taken
    // over.
    ZefPtr<XSpriteSet> sprites(NewSetLike(shape->m_Geometry));
    if (!m_Shape || !sprites)
        return E_OUTOFMEMORY;
    // The set has no sprites until SetSpriteCount is called, so it starts out marked empty.
    ZefSetSpritesEmpty(sprites.Get(), true);
    m_Shape->SetGeometry(sprites.Get());
    if (const ZefResult r = ZefGivePrivateFont(m_Shape.Get(), shape); ZefFailed(r))
        return r;
    return BuildRoot(descriptor, nullptr, m_Shape.Get());
}

ZefResult XSpriteSetInstance::OnFinalRelease()
{
    const ZefResult result = ReleaseSubgraph();
    m_Shape.Reset();
    // Handing the instance back to its descriptor cannot fail.
    if (m_pDescriptor != nullptr)
        (void)m_pDescriptor->ReleaseInstance(this);
    return result;
}

XSpriteSet* XSpriteSetInstance::GetSprites() const
{
    // The class is checked before the cast, so callers need only test for null. That covers a
    // missing shape, as after the final release, missing geometry and geometry of another kind.
    if (!m_Shape || m_Shape->m_Geometry == nullptr ||
        !m_Shape->m_Geometry->GetClass()->IsDerivedFrom(&XSpriteSet::sClass))
        return nullptr;
    return static_cast<XSpriteSet*>(m_Shape->m_Geometry);
}

XTexFont* XSpriteSetInstance::GetFont() const
{
    if (!m_Shape || m_Shape->m_Shader == nullptr || !m_Shape->m_Shader->GetClass()->IsDerivedFrom(&XTexFont::sClass))
        return nullptr;
    return static_cast<XTexFont*>(m_Shape->m_Shader);
}

uint32_t XSpriteSetInstance::GetSpriteCount() const
{
    XSpriteSet* set = GetSprites();
    return set != nullptr ? set->m_FrameNumber.GetCount() : 0;
}

ZefResult XSpriteSetInstance::SetSpriteCount(uint32_t count)
{
    XSpriteSet* set = GetSprites();
    if (set == nullptr)
        return E_FAIL;
    // An unchanged count leaves the sprites as they are, so calling this with the same number does
    // not reset them.
    if (count == set->m_FrameNumber.GetCount())
        return S_OK;
    // The old contents are discarded even when the set grows: going from 4 to 6 sprites puts all
    // six at frame 0 and the origin, enabled.
    uint8_t* frames = set->m_FrameNumber.Edit(count, kMFieldDiscard);
    XVector3* positions = set->m_Position.Edit(count, kMFieldDiscard);
    uint8_t* enables = set->m_Enable.Edit(count, kMFieldDiscard);
    // Optional creates entries only in an empty array, so these are emptied here. Otherwise 4 old
    // rotations would remain beside 6 sprites.
    set->m_Rotation.Edit(0, kMFieldDiscard | kMFieldFreeEmpty);
    set->m_Size.Edit(0, kMFieldDiscard | kMFieldFreeEmpty);
    set->m_Color.Edit(0, kMFieldDiscard | kMFieldFreeEmpty);
    // Null pointers count as failure only for a non-zero count. If one array cannot be had, all
    // three are emptied, so their lengths agree and the sprite count reads 0.
    if (count != 0 && (frames == nullptr || positions == nullptr || enables == nullptr)) {
        set->m_FrameNumber.Edit(0, kMFieldDiscard | kMFieldFreeEmpty);
        set->m_Position.Edit(0, kMFieldDiscard | kMFieldFreeEmpty);
        set->m_Enable.Edit(0, kMFieldDiscard | kMFieldFreeEmpty);
        ZefSetSpritesEmpty(set, true);
        ZefMarkSpritesChanged(set);
        return E_OUTOFMEMORY;
    }
    for (uint32_t i = 0; i < count; ++i) {
        frames[i] = 0;
        positions[i] = {0.0f, 0.0f, 0.0f};
        enables[i] = 1;
    }
    ZefSetSpritesEmpty(set, count == 0);
    ZefMarkSpritesChanged(set);
    return S_OK;
}

ZefResult XSpriteSetInstance::SetFrameCount(uint32_t count)
{
    XTexFont* font = GetFont();
    if (font == nullptr)
        return E_FAIL;
    // No discard flag is given here, unlike for the sprite arrays, and nothing is filled in. The
    // caller writes the entries through GetFrameCoords and GetFrameSizes.
    if ((font->m_CharCoords.Edit(count) == nullptr || font->m_CharSizes.Edit(count) == nullptr) && count != 0)
        return E_OUTOFMEMORY;
    return S_OK;
}

uint32_t XSpriteSetInstance::GetFrameCount()
{
    XTexFont* font = GetFont();
    return font != nullptr ? font->m_CharCoords.GetCount() : 0;
}

XVector3* XSpriteSetInstance::GetPositions()
{
    XSpriteSet* set = GetSprites();
    return set != nullptr ? Writable(set, set->m_Position) : nullptr;
}

float* XSpriteSetInstance::GetRotations()
{
    XSpriteSet* set = GetSprites();
    return set != nullptr ? Optional<float>(set, set->m_Rotation, 0.0f) : nullptr;
}

ZefVec2f* XSpriteSetInstance::GetSizes()
{
    XSpriteSet* set = GetSprites();
    return set != nullptr ? Optional<ZefVec2f>(set, set->m_Size, {1.0f, 1.0f}) : nullptr;
}

uint8_t* XSpriteSetInstance::GetEnables()
{
    XSpriteSet* set = GetSprites();
    return set != nullptr ? Writable(set, set->m_Enable) : nullptr;
}

ZefColor4ub* XSpriteSetInstance::GetColors()
{
    XSpriteSet* set = GetSprites();
    return set != nullptr ? Optional<ZefColor4ub>(set, set->m_Color, {255, 255, 255, 255}) : nullptr;
}

uint8_t* XSpriteSetInstance::GetFrames()
{
    XSpriteSet* set = GetSprites();
    return set != nullptr ? Writable(set, set->m_FrameNumber) : nullptr;
}

ZefVec2f* XSpriteSetInstance::GetFrameCoords()
{
    XTexFont* font = GetFont();
    if (font == nullptr || font->m_CharCoords.GetCount() == 0)
        return nullptr;
    // These tables belong to the font, so the font is marked as modified and not the sprite set.
    ZefMarkModified(font);
    return font->m_CharCoords.Edit(font->m_CharCoords.GetCount());
}

ZefVec2f* XSpriteSetInstance::GetFrameSizes()
{
    XTexFont* font = GetFont();
    if (font == nullptr || font->m_CharSizes.GetCount() == 0)
        return nullptr;
    ZefMarkModified(font);
    return font->m_CharSizes.Edit(font->m_CharSizes.GetCount());
}

ZefResult XSpriteSetInstance::SetPlaneAxes(const XVector3& xAxis, const XVector3& yAxis)
{
    XSpriteSet* set = GetSprites();
    // Billboard and plain sets have no plane axes here and are refused unchanged.
    if (set == nullptr || !set->GetClass()->IsDerivedFrom(&XPlaneAlignedSpriteSet::sClass))
        return E_FAIL;
    auto* plane = static_cast<XPlaneAlignedSpriteSet*>(set);
    // The axes are stored as given, neither normalised nor checked for being perpendicular.
    plane->m_PlaneXAxis = xAxis;
    plane->m_PlaneYAxis = yAxis;
    ZefMarkSpritesChanged(set);
    return S_OK;
}
