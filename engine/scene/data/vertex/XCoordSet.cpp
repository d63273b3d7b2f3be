/*
 * Registers the coordinate root; without fields, it needs no Schema.
 */
#include "engine/scene/data/vertex/XCoordSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoordSet, XVertexDataSet)
