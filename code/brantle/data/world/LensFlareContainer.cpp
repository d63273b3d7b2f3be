#include "code/brantle/data/world/LensFlareContainer.h"

ZN_IMPLEMENT_RECORD(LensFlareContainer, XContainer, "{CB11E1D9-5A6A-40F3-A71E-119A660E84FE}",
                    ZN_LENS_FLARE_CONTAINER_FIELDS)
