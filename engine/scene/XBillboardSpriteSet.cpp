/*
 * Implements XBillboardSpriteSet as a scene container on XSpriteSet, without fields of its own.
 */
#include "engine/scene/XBillboardSpriteSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XBillboardSpriteSet, XSpriteSet, 0)
