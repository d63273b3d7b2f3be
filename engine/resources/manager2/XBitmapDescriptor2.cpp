/*
 * Lets many bitmap instances share one sprite set and one shape per scene. EntryOf finds or builds
 * a scene's entry, TakeSlot reserves a sprite in it and FreeSlot gives it back, with a bitmap per
 * entry recording which sprites are taken. Four parallel lists, two of them schema fields and two
 * private vectors, describe the entries by common index, so they must grow together. The derived
 * kinds change only what CreateInstance makes.
 */
#include "engine/resources/manager2/XBitmapDescriptor2.h"

#include "engine/resources/instances/ZefSpriteArrays.h"
#include "engine/resources/manager2/XSpriteInstances2.h"
#include "engine/resources/manager2/ZefScenes2.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XShape.h"

#include <algorithm>

namespace {

const XContainerRefInfo kFontClass = {"XTexFont", {nullptr, nullptr}};
const XContainerRefInfo kSpriteSetClass = {"XSpriteSet", {nullptr, nullptr}};
const XContainerRefInfo kShapeClass = {"XShape", {nullptr, nullptr}};

} // namespace

ZEF_IMPLEMENT_CLASS(XBitmapDescriptor2, XBaseResourceDescriptor2, .Schema = true)

ZefResult XBitmapDescriptor2::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XBitmapDescriptor2, m_Shader, "Shader", XVT_Container, 0, &kFontClass, nullptr));
    // Transient, as the sets and shapes are built at run time by EntryOf.
    cls->AddMField(XFieldDescriptor{
        "SpriteSets", ZefFieldWord(ZEF_FIELD_OFFSET(XBitmapDescriptor2, m_SpriteSets), kFieldArray | kFieldTransient),
        &XVT_Container, &kSpriteSetClass, nullptr});
    cls->AddMField(XFieldDescriptor{
        "Shapes", ZefFieldWord(ZEF_FIELD_OFFSET(XBitmapDescriptor2, m_Shapes), kFieldArray | kFieldTransient),
        &XVT_Container, &kShapeClass, nullptr});
    return cls->FinishSchema();
}

XBitmapDescriptor2::~XBitmapDescriptor2()
{
    ZefReplaceRef(m_Shader, nullptr);
}

int32_t XBitmapDescriptor2::EntryOf(uint8_t scene)
{
    // The transient lists may have been copied or cleared under the runtime ones: trust only
    // entries present in all of them.
    const uint32_t entries = std::min<uint32_t>(
        {uint32_t(m_Scenes.size()), m_SpriteSets.GetCount(), m_Shapes.GetCount(), uint32_t(m_Slots.size())});
    // An entry whose set or shape is null is passed over even if its scene matches.
    for (uint32_t i = 0; i < entries; ++i)
        if (m_Scenes[i] == scene && m_SpriteSets[i] != nullptr && m_Shapes[i] != nullptr)
            return int32_t(i);
    // Appending to lists of unequal length would pair a set with another entry's shape. With two
    // scenes but one sprite set, only entry 0 is searched and a new scene gets -1.
    if (m_Scenes.size() != m_SpriteSets.GetCount() || m_Scenes.size() != m_Shapes.GetCount())
        return -1;
    ZefPtr<XSpriteSet> sprites(ZefNewSceneObject<XSpriteSet>());
    ZefPtr<XShape> shape(ZefNewSceneObject<XShape>());
    if (!sprites || !shape)
        return -1;
    shape->SetGeometry(sprites.Get());
    shape->SetShader(m_Shader);
    if (ZefFailed(m_SpriteSets.Append(sprites.Get())))
        return -1;
    // The sprite set went in first, so it has to come out again or the two lists would differ in
    // length from now on.
    if (ZefFailed(m_Shapes.Append(shape.Get()))) {
        // Undoing the append just made cannot fail.
        (void)m_SpriteSets.Remove(m_SpriteSets.GetCount() - 1);
        return -1;
    }
    // The private lists follow once the steps that can fail are done. The new entry has no sprites
    // and its shape is in no scene yet; TakeSlot sees to both.
    m_Scenes.push_back(scene);
    m_Slots.emplace_back();
    return int32_t(m_Scenes.size() - 1);
}

// The entry must be a valid index, as EntryOf returns it; it is not checked here.
int32_t XBitmapDescriptor2::TakeSlot(uint32_t entry)
{
    SlotBitmap& slots = m_Slots[entry];
    XSpriteSet* set = m_SpriteSets[entry];
    int32_t slot = slots.FindFirst(false);
    if (slot < 0) {
        const uint32_t count = set->m_FrameNumber.GetCount();
        // Growth needs the set and the bitmap to agree on the sprite count. A new entry goes from
        // 0 to 10 and yields slot 0; a set of 65,510 may still reach 65,520 (0xFFF0), and the next
        // growth is refused.
        if (count != slots.GetCount() || count + kGrowBy > kMaxSprites)
            return -1;
        const uint32_t grown = count + kGrowBy;
        // New sprites start disabled, so growing the set shows nothing until an instance enables
        // its own.
        if (!ZefFillSprites<uint8_t>(set->m_FrameNumber, grown, 0) ||
            !ZefFillSprites<XVector3>(set->m_Position, grown, {0.0f, 0.0f, 0.0f}) ||
            !ZefFillSprites<ZefVec2f>(set->m_Size, grown, {1.0f, 1.0f}) ||
            !ZefFillSprites<uint8_t>(set->m_Enable, grown, 0))
            return -1;
        // Rotation and colour are optional: an empty array stays empty, while one in use must
        // match the others in length.
        if (set->m_Rotation.GetCount() != 0 && !ZefFillSprites<float>(set->m_Rotation, grown, 0.0f))
            return -1;
        if (set->m_Color.GetCount() != 0 && !ZefFillSprites<ZefColor4ub>(set->m_Color, grown, {255, 255, 255, 255}))
            return -1;
        // The bitmap grows last, so it offers no slot that an array failed to make room for.
        for (uint32_t i = 0; i < kGrowBy; ++i)
            slots.Append(false);
        slot = slots.FindFirst(false);
        if (slot < 0)
            return -1;
    }
    // Cannot fail below an array's limit.
    if (slots.FindFirst(true) < 0)
        if (XBinSelector* root = ZefGetSceneRoot2(m_Scenes[entry]))
            (void)root->AddChild(m_Shapes[entry]);
    // Marked only after the test for a slot in use; marked earlier, the first sprite would make
    // the set look occupied and its shape would never be hung in the scene.
    slots.Set(uint32_t(slot), true);
    return slot;
}

// The entry is found by the set's address; an unknown set changes nothing.
void XBitmapDescriptor2::FreeSlot(XSpriteSet* set, uint32_t slot)
{
    const uint32_t entries = std::min<uint32_t>(
        {uint32_t(m_Scenes.size()), m_SpriteSets.GetCount(), m_Shapes.GetCount(), uint32_t(m_Slots.size())});
    for (uint32_t i = 0; i < entries; ++i) {
        if (m_SpriteSets[i] != set)
            continue;
        if (slot < set->m_Enable.GetCount()) {
            set->m_Enable.Edit(set->m_Enable.GetCount())[slot] = 0;
            ZefMarkSpritesChanged(set);
        }
        m_Slots[i].Set(slot, false);
        // With the last sprite gone the shape leaves the scene, but the entry and its arrays stay
        // for the next TakeSlot.
        if (m_Slots[i].FindFirst(true) < 0)
            ZefRemoveFromScene2(m_Scenes[i], m_Shapes[i]);
        return;
    }
}

ZefResult XBitmapDescriptor2::CreateInstance(XGraphicalInstance2** holder, uint8_t scene)
{
    // The slot work is left to the instance's Init; MakeInstance settles the scene and the count
    // limit beforehand.
    return MakeInstance<XBitmapInstance2>(holder, scene);
}

ZEF_IMPLEMENT_CLASS(XSpriteSetDescriptor2, XBitmapDescriptor2, .Schema = true)

ZefResult XSpriteSetDescriptor2::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XSpriteSetDescriptor2, m_Geometry, "Geometry", XVT_Container, 0, &kSpriteSetClass, nullptr));
    return cls->FinishSchema();
}

XSpriteSetDescriptor2::~XSpriteSetDescriptor2()
{
    ZefReplaceRef(m_Geometry, nullptr);
}

ZefResult XSpriteSetDescriptor2::CreateInstance(XGraphicalInstance2** holder, uint8_t scene)
{
    return MakeInstance<XSpriteSetInstance2>(holder, scene);
}

ZEF_IMPLEMENT_CLASS(XTextDescriptor2, XSpriteSetDescriptor2, .Schema = true)

ZefResult XTextDescriptor2::Schema(XContainerClass* cls)
{
    return cls->FinishSchema();
}

// Overrides the inherited creation, which would otherwise make a sprite set instance for a text
// record.
ZefResult XTextDescriptor2::CreateInstance(XGraphicalInstance2** holder, uint8_t)
{
    if (holder != nullptr)
        *holder = nullptr;
    return E_NOTIMPL;
}
