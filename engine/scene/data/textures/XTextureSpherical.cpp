#include "engine/scene/data/textures/XTextureSpherical.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XTextureSpherical, XTextureGen, 0)
