/*
 * Registers the two reference arrays of a visibility container and checks what was loaded into
 * them. Read lets the base class read the record first, then tests each array against the class
 * object its elements must have.
 */
#include "engine/scene/data/game/XVisibilityData.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kDataRef = {"XVisibilityDataItem", {nullptr, nullptr}};
const XContainerRefInfo kShapesRef = {"XShape", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XVisibilityData, XContainer, .Schema = true)

ZefResult XVisibilityData::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Data", ZefFieldWord(ZEF_FIELD_OFFSET(XVisibilityData, m_Data), kFieldArray),
                                    &XVT_Container, &kDataRef, nullptr});
    cls->AddMField(XFieldDescriptor{"Shapes", ZefFieldWord(ZEF_FIELD_OFFSET(XVisibilityData, m_Shapes), kFieldArray),
                                    &XVT_Container, &kShapesRef, nullptr});
    return cls->FinishSchema();
}

ZefResult XVisibilityData::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    // The arrays are filled by the base read, so this check has to follow it.
    if (ZefFailed(ZefCheckReferenceArray(m_Data, XVisibilityDataItem::sClass, "Data")))
        result = E_NOINTERFACE;
    // Shapes is checked even when Data has already failed; either failure makes the result
    // E_NOINTERFACE.
    if (ZefFailed(ZefCheckReferenceArray(m_Shapes, XShape::sClass, "Shapes")))
        result = E_NOINTERFACE;
    return result;
}
