/*
 * Implements XGenericTextureGen as a scene container on XTextureMatrix, without own fields.
 */
#include "engine/scene/XGenericTextureGen.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XGenericTextureGen, XTextureMatrix, 0)
