/*
 * Implements a class that keeps the inherited used count of zero.
 */
#include "engine/scene/data/geometry/XIndexedQuadSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexedQuadSet, XIndexedGeoSet)
