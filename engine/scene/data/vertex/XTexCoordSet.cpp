/*
 * Registers a common base class that adds no fields of its own.
 */
#include "engine/scene/data/vertex/XTexCoordSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexCoordSet, XVertexDataSet)
