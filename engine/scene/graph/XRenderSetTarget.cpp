/*
 * Registers the target-selecting shape, which adds no fields to XShape.
 */
#include "engine/scene/graph/XRenderSetTarget.h"

ZEF_IMPLEMENT_CLASS(XRenderSetTarget, XShape)
