#pragma once
// XStateManager: keeps render state changes minimal. Every render attribute class owns one slot;
// applying a shader's attribute list calls the draw action's handler only for attributes that
// differ from what the slot holds (or that were edited since, their modified mark set), and
// every slot the list leaves out falls back to its default attribute. Texture stages are sent
// only when a unit's stage object changes.
//
// The slots and the default attribute of each live in the attribute slot registry: a render
// attribute class gets the next free slot when it is initialised, and every live state manager
// learns the new default at once.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class XAction;
class XAttribute;
class XContainerClass;
class XTextureStage;

class XStateManager
{
public:
    XStateManager();
    ~XStateManager();
    XStateManager(const XStateManager&) = delete;
    XStateManager& operator=(const XStateManager&) = delete;

    // The draw action whose handlers receive the attributes; one texture unit.
    void Attach(XAction* owner);
    // The registry's defaults, each given attribute replacing the default of its slot.
    void SetDefaults(XAttribute* const* attributes, uint32_t count);
    void ApplyAttributes(XAttribute* const* attributes, uint32_t count);
    ZefResult SetTextureStage(XTextureStage* stage, uint32_t unit);
    void SetTextureUnitCount(uint32_t count);

    // Forgets what a slot holds, so its next attribute is sent again.
    void ForgetSlot(uint32_t slot);
    XTextureStage* GetDefaultStage(uint32_t unit) const;
    XAttribute* const* GetDefaults(uint32_t* count) const;
    XAttribute* GetCurrent(uint32_t slot) const { return slot < m_current.size() ? m_current[slot].Get() : nullptr; }
    uint32_t GetTextureUnitCount() const { return uint32_t(m_currentStages.size()); }

    // Registry side: the slot count grew or a default changed.
    void GrowTo(uint32_t slotCount);
    void ReplaceDefault(uint32_t slot, XAttribute* attribute);

private:
    XAction* m_owner = nullptr;
    std::vector<XAttribute*> m_defaults;
    // What was applied last is held, so a new object can never pass for it at the same address.
    std::vector<ZefPtr<XAttribute>> m_current;
    std::vector<ZefPtr<XTextureStage>> m_currentStages;
};

// The slot of a render attribute class (0 for none), and of an attribute object.
uint32_t ZefAttributeSlotOfClass(const XContainerClass& cls);
uint32_t ZefAttributeSlotOf(XAttribute* attribute);
// Highest slot + 1.
uint32_t ZefAttributeSlotCount();
// The registry's default attribute of a slot (not AddRef'ed), null for none.
XAttribute* ZefDefaultAttribute(uint32_t slot);
// The registry's default texture stage (not AddRef'ed).
XTextureStage* ZefDefaultTextureStage();
// Assigns slots to every render attribute class initialised so far and listens for later ones.
// Called by the first state manager; safe to call again.
void ZefStartAttributeSlots();
// Lets go of every default (shut-down); the slot table is cleared.
void ZefStopAttributeSlots();
// A new default attribute is handed to this hook, which answers the instance to keep (the
// resource manager's shared equal attribute); none keeps the default as it is.
using ZefShareAttributeHook = XAttribute* (*)(XAttribute* attribute);
void ZefSetShareAttributeHook(ZefShareAttributeHook hook);
// The hook's instance for an attribute, or the attribute itself without a hook.
XAttribute* ZefShareAttribute(XAttribute* attribute);
