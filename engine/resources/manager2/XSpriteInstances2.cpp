/*
 * Turns bitmap and sprite-set records into instances in a scene. For a bitmap, Init takes a slot
 * in a shared set, the setters write that one index in the set's arrays and mark the set changed,
 * and the destructor gives the slot back. A sprite-set instance instead clones the geometry and
 * shader of its record, puts the copies in a shape and hangs that shape under its own root in the
 * scene.
 */
#include "engine/resources/manager2/XSpriteInstances2.h"

#include "engine/resources/instances/ZefSpriteArrays.h"
#include "engine/resources/manager2/XBitmapDescriptor2.h"
#include "engine/resources/manager2/ZefScenes2.h"
#include "engine/scene/actions/XCloneAction.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

namespace {

// Returns a copy with a reference for the caller to own, or null. Null stands for a null source as
// well as a failure, so a caller that must tell them apart has to test the source itself.
XContainer* CloneOf(XContainer* source)
{
    if (source == nullptr)
        return nullptr;
    ZefPtr<XCloneAction> clone(static_cast<XCloneAction*>(XCloneAction::sClass.CreateInstance()));
    if (!clone)
        return nullptr;
    // Configuring an action cannot fail.
    (void)clone->SetCloneMode(XCloneAction::kCloneAll);
    if (ZefFailed(clone->Apply(source)) || clone->GetResult() == nullptr)
        return nullptr;
    XContainer* copy = clone->GetResult();
    copy->AddRef(); // the action lets go of its result
    return copy;
}

} // namespace

// ---------------------------------------------------------------- bitmap instance

XBitmapInstance2::~XBitmapInstance2()
{
    // Disabled and freed at once, so the slot is taken again and no stale sprite is drawn.
    if (m_Sprites && m_Record && m_Record->GetClass()->IsDerivedFrom(&XBitmapDescriptor2::sClass))
        static_cast<XBitmapDescriptor2*>(m_Record.Get())->FreeSlot(m_Sprites.Get(), m_Slot);
    // FreeSlot above needs the set, so it is let go of only now.
    m_Sprites.Reset();
}

XSpriteSet* XBitmapInstance2::Sprites() const
{
    XSpriteSet* set = m_Sprites.Get();
    // The setters index Position, Size and Enable without a test of their own, so a slot past any
    // of these counts yields null. Rotation and Color may be shorter and are tested where they are
    // used.
    return set != nullptr && m_Slot < set->m_Position.GetCount() && m_Slot < set->m_Size.GetCount() &&
                   m_Slot < set->m_Enable.GetCount() && m_Slot < set->m_FrameNumber.GetCount()
               ? set
               : nullptr;
}

ZefResult XBitmapInstance2::Init(XBaseResourceDescriptor2* record, uint8_t scene)
{
    ZefResult r = InitBase(record);
    if (ZefFailed(r))
        return r;
    auto* bitmap = static_cast<XBitmapDescriptor2*>(record);
    const int32_t entry = bitmap->EntryOf(scene);
    if (entry < 0)
        return E_OUTOFMEMORY;
    const int32_t slot = bitmap->TakeSlot(uint32_t(entry));
    if (slot < 0)
        return E_OUTOFMEMORY;
    // Both must be set before the placement calls below, since those reach the sprite through
    // Sprites(). From here on a failing Init still gives the slot back, through the destructor.
    m_Sprites = bitmap->m_SpriteSets[uint32_t(entry)];
    m_Slot = uint32_t(slot);
    // Placing a new instance cannot fail.
    (void)SetPosition(0.0f, 0.0f, 0.0f);
    (void)SetScale(1.0f, 1.0f, 1.0f);
    (void)SetRotation(0.0f, 0.0f, 0.0f);
    // The setters skip a missing set and still return S_OK, so a slot outside the arrays shows up
    // only here.
    XSpriteSet* set = Sprites();
    if (set == nullptr)
        return E_FAIL;
    // The slot may have served an earlier instance, so its colour goes back to 255 in all four
    // channels. A Color array too short for the slot is left alone.
    if (m_Slot < set->m_Color.GetCount())
        set->m_Color.Edit(set->m_Color.GetCount())[m_Slot] = {255, 255, 255, 255};
    ZefSetSpritesEmpty(set, false);
    // Enabled last, once the sprite has its place, size and colour.
    return SetVisible(true, false);
}

ZefResult XBitmapInstance2::SetPosition(float x, float y, float z)
{
    // The base keeps the placement; this one moves the sprite.
    (void)XGraphicalInstance2::SetPosition(x, y, z);
    if (XSpriteSet* set = Sprites()) {
        set->m_Position.Edit(set->m_Position.GetCount())[m_Slot] = {x, y, z};
        ZefMarkSpritesChanged(set);
    }
    return S_OK;
}

ZefResult XBitmapInstance2::SetRotation(float x, float y, float z)
{
    (void)XGraphicalInstance2::SetRotation(x, y, z);
    XSpriteSet* set = Sprites();
    // With no Rotation array a turn of 0 needs no storing. Once the array exists 0 must be written
    // too, or a sprite turned to 1.5 would keep that turn when set back.
    if (set == nullptr || (set->m_Rotation.GetCount() == 0 && z == 0.0f))
        return S_OK;
    // A new array covers the whole set, as long as FrameNumber, so the other sprites get a turn of
    // 0.
    float* turns = set->m_Rotation.GetCount() == 0
                       ? ZefFillSprites<float>(set->m_Rotation, set->m_FrameNumber.GetCount(), 0.0f)
                       : set->m_Rotation.Edit(set->m_Rotation.GetCount());
    if (turns == nullptr || m_Slot >= set->m_Rotation.GetCount())
        return E_OUTOFMEMORY;
    turns[m_Slot] = z;
    ZefMarkSpritesChanged(set);
    return S_OK;
}

ZefResult XBitmapInstance2::SetScale(float x, float y, float z)
{
    (void)XGraphicalInstance2::SetScale(x, y, z);
    if (XSpriteSet* set = Sprites()) {
        // Only x and y size the sprite; z goes no further than the base.
        set->m_Size.Edit(set->m_Size.GetCount())[m_Slot] = {x, y};
        ZefMarkSpritesChanged(set);
    }
    return S_OK;
}

ZefResult XBitmapInstance2::SetVisible(bool visible, bool recursive)
{
    (void)XGraphicalInstance2::SetVisible(visible, recursive);
    if (XSpriteSet* set = Sprites()) {
        set->m_Enable.Edit(set->m_Enable.GetCount())[m_Slot] = visible ? 1 : 0;
        ZefMarkSpritesChanged(set);
    }
    return S_OK;
}

// ---------------------------------------------------------------- sprite-set instance

XSpriteSetInstance2::~XSpriteSetInstance2()
{
    if (m_Root)
        ZefRemoveFromScene2(m_Scene, m_Root.Get());
    m_Shape.Reset();
    m_Shader.Reset();
    m_Geometry.Reset();
}

ZefResult XSpriteSetInstance2::Init(XBaseResourceDescriptor2* record, uint8_t scene)
{
    ZefResult r = InitBase(record);
    if (ZefFailed(r))
        return r;
    m_Scene = scene;
    auto* sprites = static_cast<XSpriteSetDescriptor2*>(record);
    if (sprites->m_Geometry == nullptr)
        return E_FAIL;
    m_Geometry.Attach(CloneOf(sprites->m_Geometry));
    m_Shader.Attach(CloneOf(sprites->m_Shader));
    m_Shape = ZefNewSceneObject<XShape>();
    // A null shader copy is an error only when the record has a shader to copy.
    if (!m_Geometry || !m_Shape || (sprites->m_Shader != nullptr && !m_Shader))
        return E_OUTOFMEMORY;
    m_Shape->SetGeometry(m_Geometry.Get());
    m_Shape->SetShader(m_Shader.Get());
    // Cannot fail below an array's limit.
    (void)m_Root->AddChild(m_Shape.Get());
    // The root enters the scene last, so the failures above leave the scene as it was.
    XBinSelector* root = ZefGetSceneRoot2(scene);
    if (root == nullptr)
        return E_FAIL;
    (void)root->AddChild(m_Root.Get());
    return S_OK;
}
