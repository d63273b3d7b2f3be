/*
 * Implements the effect name list from the header's field macro.
 */
#include "code/brantle/data/world/EffectDetailsContainer.h"

ZN_IMPLEMENT_RECORD(EffectDetailsContainer, XContainer, ZN_EFFECT_DETAILS_CONTAINER_FIELDS)
