/*
 * Expands the flare's field list into the code behind LensFlareContainer's record.
 */
#include "code/brantle/data/world/LensFlareContainer.h"

ZN_IMPLEMENT_RECORD(LensFlareContainer, XContainer, ZN_LENS_FLARE_CONTAINER_FIELDS)
