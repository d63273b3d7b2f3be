#pragma once
// LensFlareContainer: the sun's lens flare: whether it is drawn, its overall scale and focal offset,
// and its elements.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/world/LensFlareElementContainer.h"

#define ZN_LENS_FLARE_CONTAINER_FIELDS(FIELD, ARRAY)                                                                   \
    FIELD(0, Active, bool, false, false)                                                                               \
    FIELD(1, LensScale, float, 1.0f, 1.0f)                                                                             \
    FIELD(2, FocalOffset, float, 1.0f, 1.0f)                                                                           \
    ARRAY(3, Elements, LensFlareElementContainer*)

class LensFlareContainer : public XContainer
{
    ZN_DECLARE_RECORD(LensFlareContainer, XContainer, "{CB11E1D9-5A6A-40F3-A71E-119A660E84FE}",
                      ZN_LENS_FLARE_CONTAINER_FIELDS)
};
