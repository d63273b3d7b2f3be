#pragma once
// InputMappingDetails: the player's controls as data, one InputEventMappingContainer per control;
// "DefInputMapping" holds the default set.
#include "code/brantle/data/player/InputEventMappingContainer.h"
#include "code/brantle/data/records/GameRecord.h"

#define ZN_INPUT_MAPPING_DETAILS_FIELDS(FIELD, ARRAY) ARRAY(0, InputEventMappings, InputEventMappingContainer*)

class InputMappingDetails : public XContainer
{
    ZN_DECLARE_RECORD(InputMappingDetails, XContainer, "{3921267B-3EC6-4C69-B7DD-199AEDEB715C}",
                      ZN_INPUT_MAPPING_DETAILS_FIELDS)
public:
    // The control whose FEResourceID is the label; null when there is none.
    InputEventMappingContainer* FindControl(const char* label) const;
    // The control's n-th binding, its last when n is beyond the end; null when the control or
    // its bindings are missing.
    InputDetailsContainer* FindBinding(const char* label, uint32_t n) const;
};
