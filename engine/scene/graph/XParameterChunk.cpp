#include "engine/scene/graph/XParameterChunk.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XParameterChunk, XContainer, 0)
