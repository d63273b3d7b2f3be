/*
 * Implements the flare element record and refuses, on reading, a Type that is not one of the
 * shapes.
 */
#include "code/brantle/data/world/LensFlareElementContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(LensElementType, ZN_LENS_ELEMENT_TYPE_VALUES)
ZN_IMPLEMENT_RECORD(LensFlareElementContainer, XContainer, ZN_LENS_FLARE_ELEMENT_CONTAINER_FIELDS)

namespace {

const char* CheckElement(const XContainer* record)
{
    // Seven shapes precede the count, making it 7: a Type of 6 passes, while 7 or more returns the
    // field's name as the reason.
    if (static_cast<const LensFlareElementContainer*>(record)->m_Type >= kLens_NumElementTypes)
        return "Type";
    return nullptr;
}

} // namespace

ZefResult LensFlareElementContainer::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &CheckElement);
}
