/*
 * Registers the normal root; it has no fields or Schema.
 */
#include "engine/scene/data/vertex/XNormalSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormalSet, XVertexDataSet)
