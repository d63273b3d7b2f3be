/*
 * Registers the spherical generator, which describes no fields itself.
 */
#include "engine/scene/data/textures/XTextureSpherical.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTextureSpherical, XTextureGen)
