/*
 * Implements XVertexDataSet as a scene container on XContainer, without own fields.
 */
#include "engine/scene/XVertexDataSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XVertexDataSet, XContainer, 0)
