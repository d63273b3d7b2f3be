/*
 * Looks up controls by label, and bindings by position through FindControl.
 */
#include "code/brantle/data/player/InputMappingDetails.h"

#include <cstring>

ZN_IMPLEMENT_RECORD(InputMappingDetails, XContainer, ZN_INPUT_MAPPING_DETAILS_FIELDS)

InputEventMappingContainer* InputMappingDetails::FindControl(const char* label) const
{
    if (label == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < m_InputEventMappings.GetCount(); ++i) {
        InputEventMappingContainer* control = m_InputEventMappings[i];
        // The match is exact and case-sensitive, and the first control with the label wins.
        if (control != nullptr && std::strcmp(control->GetFEResourceID().GetText(), label) == 0)
            return control;
    }
    return nullptr;
}

InputDetailsContainer* InputMappingDetails::FindBinding(const char* label, uint32_t n) const
{
    InputEventMappingContainer* control = FindControl(label);
    // An empty list must leave here, since count - 1 would wrap around below.
    if (control == nullptr || control->m_InputMappings.GetCount() == 0)
        return nullptr;
    uint32_t last = control->m_InputMappings.GetCount() - 1;
    // With 3 bindings, n = 5 gives binding 2.
    return control->m_InputMappings[n < last ? n : last];
}
