/*
 * Registers the generator base class, which describes no fields itself.
 */
#include "engine/scene/data/textures/XTextureGen.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTextureGen, XContainer)
