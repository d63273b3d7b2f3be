/*
 * Registers the binding record and its kind names, and checks the kind on reading.
 */
#include "code/brantle/data/player/InputDetailsContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(InputMappingTypeEnum, ZN_INPUT_MAPPING_TYPE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD(InputDetailsContainer, XContainer, ZN_INPUT_DETAILS_CONTAINER_FIELDS)

namespace {

const char* CheckBinding(const XContainer* record)
{
    // Kinds 0 to 12 pass, kIM_Undefined among them; 13, which is kIM_LAST, is refused.
    return static_cast<const InputDetailsContainer*>(record)->m_Type >= kIM_LAST ? "Type" : nullptr;
}

} // namespace

ZefResult InputDetailsContainer::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &CheckBinding);
}
