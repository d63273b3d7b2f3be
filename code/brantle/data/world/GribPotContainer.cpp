/*
 * Implements the modifier record from the header's long field macro.
 */
#include "code/brantle/data/world/GribPotContainer.h"

ZN_IMPLEMENT_RECORD(GribPotContainer, XContainer, ZN_GRIB_POT_CONTAINER_FIELDS)
