#include "engine/scene/data/textures/XGenericTextureGen.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XGenericTextureGen, XTextureMatrix, 0)
