/*
 * Registers a common base class that adds no fields of its own.
 */
#include "engine/scene/graph/XCore.h"

ZEF_IMPLEMENT_CLASS(XCore, XContainer)
