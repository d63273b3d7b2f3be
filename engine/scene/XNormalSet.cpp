/*
 * Implements XNormalSet as a scene container on XVertexDataSet, without own fields.
 */
#include "engine/scene/XNormalSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XNormalSet, XVertexDataSet, 0)
