#include "code/brantle/data/player/InputEventMappingContainer.h"

ZN_IMPLEMENT_RECORD(InputEventMappingContainer, XContainer, "{744E7B30-ED00-4C46-A45D-870CD35281D8}",
                    ZN_INPUT_EVENT_MAPPING_CONTAINER_FIELDS)
