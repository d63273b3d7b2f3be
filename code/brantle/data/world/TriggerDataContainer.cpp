/*
 * Implements the trigger record from the field list in its header.
 */
#include "code/brantle/data/world/TriggerDataContainer.h"

ZN_IMPLEMENT_RECORD(TriggerDataContainer, XContainer, ZN_TRIGGER_DATA_CONTAINER_FIELDS)
