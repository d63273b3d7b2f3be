/*
 * Implements XColorSet as a scene container on XVertexDataSet, without own fields.
 */
#include "engine/scene/XColorSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XColorSet, XVertexDataSet, 0)
