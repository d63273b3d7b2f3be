/*
 * Implements XProxy as a scene container on XNode, without own fields.
 */
#include "engine/scene/XProxy.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XProxy, XNode, 0)
