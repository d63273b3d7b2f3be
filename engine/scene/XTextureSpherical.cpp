/*
 * Implements XTextureSpherical as a scene container on XTextureGen, without own fields.
 */
#include "engine/scene/XTextureSpherical.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XTextureSpherical, XTextureGen, 0)
