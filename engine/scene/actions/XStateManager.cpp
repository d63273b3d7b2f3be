/*
 * Gives each render attribute class a small slot number and keeps one default attribute per slot
 * in a registry shared by all managers. Each manager remembers what it last applied in a slot, so
 * ApplyAttributes dispatches only attributes that differ or were modified, and fills slots its
 * list leaves out with defaults. Class listeners add slots as classes are initialised and push
 * them into live managers. A manager needs Attach before it can apply anything.
 */
#include "engine/scene/actions/XStateManager.h"

#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XContainerClassListeners.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/textures/XTextureStage.h"

#include <algorithm>

namespace {

// At most 31 slots fit the mask of the slots a list covers.
constexpr uint32_t kMaxSlots = 32;
constexpr uint8_t kModifiedInternal = 0x02;
// An attribute with this flag is passed over as if it were not in the list, so its slot falls back
// to the default.
constexpr uint8_t kIgnoredInternal = 0x04;

struct SlotRegistry
{
    // Defaults still held at exit go before the classes they belong to.
    ~SlotRegistry() { ReleaseDefaults(); }
    // The class is reached through the attribute, so its slot number is cleared before the
    // reference goes. Slot numbering starts again at 1 afterwards.
    void ReleaseDefaults()
    {
        for (uint32_t slot = 1; slot < Defaults.size(); ++slot) {
            if (Defaults[slot] != nullptr) {
                XAttribute::SetClassSlot(Defaults[slot]->GetContainerClass()->GetContainerId(), 0);
                Defaults[slot]->Release();
            }
        }
        Defaults.assign(1, nullptr);
        if (DefaultStage != nullptr)
            DefaultStage->Release();
        DefaultStage = nullptr;
    }

    std::vector<XAttribute*> Defaults{nullptr}; // by slot; slot 0 unused
    XTextureStage* DefaultStage = nullptr;
    std::vector<XStateManager*> Managers;
    ZefShareAttributeHook Share = nullptr;
    bool Listening = false;
};

SlotRegistry& Registry()
{
    static SlotRegistry registry;
    return registry;
}

// A function's address is unique in the program, which makes it a usable key for removing both
// listeners later.
const uintptr_t kStateManagerListenerKey = reinterpret_cast<uintptr_t>(&Registry);

// Reads and clears the flag in one step, so a change leads to one dispatch rather than one on
// every call.
bool TakeModified(XContainer* object)
{
    const uint8_t flags = object->GetInternalFlags();
    if ((flags & kModifiedInternal) == 0)
        return false;
    object->SetInternalFlags(uint8_t(flags & ~kModifiedInternal));
    return true;
}

// Does nothing for a class that already has a slot, so the class walk and the listener may both
// offer the same class.
void AssignSlot(XContainerClass* cls)
{
    if (cls == nullptr || cls->GetKind() != kZefKindRenderAttribute || cls == &XAttribute::sClass ||
        !cls->IsInitialised())
        return;
    const uint32_t id = cls->GetContainerId();
    if (XAttribute::GetClassSlot(id) != 0)
        return;
    SlotRegistry& r = Registry();
    // The next slot is the table's size: with only the unused entry 0 the first class gets 1. Slot
    // 31 is the last; at size 32 further classes stay without a slot.
    const uint32_t slot = uint32_t(r.Defaults.size());
    if (slot >= kMaxSlots)
        return;
    // The number is set before the default is made, so the class already has its slot during
    // creation. If creation fails it is taken back and the next class can use it.
    XAttribute::SetClassSlot(id, uint16_t(slot));
    auto* attribute = static_cast<XAttribute*>(cls->CreateInstance());
    if (attribute == nullptr) {
        XAttribute::SetClassSlot(id, 0);
        return;
    }
    attribute->AddRef();
    attribute->SetDefaultMark(true);
    if (r.Share != nullptr) {
        XAttribute* shared = r.Share(attribute);
        if (shared != nullptr && shared != attribute) {
            // The shared attribute gets its reference before the fresh one is released, so the
            // registry holds exactly one reference for the slot either way.
            shared->AddRef();
            attribute->Release();
            attribute = shared;
        }
    }
    r.Defaults.push_back(attribute);
    // Managers copied the defaults when they were attached, so a late class has to be added to
    // each copy.
    for (XStateManager* manager : r.Managers) {
        manager->GrowTo(uint32_t(r.Defaults.size()));
        manager->ReplaceDefault(slot, attribute);
    }
}

void OnClassInitialised(void*, uint32_t id)
{
    AssignSlot(XContainerClass::GetClassById(id));
}

void OnClassesRenumbered(void*, uint32_t)
{
    // The slot table is by class id: rebuild it from the defaults, which know their classes.
    for (uint32_t id = 0; id < XContainerClass::kMaxContainerClasses; ++id)
        XAttribute::SetClassSlot(id, 0);
    const SlotRegistry& r = Registry();
    for (uint32_t slot = 1; slot < r.Defaults.size(); ++slot)
        if (r.Defaults[slot] != nullptr)
            XAttribute::SetClassSlot(r.Defaults[slot]->GetContainerClass()->GetContainerId(), uint16_t(slot));
}

} // namespace

// Can be called repeatedly; Attach does so each time. The listeners cover classes initialised
// later, the walk those initialised before. A default stage that could not be made is tried again
// on the next call.
void ZefStartAttributeSlots()
{
    SlotRegistry& r = Registry();
    if (!r.Listening) {
        r.Listening = true;
        ZefGetContainerClassListeners().Initialised.Add({kStateManagerListenerKey, &OnClassInitialised, nullptr});
        ZefGetContainerClassListeners().Renumbered.Add({kStateManagerListenerKey, &OnClassesRenumbered, nullptr});
    }
    for (XContainerClass* c = XContainerClass::GetFirstContainerClass(); c != nullptr; c = c->GetNextContainerClass())
        AssignSlot(c);
    if (r.DefaultStage == nullptr) {
        if (XTextureStage::sClass.Initialise() == S_OK) {
            r.DefaultStage = static_cast<XTextureStage*>(XTextureStage::sClass.CreateInstance());
            if (r.DefaultStage != nullptr)
                r.DefaultStage->AddRef();
        }
    }
}

void ZefStopAttributeSlots()
{
    SlotRegistry& r = Registry();
    // The listeners go first, so no class can be given a slot again while the defaults are
    // released.
    if (r.Listening) {
        ZefGetContainerClassListeners().Initialised.RemoveByKey(kStateManagerListenerKey);
        ZefGetContainerClassListeners().Renumbered.RemoveByKey(kStateManagerListenerKey);
        r.Listening = false;
    }
    r.ReleaseDefaults();
}

// Affects only defaults made after this call; those already in the table are not passed through
// the new hook.
void ZefSetShareAttributeHook(ZefShareAttributeHook hook)
{
    Registry().Share = hook;
}

// Falls back to the attribute itself when there is no hook or the hook answers null. No reference
// is added here.
XAttribute* ZefShareAttribute(XAttribute* attribute)
{
    ZefShareAttributeHook share = Registry().Share;
    if (attribute == nullptr || share == nullptr)
        return attribute;
    XAttribute* shared = share(attribute);
    return shared != nullptr ? shared : attribute;
}

uint32_t ZefAttributeSlotOfClass(const XContainerClass& cls)
{
    return XAttribute::GetClassSlot(cls.GetContainerId());
}

uint32_t ZefAttributeSlotOf(XAttribute* attribute)
{
    // Attributes made before their class had a slot still find it through the class.
    const uint32_t slot = attribute->GetSlot();
    return slot != 0 ? slot : XAttribute::GetClassSlot(attribute->GetClassNumber());
}

// Counts the unused slot 0 too: three classes with slots give 4.
uint32_t ZefAttributeSlotCount()
{
    return uint32_t(Registry().Defaults.size());
}

XAttribute* ZefDefaultAttribute(uint32_t slot)
{
    const SlotRegistry& r = Registry();
    return slot < r.Defaults.size() ? r.Defaults[slot] : nullptr;
}

XTextureStage* ZefDefaultTextureStage()
{
    return Registry().DefaultStage;
}

XStateManager::XStateManager()
{
    Registry().Managers.insert(Registry().Managers.begin(), this);
}

XStateManager::~XStateManager()
{
    auto& managers = Registry().Managers;
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

void XStateManager::Attach(XAction* owner)
{
    ZefStartAttributeSlots();
    m_owner = owner;
    // Clearing before the resize drops every remembered attribute, so the first ApplyAttributes
    // after attaching dispatches all slots that have one.
    m_current.clear();
    m_current.resize(ZefAttributeSlotCount());
    m_defaults = Registry().Defaults;
    SetTextureUnitCount(1);
}

void XStateManager::GrowTo(uint32_t slotCount)
{
    if (m_current.size() < slotCount)
        m_current.resize(slotCount);
    if (m_defaults.size() < slotCount)
        m_defaults.resize(slotCount, nullptr);
}

// Forgetting the current attribute makes the next ApplyAttributes dispatch for this slot again.
void XStateManager::ReplaceDefault(uint32_t slot, XAttribute* attribute)
{
    GrowTo(slot + 1);
    m_defaults[slot] = attribute;
    m_current[slot].Reset();
}

// Starts from the registry's defaults, so earlier overrides are lost and a count of 0 restores the
// plain defaults. The table keeps bare pointers: the caller must keep the attributes alive while
// they are set.
void XStateManager::SetDefaults(XAttribute* const* attributes, uint32_t count)
{
    m_defaults = Registry().Defaults;
    GrowTo(uint32_t(m_defaults.size()));
    for (uint32_t i = 0; i < count; ++i) {
        if (attributes[i] == nullptr)
            continue;
        const uint32_t slot = ZefAttributeSlotOf(attributes[i]);
        if (slot != 0 && slot < m_defaults.size())
            m_defaults[slot] = attributes[i];
    }
}

void XStateManager::ApplyAttributes(XAttribute* const* attributes, uint32_t count)
{
    if (m_owner == nullptr)
        return;
    // One bit per slot the list fills. Attributes in slots 1 and 3 give binary 1010, so the second
    // loop applies defaults to 2, 4 and up.
    uint32_t covered = 0;
    for (uint32_t i = 0; i < count; ++i) {
        XAttribute* p = attributes[i];
        if (p == nullptr || (p->GetInternalFlags() & kIgnoredInternal))
            continue;
        const uint32_t slot = ZefAttributeSlotOf(p);
        if (slot == 0 || slot >= m_current.size())
            continue;
        // TakeModified stands first so the flag is cleared even when the pointer differs;
        // otherwise the same attribute would be dispatched again next time. Of two attributes for
        // one slot, the later one stays current.
        if (TakeModified(p) || p != m_current[slot].Get()) {
            // Applying a state: its status does not stop the draw.
            (void)m_owner->Dispatch(p);
            m_current[slot] = p;
        }
        // Set even when nothing was dispatched, or the default would replace an attribute that is
        // still in force.
        covered |= 1u << slot;
    }
    for (uint32_t slot = 1; slot < m_current.size() && slot < m_defaults.size(); ++slot) {
        if (covered & (1u << slot))
            continue;
        XAttribute* d = m_defaults[slot];
        if (d == nullptr)
            continue;
        if (TakeModified(d) || d != m_current[slot].Get()) {
            (void)m_owner->Dispatch(d);
            m_current[slot] = d;
        }
    }
}

ZefResult XStateManager::SetTextureStage(XTextureStage* stage, uint32_t unit)
{
    if (unit >= m_currentStages.size() || m_owner == nullptr)
        return E_INVALIDARG;
    if (m_currentStages[unit].Get() == stage)
        return S_OK;
    // Recorded before the dispatch, so a stage that failed is not tried again while it stays set.
    // Null empties the unit without a dispatch.
    m_currentStages[unit] = stage;
    return stage != nullptr ? m_owner->Dispatch(stage) : S_OK;
}

// A changed count forgets the stages of all units, so each is dispatched when next set; an equal
// count keeps them.
void XStateManager::SetTextureUnitCount(uint32_t count)
{
    if (count == m_currentStages.size())
        return;
    m_currentStages.clear();
    m_currentStages.resize(count);
}

// Makes the next ApplyAttributes dispatch this slot even if its attribute is the same as before.
void XStateManager::ForgetSlot(uint32_t slot)
{
    if (slot < m_current.size())
        m_current[slot].Reset();
}

XTextureStage* XStateManager::GetDefaultStage(uint32_t) const
{
    return ZefDefaultTextureStage();
}

// Indexed by slot. The pointer is valid only until the table grows or is replaced.
XAttribute* const* XStateManager::GetDefaults(uint32_t* count) const
{
    if (count != nullptr)
        *count = uint32_t(m_defaults.size());
    return m_defaults.data();
}
