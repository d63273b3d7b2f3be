/*
 * Implements what the attributes share: a slot table kept per class, an equality test driven by
 * the class's field descriptions, and the rule for putting an attribute into a list. A class needs
 * its slot set before its objects are created, because NewRegistered copies the slot into each
 * object once.
 */
#include "engine/scene/data/attributes/XAttribute.h"

#include "engine/runtime/described/XValueType.h"

namespace {
uint16_t gClassSlots[XContainerClass::kMaxContainerClasses] = {};
} // namespace

ZEF_IMPLEMENT_CLASS(XAttribute, XContainer, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XAttribute::Schema(XContainerClass* cls)
{
    return XContainerClass::SchemaWithoutFields(cls);
}

void XAttribute::SetClassSlot(uint32_t containerClassId, uint16_t slot)
{
    // An id outside the table is ignored, and GetClassSlot answers 0 for it.
    if (containerClassId < XContainerClass::kMaxContainerClasses)
        gClassSlots[containerClassId] = slot;
}

uint16_t XAttribute::GetClassSlot(uint32_t containerClassId)
{
    return containerClassId < XContainerClass::kMaxContainerClasses ? gClassSlots[containerClassId] : 0;
}

bool ZefPutAttribute(MFieldRefArray<XAttribute>& attributes, XAttribute* attribute)
{
    if (attribute == nullptr)
        return false;
    ZefClass* cls = attribute->GetClass();
    const uint32_t count = attributes.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        XAttribute* held = attributes[i];
        // The test runs one way: a held subclass object gives way to a new base object, but a new
        // subclass object is appended beside a held base one.
        if (held != nullptr && held->GetClass()->IsDerivedFrom(cls)) {
            // Cannot fail below an array's limit.
            (void)attributes.Set(i, attribute);
            return true;
        }
    }
    (void)attributes.Append(attribute);
    return false;
}

bool XAttribute::IsEqual(XAttribute* other)
{
    // The exact class match lets the loop read both objects through one set of fields.
    if (other == nullptr || other->GetClass() != GetClass())
        return false;
    if (other == this)
        return true;
    const XContainerClass* cls = GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        if (field->IsTransient() || field->IsObsolete())
            continue;
        // Unequal even if both objects hold the same container.
        if (field->GetValueType()->GetCode() == kVT_Container)
            return false;
        if (!field->Equals(this, other))
            return false;
    }
    return true;
}
