/*
 * Registers the quad set, which adds no fields to XGeoSet.
 */
#include "engine/scene/data/geometry/XQuadSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XQuadSet, XGeoSet)
