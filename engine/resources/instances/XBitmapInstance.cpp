/*
 * Each instance drives one index, m_Slot, across the parallel arrays of a sprite set that other
 * instances write to as well. Init claims that index from the resource's slot bitmap, growing the
 * arrays when no slot is free, and fills in starting values. Later changes fetch the set through
 * Sprites(), write the one element and mark the set changed, because the set is what gets drawn.
 * OnFinalRelease switches the element off and gives the slot back for the next Init to reuse.
 */
#include "engine/resources/instances/XBitmapInstance.h"

#include "engine/resources/instances/SlotBitmap.h"
#include "engine/resources/instances/XBitmapResource.h"
#include "engine/resources/instances/ZefSpriteArrays.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XShape.h"

#include <cmath>

namespace {

constexpr ZefColor4ub kOpaqueWhite = {255, 255, 255, 255};

// The resource's bitmap answer; null for another kind. The caller releases it.
XBitmapResource* BitmapOf(XResourceDescriptor* descriptor)
{
    XBitmapResource* resource = nullptr;
    if (descriptor == nullptr ||
        ZefFailed(descriptor->QueryInterface(XBitmapResource::kIid, reinterpret_cast<void**>(&resource))))
        return nullptr;
    return resource;
}

// Every array of the set holding one more sprite; Rotation and Color only when they exist.
bool GrowByOne(XSpriteSet* set)
{
    // The frame number array sets the length for the whole set. Rotation and Color may stay empty
    // until ApplyRotation or SetColor first needs them, so an empty one is left empty here instead
    // of being created.
    const uint32_t n = set->m_FrameNumber.GetCount() + 1;
    if (ZefFillSprites<uint8_t>(set->m_FrameNumber, n, 0) == nullptr ||
        ZefFillSprites<XVector3>(set->m_Position, n, {0.0f, 0.0f, 0.0f}) == nullptr ||
        ZefFillSprites<uint8_t>(set->m_Enable, n, 0) == nullptr ||
        ZefFillSprites<ZefVec2f>(set->m_Size, n, {0.0f, 0.0f}) == nullptr)
        return false;
    if (set->m_Rotation.GetCount() != 0 && ZefFillSprites<float>(set->m_Rotation, n, 0.0f) == nullptr)
        return false;
    if (set->m_Color.GetCount() != 0 && ZefFillSprites<ZefColor4ub>(set->m_Color, n, kOpaqueWhite) == nullptr)
        return false;
    return true;
}

} // namespace

XBitmapInstance::XBitmapInstance() = default;

XBitmapInstance::~XBitmapInstance() = default;

XSpriteSet* XBitmapInstance::Sprites() const
{
    // The class check must come before the cast, since a shape can carry other geometry. Rotation
    // and Color are not covered by the range test below, so code that writes them checks their
    // length itself.
    if (!m_Shape || m_Shape->m_Geometry == nullptr ||
        !m_Shape->m_Geometry->GetClass()->IsDerivedFrom(&XSpriteSet::sClass))
        return nullptr;
    auto* set = static_cast<XSpriteSet*>(m_Shape->m_Geometry);
    // A slot past the arrays (they were replaced under the instance) is never written.
    return m_Slot < set->m_FrameNumber.GetCount() && m_Slot < set->m_Position.GetCount() &&
                   m_Slot < set->m_Enable.GetCount() && m_Slot < set->m_Size.GetCount()
               ? set
               : nullptr;
}

ZefResult XBitmapInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    // The base keeps the bin and flags; its E_NOTIMPL only says it builds nothing.
    (void)XGraphicalInstanceCore::Init(descriptor, bin, realTime);
    XBitmapResource* resource = BitmapOf(descriptor);
    if (resource == nullptr)
        return E_INVALIDARG;
    // Taking the new reference before dropping the old one keeps the descriptor alive when Init is
    // called again with the same one.
    descriptor->AddRef();
    if (m_pDescriptor != nullptr)
        m_pDescriptor->Release();
    m_pDescriptor = descriptor;
    XShape* shape = resource->GetShape(bin);
    SlotBitmap* slots = shape != nullptr ? resource->GetSlots(shape) : nullptr;
    // Half extents, computed in floating point so odd sizes keep their half: a 33 by 32 frame
    // gives 16.5 and 16.
    const float halfWidth = float(resource->GetSpriteWidth()) / 2.0f;
    const float halfHeight = float(resource->GetSpriteHeight()) / 2.0f;
    // Everything needed from the resource has been read by now, so the early returns below have no
    // reference to give back.
    resource->Release();
    if (shape == nullptr || slots == nullptr || shape->m_Geometry == nullptr ||
        !shape->m_Geometry->GetClass()->IsDerivedFrom(&XSpriteSet::sClass))
        return E_FAIL;
    auto* set = static_cast<XSpriteSet*>(shape->m_Geometry);

    // A negative result means that every slot is taken, which leads to growth further down.
    int32_t slot = slots->FindFirst(false);
    if (slot >= 0 && uint32_t(slot) >= set->m_FrameNumber.GetCount())
        return E_FAIL; // the bitmap and the arrays disagree: never write past the arrays
    if (slot < 0) {
        // Bitmap and arrays must have equal lengths, so that the appended bit and the new sprite
        // get the same index: with 4 of each, both become number 4. The arrays grow first, so a
        // failed growth adds no bit. Growth is refused once the count reaches 65535.
        if (slots->GetCount() != set->m_FrameNumber.GetCount() || slots->GetCount() >= 0xFFFF || !GrowByOne(set))
            return E_OUTOFMEMORY;
        slot = int32_t(slots->Append(true));
    } else {
        slots->Set(uint32_t(slot), true);
    }
    m_Slot = uint32_t(slot);
    // Sprites() reads m_Slot and m_Shape, so both are set before it is used as the final check. If
    // it fails, the slot is freed again and the shape dropped, which makes later Apply calls
    // return E_FAIL.
    m_Shape = shape;
    if (Sprites() == nullptr) {
        slots->Set(m_Slot, false);
        m_Shape.Reset();
        return E_FAIL;
    }
    ZefSetSpritesEmpty(set, false);
    // A reused slot still holds its previous owner's values, so each array that reaches the slot
    // is reset.
    set->m_FrameNumber.Edit(set->m_FrameNumber.GetCount())[m_Slot] = 0;
    set->m_Position.Edit(set->m_Position.GetCount())[m_Slot] = {0.0f, 0.0f, 0.0f};
    set->m_Enable.Edit(set->m_Enable.GetCount())[m_Slot] = 1;
    if (m_Slot < set->m_Rotation.GetCount())
        set->m_Rotation.Edit(set->m_Rotation.GetCount())[m_Slot] = 0.0f;
    if (m_Slot < set->m_Color.GetCount())
        set->m_Color.Edit(set->m_Color.GetCount())[m_Slot] = kOpaqueWhite;
    set->m_Size.Edit(set->m_Size.GetCount())[m_Slot] = {halfWidth, halfHeight};
    ZefMarkSpritesChanged(set);

    // The scale is the half size itself, not a factor on it: a 64 by 32 frame starts at {32, 16,
    // 0}, and ApplyScale replaces these numbers outright.
    m_Scale = {halfWidth, halfHeight, 0.0f};
    m_Position = {0.0f, 0.0f, 0.0f};
    m_Rotation = {0.0f, 0.0f, 0.0f};
    m_Flags |= kFlagVisible;
    m_pParent = nullptr;
    // Colour and frame must match what was just written to the sprite, because SetColor and
    // SetFrame skip the write when the value equals the stored one.
    m_Colour = kOpaqueWhite;
    m_Frame = 0;
    return S_OK;
}

ZefResult XBitmapInstance::OnFinalRelease()
{
    const ZefResult result = ResetCore();
    // The sprite is disabled while m_Shape is still set, since Sprites() returns null without it.
    if (XSpriteSet* set = Sprites()) {
        set->m_Enable.Edit(set->m_Enable.GetCount())[m_Slot] = 0;
        ZefMarkSpritesChanged(set);
    }
    // The local pointer keeps the shape alive while the resource uses it to look up the slot
    // bitmap.
    ZefPtr<XShape> shape = std::move(m_Shape);
    if (shape) {
        if (XBitmapResource* resource = BitmapOf(m_pDescriptor)) {
            if (SlotBitmap* slots = resource->GetSlots(shape.Get())) {
                slots->Set(m_Slot, false);
                // No set bit left means this was the last sprite in use, so the whole set is
                // marked empty; Init clears that mark when it claims a slot.
                if (slots->FindFirst(true) < 0 && shape->m_Geometry != nullptr &&
                    shape->m_Geometry->GetClass()->IsDerivedFrom(&XSpriteSet::sClass))
                    ZefSetSpritesEmpty(static_cast<XSpriteSet*>(shape->m_Geometry), true);
            }
            resource->Release();
        }
    }
    shape.Reset();
    m_Flags = uint8_t(m_Flags & ~kFlagVisible);
    // Handing the instance back to its descriptor cannot fail.
    if (m_pDescriptor != nullptr)
        (void)m_pDescriptor->ReleaseInstance(this);
    // Only a local is read after ReleaseInstance, so the return does not depend on the instance
    // still existing.
    return result;
}

ZefResult XBitmapInstance::ApplyPosition(const XVector3& position)
{
    XSpriteSet* set = Sprites();
    if (set == nullptr)
        return E_FAIL;
    set->m_Position.Edit(set->m_Position.GetCount())[m_Slot] = position;
    ZefMarkSpritesChanged(set);
    return S_OK;
}

ZefResult XBitmapInstance::ApplyRotation(const XVector3& rotation)
{
    XSpriteSet* set = Sprites();
    if (set == nullptr)
        return E_FAIL;
    const uint32_t count = set->m_FrameNumber.GetCount();
    // The first rotation on the set creates the array with zero for all sprites, so the others
    // stay unturned.
    float* turns = set->m_Rotation.GetCount() == 0 ? ZefFillSprites<float>(set->m_Rotation, count, 0.0f)
                                                   : set->m_Rotation.Edit(set->m_Rotation.GetCount());
    if (turns == nullptr || m_Slot >= set->m_Rotation.GetCount())
        return E_FAIL;
    // A flat sprite can only turn in its plane, so x and y are dropped.
    turns[m_Slot] = rotation.z;
    ZefMarkSpritesChanged(set);
    return S_OK;
}

ZefResult XBitmapInstance::ApplyMatrix(const XMatrix43& matrix)
{
    // The rotation part's images of the unit x and y axes.
    const XVector3 a = {matrix.R.m[0][0], matrix.R.m[0][1], matrix.R.m[0][2]};
    const XVector3 b = {matrix.R.m[1][0], matrix.R.m[1][1], matrix.R.m[1][2]};
    // The sign tells whether the matrix mirrors in the xy plane: axes (1,0) and (0,1) give 1,
    // while (1,0) and (0,-1) give -1 and a negative height below.
    const float cross = a.x * b.y - a.y * b.x;
    // An x axis without any extent in the xy plane has no angle to take, so the sprite shrinks to
    // nothing and keeps its position and turn.
    if (a.x == 0.0f && a.y == 0.0f)
        return ApplyScale({0.0f, 0.0f, 0.0f});
    // A zero a.x would divide by zero, so it is given a quarter turn directly. Elsewhere atan only
    // covers the right half plane, and pi is added for the left: a = (-1, 1) gives -pi/4 + pi =
    // 3pi/4.
    float turn;
    if (a.x == 0.0f)
        turn = a.y > 0.0f ? float(M_PI / 2) : float(-M_PI / 2);
    else
        turn = std::atan(a.y / a.x) + (a.x < 0.0f ? float(M_PI) : 0.0f);
    ZefResult r = ApplyRotation({0.0f, 0.0f, -turn});
    if (ZefSucceeded(r))
        r = ApplyPosition(matrix.T);
    if (ZefSucceeded(r)) {
        // The lengths include z, so a tilted axis is not foreshortened: (3, 0, 4) gives 5.
        const float lengthA = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        const float lengthB = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
        r = ApplyScale({lengthA, cross > 0.0f ? lengthB : -lengthB, 0.0f});
    }
    return r;
}

ZefResult XBitmapInstance::ApplyScale(const XVector3& scale)
{
    XSpriteSet* set = Sprites();
    if (set == nullptr)
        return E_FAIL;
    set->m_Size.Edit(set->m_Size.GetCount())[m_Slot] = {scale.x, scale.y};
    ZefMarkSpritesChanged(set);
    return S_OK;
}

ZefResult XBitmapInstance::ApplyVisible(bool visible)
{
    XSpriteSet* set = Sprites();
    if (set == nullptr)
        return E_FAIL;
    // Hiding only clears the enable flag; the slot stays claimed, so no other instance can take
    // it.
    set->m_Enable.Edit(set->m_Enable.GetCount())[m_Slot] = visible ? 1 : 0;
    ZefMarkSpritesChanged(set);
    return S_OK;
}

ZefResult XBitmapInstance::SetColor(const ZefColor4ub& colour)
{
    // An unchanged colour returns before the set is touched, so setting white on a new instance
    // never creates the Color array.
    if (colour.r == m_Colour.r && colour.g == m_Colour.g && colour.b == m_Colour.b && colour.a == m_Colour.a)
        return S_OK;
    m_Colour = colour;
    XSpriteSet* set = Sprites();
    if (set == nullptr)
        return E_FAIL;
    // The other sprites are filled with opaque white, the colour their instances started with.
    ZefColor4ub* colours = set->m_Color.GetCount() == 0
                               ? ZefFillSprites<ZefColor4ub>(set->m_Color, set->m_FrameNumber.GetCount(), kOpaqueWhite)
                               : set->m_Color.Edit(set->m_Color.GetCount());
    if (colours == nullptr || m_Slot >= set->m_Color.GetCount())
        return E_FAIL;
    colours[m_Slot] = colour;
    ZefMarkSpritesChanged(set);
    return S_OK;
}

ZefResult XBitmapInstance::SetFrame(uint8_t frame)
{
    if (frame == m_Frame)
        return S_OK;
    m_Frame = frame;
    XSpriteSet* set = Sprites();
    if (set == nullptr)
        return E_FAIL;
    set->m_FrameNumber.Edit(set->m_FrameNumber.GetCount())[m_Slot] = frame;
    ZefMarkSpritesChanged(set);
    return S_OK;
}

XContainer* XBitmapInstance::GetTexture()
{
    if (!m_Shape || m_Shape->m_Shader == nullptr ||
        !m_Shape->m_Shader->GetClass()->IsDerivedFrom(&XSimpleShader::sClass))
        return nullptr;
    auto* shader = static_cast<XSimpleShader*>(m_Shape->m_Shader);
    return shader->m_TextureStages.GetCount() != 0 ? shader->m_TextureStages[0] : nullptr;
}
