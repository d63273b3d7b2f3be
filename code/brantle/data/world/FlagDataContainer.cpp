/*
 * Implements the flag record, two strings, from the header's field macro.
 */
#include "code/brantle/data/world/FlagDataContainer.h"

ZN_IMPLEMENT_RECORD(FlagDataContainer, XContainer, ZN_FLAG_DATA_CONTAINER_FIELDS)
