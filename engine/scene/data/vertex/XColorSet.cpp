/*
 * Registers the colour root; it adds no fields, hence no Schema.
 */
#include "engine/scene/data/vertex/XColorSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XColorSet, XVertexDataSet)
