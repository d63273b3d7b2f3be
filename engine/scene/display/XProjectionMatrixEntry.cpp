/*
 * Registers a subclass that adds no fields to its base.
 */
#include "engine/scene/display/XProjectionMatrixEntry.h"

ZEF_IMPLEMENT_CLASS(XProjectionMatrixEntry, XMatrixEntry)
