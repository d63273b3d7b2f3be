#include "engine/scene/display/XProjectionMatrixEntry.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XProjectionMatrixEntry, XMatrixEntry, 0)
