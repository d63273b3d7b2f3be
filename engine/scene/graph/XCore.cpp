#include "engine/scene/graph/XCore.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XCore, XContainer, 0)
