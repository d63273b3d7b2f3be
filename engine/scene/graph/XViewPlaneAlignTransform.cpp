/*
 * Registers the class without a schema, as it adds no fields to XTransform.
 */
#include "engine/scene/graph/XViewPlaneAlignTransform.h"

ZEF_IMPLEMENT_CLASS(XViewPlaneAlignTransform, XTransform)
