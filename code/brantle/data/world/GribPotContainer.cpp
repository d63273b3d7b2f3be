#include "code/brantle/data/world/GribPotContainer.h"

ZN_IMPLEMENT_RECORD(GribPotContainer, XContainer, "{D448836E-4812-4081-ADE8-37DF51A315FF}",
                    ZN_GRIB_POT_CONTAINER_FIELDS)
