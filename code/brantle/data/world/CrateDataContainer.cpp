/*
 * Defines the crate record from the header's own field list.
 */
#include "code/brantle/data/world/CrateDataContainer.h"

ZN_IMPLEMENT_RECORD(CrateDataContainer, XContainer, ZN_CRATE_DATA_CONTAINER_FIELDS)
