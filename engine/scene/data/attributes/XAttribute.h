#pragma once
// XAttribute: the base of the render attributes, one piece of fixed-function render state each.
// Attribute classes are registered as render attributes (kind 3):
//   ZEF_IMPLEMENT_CLASS(XFoo, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)
// Every attribute object carries the state-manager slot of its class, taken from the slot table when it is created.
//
// Every field setter of an attribute class sets the modified mark, so the state manager
// applies the attribute again on its next use. The default mark (InternalFlags 0x01) allows
// the attribute-sharing action to replace the object by an equal shared one.
#include "engine/scene/base/ZefSceneClass.h"

#include <cstdint>

class XAttribute : public XContainer
{
    ZEF_DECLARE_CLASS(XAttribute, XContainer, "{8cb8d55a-66b7-4fc6-8635-e74c3cec029b}")
public:
    static constexpr uint8_t kDefaultMark = 0x01;

    // True when the two objects stand for the same render state: same class and every field
    // equal (transient fields skipped; a field holding a container makes them unequal).
    virtual bool IsEqual(XAttribute* other);

    bool HasDefaultMark() const { return (GetInternalFlags() & kDefaultMark) != 0; }
    void SetDefaultMark(bool on)
    {
        SetInternalFlags(uint8_t(on ? GetInternalFlags() | kDefaultMark : GetInternalFlags() & ~kDefaultMark));
    }

    uint16_t GetSlot() const { return m_slot; }

    // The slot table the state manager fills as attribute classes register: one slot per
    // container-class id (0 until given).
    static void SetClassSlot(uint32_t containerClassId, uint16_t slot);
    static uint16_t GetClassSlot(uint32_t containerClassId);

    // Creation of an attribute: the container's, then the slot of its class.
    template <class T, class C> static ZefObjectBase* NewRegistered(C& cls)
    {
        ZefObjectBase* object = XContainer::NewRegistered<T>(cls);
        if (object != nullptr)
            static_cast<XAttribute*>(static_cast<T*>(object))->m_slot = GetClassSlot(cls.GetContainerId());
        return object;
    }

private:
    uint16_t m_slot = 0;
};

// For attributes with an Enable switch: two of one class that are both switched off and both
// still carry the default mark stand for the same state, whatever their other fields hold.
template <class TAttribute> bool ZefBothDisabledDefaults(TAttribute* self, XAttribute* other)
{
    return other != nullptr && other->GetClass() == self->GetClass() && !self->m_Enable &&
           !static_cast<TAttribute*>(other)->m_Enable && self->HasDefaultMark() && other->HasDefaultMark();
}

// The attribute rule of shaders and fonts: the first attribute whose class is or derives from
// the new attribute's class is replaced by it (true); when there is none it is appended (false).
bool ZefPutAttribute(MFieldRefArray<XAttribute>& attributes, XAttribute* attribute);
