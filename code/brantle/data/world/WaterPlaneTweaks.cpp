/*
 * Implements the water record from the field list in its header.
 */
#include "code/brantle/data/world/WaterPlaneTweaks.h"

ZN_IMPLEMENT_RECORD(WaterPlaneTweaks, XContainer, ZN_WATER_PLANE_TWEAKS_FIELDS)
