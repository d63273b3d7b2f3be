/*
 * Registers the proxy node class, which adds no fields to XNode.
 */
#include "engine/scene/graph/XProxy.h"

ZEF_IMPLEMENT_CLASS(XProxy, XNode)
