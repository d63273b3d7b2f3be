/*
 * Implements XTextureGen as a scene container on XContainer, without own fields.
 */
#include "engine/scene/XTextureGen.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XTextureGen, XContainer, 0)
