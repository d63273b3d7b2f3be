#include "engine/scene/data/sprites/XBillboardSpriteSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XBillboardSpriteSet, XSpriteSet, 0)
