/*
 * Registers the control record and builds its five-field schema.
 */
#include "code/brantle/data/player/InputEventMappingContainer.h"

ZN_IMPLEMENT_RECORD(InputEventMappingContainer, XContainer, ZN_INPUT_EVENT_MAPPING_CONTAINER_FIELDS)
