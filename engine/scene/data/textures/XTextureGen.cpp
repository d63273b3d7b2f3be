#include "engine/scene/data/textures/XTextureGen.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XTextureGen, XContainer, 0)
