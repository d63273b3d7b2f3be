/*
 * Registers the class under XTextureMatrix without describing further fields.
 */
#include "engine/scene/data/textures/XGenericTextureGen.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XGenericTextureGen, XTextureMatrix)
