/*
 * Registers the parameter block base class, which has no schema of its own.
 */
#include "engine/scene/graph/XParameterChunk.h"

ZEF_IMPLEMENT_CLASS(XParameterChunk, XContainer)
