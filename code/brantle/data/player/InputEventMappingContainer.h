#pragma once
// InputEventMappingContainer: one control of the player: the game message it sends, the front-end
// label that names it ("FETXT.Control.Fire"), the duplicate bindings it allows, its bindings in order
// and its control group.
#include "code/brantle/data/player/InputDetailsContainer.h"
#include "code/brantle/data/records/GameRecord.h"

#define ZN_INPUT_EVENT_MAPPING_CONTAINER_FIELDS(FIELD, ARRAY)                                                          \
    FIELD(0, Message, XString, "", "")                                                                                 \
    FIELD(1, FEResourceID, XString, "", "")                                                                            \
    ARRAY(2, AllowedDuplacates, uint8_t)                                                                               \
    ARRAY(3, InputMappings, InputDetailsContainer*)                                                                    \
    FIELD(4, Group, uint8_t, 0, 0)

class InputEventMappingContainer : public XContainer
{
    ZN_DECLARE_RECORD(InputEventMappingContainer, XContainer, "{744E7B30-ED00-4C46-A45D-870CD35281D8}",
                      ZN_INPUT_EVENT_MAPPING_CONTAINER_FIELDS)
};
