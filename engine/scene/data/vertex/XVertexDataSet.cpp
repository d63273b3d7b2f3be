/*
 * Registers a common base class that adds no fields of its own.
 */
#include "engine/scene/data/vertex/XVertexDataSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XVertexDataSet, XContainer)
